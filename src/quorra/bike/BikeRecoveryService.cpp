#include "quorra/bike/BikeRecoveryService.h"

#include "quorra/QuorraKeys.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Writer.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QAtomicInteger>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

namespace gantrel::quorra::bike {

namespace {

using motor::parameters::MotorParameter;
using parameters::Value;

// Column readers: NULL numbers and flags read as 0 or false, NULL texts as absent.
std::int64_t int64Of(const QSqlQuery &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toLongLong();
}
std::int32_t int32Of(const QSqlQuery &row, const char *column)
{
    return static_cast<std::int32_t>(int64Of(row, column));
}
bool boolOf(const QSqlQuery &row, const char *column)
{
    return int64Of(row, column) != 0;
}
double doubleOf(const QSqlQuery &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? 0.0 : v.toDouble();
}
std::optional<QString> textOf(const QSqlQuery &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<QByteArray> base64(const QString &text)
{
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// The database image: AES-256-CBC with PKCS#7 padding.
std::optional<QByteArray> decipherImage(const QByteArray &cipherText, const QByteArray &key, const QByteArray &iv)
{
    if (key.size() != 32 || iv.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    QByteArray plain(cipherText.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData()))
            != 1
        || EVP_DecryptUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char *>(cipherText.constData()),
                             static_cast<int>(cipherText.size()))
               != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n1, &n2) != 1)
        return std::nullopt;
    plain.resize(n1 + n2);
    return plain;
}

// One connection per call, on the calling thread, removed when the call ends.
// A read-only connection of the calling thread over the deciphered database image, which stays
// in the process's memory: no copy of it is ever written to a file.
class Connection
{
public:
    explicit Connection(const QByteArray &image)
        : m_name(QStringLiteral("bike-recovery-%1").arg(s_next.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw std::runtime_error("cannot open the end-of-line database: " + db.lastError().text().toStdString());
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw std::runtime_error("cannot open the end-of-line database: no SQLite handle");
        sqlite3 *const native = *static_cast<sqlite3 *const *>(handle.constData());
        // Read-only and never resized or freed by SQLite: the image outlives the connection.
        auto *bytes = reinterpret_cast<unsigned char *>(const_cast<char *>(image.constData()));
        if (!native
            || sqlite3_deserialize(native, "main", bytes, image.size(), image.size(), SQLITE_DESERIALIZE_READONLY)
                   != SQLITE_OK)
            throw std::runtime_error("cannot open the end-of-line database: the image is not a database");
    }
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline QAtomicInteger<int> s_next{0};
    const QString m_name;
};

QSqlQuery run(const QSqlDatabase &db, const char *sql, const QVariant &parameter)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromLatin1(sql)))
        throw std::runtime_error("query failed: " + query.lastError().text().toStdString());
    query.addBindValue(parameter);
    if (!query.exec())
        throw std::runtime_error("query failed: " + query.lastError().text().toStdString());
    return query;
}

} // namespace

BikeRecoveryService::EolExportRecord BikeRecoveryService::EolExportRecord::fromRow(const QSqlQuery &row)
{
    EolExportRecord r;
    r.config_file_name = textOf(row, "config_file_name");
    r.serial_number = int64Of(row, "serial_number");
    r.ts_hw_id = textOf(row, "ts_hw_id");
    r.disp_serial_number = int64Of(row, "disp_serial_number");
    r.disp_bonding_key = int32Of(row, "disp_bonding_key");
    r.batt_serial_number = textOf(row, "batt_serial_number");
    if (const std::int64_t date = int64Of(row, "bike_prod_date"); date >= 1)
        r.bike_prod_date = parameters::Date{date * 1000};
    r.oem_serial_number = int64Of(row, "oem_serial_number");
    r.bike_serial_number = textOf(row, "bike_serial_number");
    r.bike_key_serial_number = textOf(row, "bike_key_serial_number");
    r.bike_name = textOf(row, "bike_name");
    r.bike_production_facility = int32Of(row, "bike_production_facility");
    r.enable_digital_lock = boolOf(row, "enable_digital_lock");
    r.light_installed = boolOf(row, "light_installed");
    r.enable_iot = boolOf(row, "enable_iot");
    r.battery_installed = boolOf(row, "battery_installed");
    r.wheel_circumference = int32Of(row, "wheel_circumference");
    r.wheel_circumference_oem = int32Of(row, "wheel_circumference_oem");
    r.wheel_circumference_adj = int32Of(row, "wheel_circumference_adj");
    r.max_motor_rpm_no_ss = int32Of(row, "max_motor_rpm_no_ss");
    r.bike_max_speed_oem = doubleOf(row, "bike_max_speed_oem");
    r.bike_max_speed = doubleOf(row, "bike_max_speed");
    r.max_power_auvel = int32Of(row, "max_power_auvel");
    r.ramp_up_auvel = int32Of(row, "ramp_up_auvel");
    r.support_relation_auvel = int32Of(row, "support_relation_auvel");
    r.max_power_merren = int32Of(row, "max_power_merren");
    r.ramp_up_merren = int32Of(row, "ramp_up_merren");
    r.support_relation_merren = int32Of(row, "support_relation_merren");
    r.max_power_braxo = int32Of(row, "max_power_braxo");
    r.ramp_up_braxo = int32Of(row, "ramp_up_braxo");
    r.support_relation_braxo = int32Of(row, "support_relation_braxo");
    return r;
}

BikeRecoveryService::DU BikeRecoveryService::DU::fromRow(const QSqlQuery &row)
{
    DU d;
    d.du_sn = int64Of(row, "du_sn");
    d.ts_hw_id = textOf(row, "ts_hw_id");
    d.hw_version = int32Of(row, "hw_version");
    d.mosfet_type = int32Of(row, "mosfet_type");
    if (const std::int64_t box = int64Of(row, "box"); box >= 1)
        d.box = box;
    d.prd_date = parameters::Date{int64Of(row, "prd_date") * 1000};
    return d;
}

void BikeRecoveryService::report(const QString &what)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugError(QStringLiteral("Bike recovery: ") + what);
}

QByteArray BikeRecoveryService::createSecretKey(const QByteArray &password, const QByteArray &salt)
{
    return QuorraKeys::createSecretKey(password, salt);
}

std::optional<QString> BikeRecoveryService::decrypt(const QString &keyText, const QByteArray &key)
{
    const auto plain = QuorraKeys::decrypt(keyText, key);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

BikeRecoveryService &BikeRecoveryService::getInstance()
{
    static std::once_flag once;
    static std::unique_ptr<BikeRecoveryService> instance;
    std::call_once(once, [] { instance = open(RESOURCE_PATH, utility::Secrets::instance()); });
    return *instance;
}

std::unique_ptr<BikeRecoveryService> BikeRecoveryService::open(const QString &imagePath, const utility::Secrets &secrets)
{
    std::unique_ptr<BikeRecoveryService> service(new BikeRecoveryService());
    try {
        QFile image(imagePath);
        if (!image.open(QIODevice::ReadOnly))
            throw std::runtime_error("the end-of-line database is missing");
        const QByteArray cipherText = image.readAll();

        const auto password = base64(secrets.secret(PASSWORD));
        if (!password)
            throw std::runtime_error("the database password is malformed");
        const QByteArray salt = secrets.secret(SALT).toLatin1();
        const auto keyText = decrypt(secrets.secret(KEY_TEXT), createSecretKey(*password, salt));
        if (!keyText)
            throw std::runtime_error("the database key text does not decipher");
        // Key, initialisation vector, user name, password.
        const QStringList fields = keyText->split(QLatin1Char(' '));
        if (fields.size() != 4)
            throw std::runtime_error("the database key text is malformed");
        const auto key = base64(fields[0]);
        const auto iv = base64(fields[1]);
        if (!key || !iv)
            throw std::runtime_error("the database key text is malformed");
        const auto plain = decipherImage(cipherText, *key, *iv);
        if (!plain)
            throw std::runtime_error("the end-of-line database does not decipher");

        {
            const Connection check(*plain); // the image is a database with both tables
            const QStringList tables = check.db().tables();
            if (!tables.contains(QStringLiteral("export")) || !tables.contains(QStringLiteral("du")))
                throw std::runtime_error("the end-of-line database lacks its tables");
        }
        service->m_database = *plain;
    } catch (const std::exception &e) {
        report(QStringLiteral("not available: ") + QString::fromLocal8Bit(e.what()));
    }
    return service;
}

BikeRecoveryService::~BikeRecoveryService() = default;

std::optional<parameters::Parameters> BikeRecoveryService::recover(const QString &tsHwId, const QString &displaySerial) const
{
    if (!m_database)
        return std::nullopt;
    try {
        const Connection connection(*m_database);
        const QSqlDatabase db = connection.db();

        std::optional<EolExportRecord> bike;
        QSqlQuery byTorqueSensor = run(db, "select * from export where ts_hw_id=? order by bike_prod_date DESC",
                                       QVariant(tsHwId));
        if (byTorqueSensor.next()) {
            bike = EolExportRecord::fromRow(byTorqueSensor);
        } else {
            static const QRegularExpression sixteenDigits(QStringLiteral("\\A\\d{16}\\z"));
            if (sixteenDigits.match(displaySerial).hasMatch()) {
                utility::OutputConsole::toStandardOutput(QStringLiteral("TSHWID not found"));
                bool ok = false;
                const qlonglong serial = displaySerial.toLongLong(&ok);
                if (!ok)
                    throw std::runtime_error("the display serial number does not parse");
                QSqlQuery byDisplay = run(
                    db, "select * from export where disp_serial_number=? order by bike_prod_date DESC", QVariant(serial));
                if (byDisplay.next())
                    bike = EolExportRecord::fromRow(byDisplay);
            }
        }
        std::optional<DU> unit;
        QSqlQuery du = run(db, "select * from du where ts_hw_id=? order by prd_date DESC", QVariant(tsHwId));
        if (du.next())
            unit = DU::fromRow(du);

        parameters::Writer writer;
        if (unit) {
            writer.add(MotorParameter::SERIAL_NUMBER,
                       Value{QStringLiteral("%1").arg(unit->du_sn, 16, 10, QLatin1Char('0'))});
            writer.add(MotorParameter::HARDWARE_VERSION, Value{unit->hw_version});
            writer.add(MotorParameter::MOSFET_TYPE, Value{unit->mosfet_type});
            writer.add(MotorParameter::PRODUCTION_DATE, Value{unit->prd_date});
            writer.add(MotorParameter::PRODUCTION_FACILITY, Value{std::int32_t{1}});
        }
        if (bike) {
            writer.add(MotorParameter::BIKE_SN, Value{bike->bike_serial_number.value_or(QString())});
            if (bike->bike_key_serial_number)
                writer.add(MotorParameter::BIKE_KEY_SN, Value{*bike->bike_key_serial_number});
            writer.add(MotorParameter::BIKE_NAME, Value{bike->bike_name.value_or(QString())});
            if (bike->bike_prod_date)
                writer.add(MotorParameter::BIKE_PRODUCTION_DATE, Value{*bike->bike_prod_date});
            writer.add(MotorParameter::BIKE_PRODUCTION_FACILITY, Value{bike->bike_production_facility});
            writer.add(MotorParameter::OEM_SERIAL_NUMBER, Value{bike->oem_serial_number});
            writer.add(MotorParameter::ENABLE_DIGITAL_LOCK, Value{bike->enable_digital_lock});
            writer.add(MotorParameter::ENABLE_IOT, Value{bike->enable_iot});
            writer.add(MotorParameter::LIGHT_INSTALLED, Value{bike->light_installed});
            writer.add(MotorParameter::BATTERY_INSTALLED, Value{bike->battery_installed});
            writer.add(MotorParameter::WHEEL_CIRCUMFERENCE, Value{bike->wheel_circumference});
            writer.add(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, Value{bike->wheel_circumference_oem});
            writer.add(MotorParameter::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT, Value{bike->wheel_circumference_adj});
            writer.add(MotorParameter::MAX_MOTOR_RPM_NO_SPEED_SENSOR, Value{bike->max_motor_rpm_no_ss});
            writer.add(MotorParameter::BIKE_MAX_SPEED, Value{bike->bike_max_speed});
            writer.add(MotorParameter::BIKE_MAX_SPEED_OEM, Value{bike->bike_max_speed_oem});
            writer.add(MotorParameter::MAX_POWER_AUVEL, Value{bike->max_power_auvel});
            writer.add(MotorParameter::RAMP_UP_AUVEL, Value{bike->ramp_up_auvel});
            writer.add(MotorParameter::SUPPORT_RELATION_AUVEL, Value{bike->support_relation_auvel});
            writer.add(MotorParameter::MAX_POWER_MERREN, Value{bike->max_power_merren});
            writer.add(MotorParameter::RAMP_UP_MERREN, Value{bike->ramp_up_merren});
            writer.add(MotorParameter::SUPPORT_RELATION_MERREN, Value{bike->support_relation_merren});
            writer.add(MotorParameter::MAX_POWER_BRAXO, Value{bike->max_power_braxo});
            writer.add(MotorParameter::RAMP_UP_BRAXO, Value{bike->ramp_up_braxo});
            writer.add(MotorParameter::SUPPORT_RELATION_BRAXO, Value{bike->support_relation_braxo});
        }
        return parameters::Parameters(std::move(writer));
    } catch (const std::exception &e) {
        report(QStringLiteral("recovery failed: ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

} // namespace gantrel::quorra::bike
