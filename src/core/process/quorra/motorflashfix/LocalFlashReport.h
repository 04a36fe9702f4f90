#pragma once
// The local record store of motor flash-fix runs, and its record type. Each run's record is a
// sealed status line ("uploaded_state_id_ts") in the preference node "VELKO/quorra/fh2" plus a
// sealed backup of the report text in ~/.velko/fh/<key>.backup; the speed pairs of the drive
// units are sealed in "VELKO/quorra/ms". Sealing is AES-128-CBC with a fresh IV per value and a
// key derived with PBKDF2-HMAC-SHA512 from the installation's password and salt (Secrets).
//
// All operations are static and safe from any thread: the four that touch the record table
// (saveReport, markUploaded, persistLogs, readLocalLogs) run one at a time under one lock.
// Failures go to the standard error output and are returned; the store carries on.
#include "core/process/quorra/motorflashfix/Report.h"
#include "quorra/motor/FlashState.h"
#include "utility/Pair.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gantrel::core::process::motorflashfix {

class LocalFlashReport
{
public:
    static inline const QString STATUS_NODE = QStringLiteral("VELKO/quorra/fh2");
    static inline const QString SPEED_NODE = QStringLiteral("VELKO/quorra/ms");
    // The key password is the installation's archive password (stored Base64 without its two
    // padding characters); the salt is a 32-character text of its own.
    static inline const QString PASSWORD_SECRET = QStringLiteral("archive.password");
    static inline const QString SALT_SECRET = QStringLiteral("flashfix.recordStoreSalt");
    static constexpr int KEY_ITERATIONS = 40000;
    static constexpr int KEY_BYTES = 16;
    static constexpr int SALT_LENGTH = 32;

    bool uploaded = false;
    quorra::motor::FlashState flashState = quorra::motor::FlashState::NA;
    QString driveUnitIdentifier;
    QString reportText;
    std::int64_t timestamp = 0;

    // identifier ("null" when absent) + "_" + timestamp.
    QString key() const;
    // "true"/"false" + "_" + state number + "_" + identifier + "_" + timestamp.
    QString statusLine() const;
    // The record a status line describes (without its report text); nothing unless the line has
    // exactly four parts with a whole-number state and timestamp. States outside 0..10 read NA;
    // the uploaded flag is "true" in any case.
    static std::optional<LocalFlashReport> parseStatusLine(const QString& line);

    // --- the store ---------------------------------------------------------------------------
    static void load();
    // The writers return whether everything is on disk: the backups and the record list through
    // the checked file writer, so a failed save keeps the old files. Each pass ends by reading the
    // table back from the disk.
    static bool saveReport(const Report& report, bool uploaded);
    static bool markUploaded(const QString& key);
    static std::vector<LocalFlashReport> getNonUploaded();
    static bool persistLogs();
    static void readLocalLogs();
    static bool saveMaxSpeed(const QString& identifier, double oemMaxSpeed, double maxSpeed);
    static std::optional<utility::Pair<double, double>> getMaxSpeed(const QString& identifier);

    // --- sealing -----------------------------------------------------------------------------
    static std::optional<QByteArray> getKey();
    static std::optional<QByteArray> createSecretKey(const QString& password, const QByteArray& salt);
    static std::optional<QString> encrypt(const QString& text, const QByteArray& key);
    static std::optional<QString> decrypt(const QString& sealed, const QByteArray& key);

    // --- tests -------------------------------------------------------------------------------
    struct Locations
    {
        QString settingsFile; // the per-user preference file
        QString backupFolder; // the "fh" folder
    };
    using Uploader = std::function<bool(const QString& content, const QString& name)>;
    // Points the store at other places and another uploader and forgets the table and the key.
    static void setUpForTesting(const Locations& locations, Uploader uploader);
    static void resetForTesting();
    // The table's keys, in its order.
    static std::vector<QString> tableKeys();
};

} // namespace gantrel::core::process::motorflashfix
