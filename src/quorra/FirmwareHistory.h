#pragma once
// The release history of Quorra firmware: the bundles the maker released (a built-in table of
// 16 bundles and the list last fetched from the server, both version-only), and the guess of
// which bundle a bike carries from the versions its modules report in their heart-beats.
//
// Threads: a guess may run on any thread while the server list is replaced on another; the
// server list is an immutable snapshot, replaced whole in one step under a small lock, so a guess
// walks either the old or the new list, never a half-changed one (the lock is held only to copy
// or swap the pointer). The built-in list is written only
// by the constructor.
#include "quorra/FirmwareArticle.h"
#include "quorra/FirmwareBundle.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace gantrel::quorra {

class QuorraModule;

class FirmwareHistory
{
public:
    using BundleList = std::vector<std::shared_ptr<const FirmwareBundle>>;

    // The date pattern of the built-in table (English locale; midnight, local time).
    static inline const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");
    static inline const QString MIXED = QStringLiteral("Mixed");

    // One row of the built-in table.
    class BundleHistory
    {
    public:
        // A date that does not parse becomes the current date and time; a version text that does
        // not parse becomes 0.
        BundleHistory(const QString &date, QString name, const std::map<FirmwareArticle, QString> &versions);

        const QString &getName() const { return m_name; }
        const QDateTime &getDate() const { return m_date; }
        const std::map<FirmwareArticle, std::int64_t> &getVersions() const { return m_versions; }

    private:
        QString m_name;
        QDateTime m_date;
        std::map<FirmwareArticle, std::int64_t> m_versions;
    };

    FirmwareHistory();

    // The name of the first bundle (server list first, then the built-in one) whose versions match
    // every counted module, or "Mixed". Null elements are skipped.
    QString lockUpMatch(std::span<const QuorraModule *const> modules) const;
    // Sorts the list in place by descending name and makes it the server list; an empty list
    // leaves the server list as it was.
    void updateOnlineBundles(BundleList &bundles);

    BundleList getOnlineBundles() const;
    const BundleList &getBuiltInBundles() const { return m_builtInBundles; }

    // A table row as a version-only bundle: versions below 1 are left out. Public for tests.
    static std::shared_ptr<const FirmwareBundle> createBundleFromBundleHistory(const BundleHistory &row);

private:
    static bool matches(const FirmwareBundle &bundle, std::span<const QuorraModule *const> modules);

    std::shared_ptr<const BundleList> snapshot() const;

    mutable std::mutex m_onlineMutex; // guards the pointer only
    std::shared_ptr<const BundleList> m_onlineBundles;
    BundleList m_builtInBundles;
};

} // namespace gantrel::quorra
