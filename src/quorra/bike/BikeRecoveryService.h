#pragma once
// Rebuilds a bike's factory set-up from the shipped end-of-line records: an enciphered SQLite
// database among the program's resources, with the tables `export` (one row per bike that left
// the factory) and `du` (one row per drive unit). recover() turns the newest records of one bike
// into the motor parameter values to write.
//
// Protection: the resource holds the database image enciphered with AES-256-CBC. Its key and
// initialisation vector, with a user name and password, are the four space-separated fields of a
// key text that is itself enciphered ("IV:ciphertext", Base64 each, AES-256-CBC under a
// PBKDF2-HMAC-SHA512 key of a password and a 12-character salt). Key text, password and salt are
// deployment secrets (utility::Secrets); without them the service is not available. The image
// is deciphered into memory and opened from there, read-only: the deciphered database is never
// written to a file, so nothing of it outlives the program, a crash included.
//
// Threads: one instance per process (getInstance); recover() opens its own connection on the
// calling thread, so it may run on any worker thread, one call at a time.
#include "quorra/parameters/Date.h"
#include "quorra/parameters/Parameters.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QSqlQuery;

namespace gantrel::utility {
class Secrets;
}

namespace gantrel::quorra::bike {

class BikeRecoveryService
{
public:
    // Names of the deployment values.
    static inline const QString KEY_TEXT = QStringLiteral("quorra.bikes.keyText");
    static inline const QString PASSWORD = QStringLiteral("quorra.bikes.password"); // Base64 of the password
    static inline const QString SALT = QStringLiteral("quorra.bikes.salt");
    // The embedded database.
    static inline const QString RESOURCE_PATH = QStringLiteral(":/com/velko/gantrel/quorra/fix/bikes");

    // One row of table `export`.
    struct EolExportRecord
    {
        std::optional<QString> config_file_name;
        std::int64_t serial_number = 0;
        std::optional<QString> ts_hw_id;
        std::int64_t disp_serial_number = 0;
        std::int32_t disp_bonding_key = 0;
        std::optional<QString> batt_serial_number;
        std::optional<parameters::Date> bike_prod_date; // absent when the column is below 1
        std::int64_t oem_serial_number = 0;
        std::optional<QString> bike_serial_number;
        std::optional<QString> bike_key_serial_number;
        std::optional<QString> bike_name;
        std::int32_t bike_production_facility = 0;
        bool enable_digital_lock = false;
        bool light_installed = false;
        bool enable_iot = false;
        bool battery_installed = false;
        std::int32_t wheel_circumference = 0;
        std::int32_t wheel_circumference_oem = 0;
        std::int32_t wheel_circumference_adj = 0;
        std::int32_t max_motor_rpm_no_ss = 0;
        double bike_max_speed_oem = 0;
        double bike_max_speed = 0;
        std::int32_t max_power_auvel = 0;
        std::int32_t ramp_up_auvel = 0;
        std::int32_t support_relation_auvel = 0;
        std::int32_t max_power_merren = 0;
        std::int32_t ramp_up_merren = 0;
        std::int32_t support_relation_merren = 0;
        std::int32_t max_power_braxo = 0;
        std::int32_t ramp_up_braxo = 0;
        std::int32_t support_relation_braxo = 0;

        static EolExportRecord fromRow(const QSqlQuery &row);
    };

    // One row of table `du`.
    struct DU
    {
        std::int64_t du_sn = 0;
        std::optional<QString> ts_hw_id;
        std::int32_t hw_version = 0;
        std::int32_t mosfet_type = 0;
        std::optional<std::int64_t> box; // absent when below 1
        parameters::Date prd_date;

        static DU fromRow(const QSqlQuery &row);
    };

    // The process-wide service over the embedded database and the deployment's key material;
    // opened once, on the first call.
    static BikeRecoveryService &getInstance();
    // A service over an enciphered image file and the given key material (tests and tools); a
    // failure gives a service without a database.
    static std::unique_ptr<BikeRecoveryService> open(const QString &imagePath, const utility::Secrets &secrets);

    ~BikeRecoveryService();
    BikeRecoveryService(const BikeRecoveryService &) = delete;
    BikeRecoveryService &operator=(const BikeRecoveryService &) = delete;

    bool isAvailable() const { return m_database.has_value(); }

    // The AES-256 key that deciphers the key text: PBKDF2-HMAC-SHA512, 40000 iterations.
    static QByteArray createSecretKey(const QByteArray &password, const QByteArray &salt);
    // The key text deciphered under that key; nothing when it does not decipher.
    static std::optional<QString> decrypt(const QString &keyText, const QByteArray &key);

    // The motor parameter values found for the bike (the drive unit's first, then the bike's),
    // as a set with only a writer part; nothing without a database or when anything fails.
    // displaySerial: the display's serial number, empty when the display reports sixteen zeros.
    std::optional<parameters::Parameters> recover(const QString &tsHwId, const QString &displaySerial) const;

private:
    BikeRecoveryService() = default;
    static void report(const QString &what);

    std::optional<QByteArray> m_database; // the deciphered image
};

} // namespace gantrel::quorra::bike
