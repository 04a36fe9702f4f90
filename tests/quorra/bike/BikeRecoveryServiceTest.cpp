// The bike recovery service on a fixture end-of-line database: built with QtSql, enciphered with
// the openssl tool, its key text enciphered under a PBKDF2 key the openssl tool derives, and the
// key material in a deployment file of the test's own.
#include "support/quorra/KeySetLayer.h"

#include "quorra/bike/BikeRecoveryService.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::bike::BikeRecoveryService;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::parameters::Date;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::Value;

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (auto &c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

QByteArray runTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral("openssl"), arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        ADD_FAILURE() << "openssl failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class BikeRecoveryServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        createDatabase();
        writeSecrets(m_password);
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void createDatabase()
    {
        const QString plainPath = path("plain.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(plainPath);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "create table export (config_file_name text, serial_number integer, ts_hw_id text, "
                "disp_serial_number integer, disp_bonding_key integer, batt_serial_number text, bike_prod_date integer, "
                "oem_serial_number integer, bike_serial_number text, bike_key_serial_number text, bike_name text, "
                "bike_production_facility integer, enable_digital_lock boolean, light_installed boolean, enable_iot boolean, "
                "battery_installed boolean, wheel_circumference integer, wheel_circumference_oem integer, "
                "wheel_circumference_adj integer, max_motor_rpm_no_ss integer, bike_max_speed_oem real, bike_max_speed real, "
                "max_power_auvel integer, ramp_up_auvel integer, support_relation_auvel integer, max_power_merren integer, "
                "ramp_up_merren integer, support_relation_merren integer, max_power_braxo integer, ramp_up_braxo integer, "
                "support_relation_braxo integer)")));
            ASSERT_TRUE(q.exec(QStringLiteral("create table du (du_sn integer, ts_hw_id text, hw_version integer, "
                                              "mosfet_type integer, box integer, prd_date integer)")));
            // TS-A: two rows, the newer one wins; TS-B: NULL key serial and no production date;
            // TS-C: only in du; display 1111222233334444 for the fallback.
            const char *rows[] = {
                "('a.cfg', 1, 'TS-A', 9999888877776666, 7, 'B1', 1600000000, 805306369, 'OLD-SN', 'K-OLD', 'Old name', 3, 1, 1, 1, 1, 2300, 2300, 50, 400, 25.0, 25.0, 250, 3, 4, 300, 5, 6, 350, 7, 8)",
                "('a2.cfg', 2, 'TS-A', 9999888877776666, 7, 'B1', 1700000000, 805306369, 'BIKE-SN-1', 'KEY1', 'City bike', 3, 1, 0, 1, 0, 2250, 2260, 60, 410, 25.5, 24.5, 251, 31, 41, 301, 51, 61, 351, 71, 81)",
                "('b.cfg', 3, 'TS-B', 5555, 7, 'B2', 0, 42, 'BIKE-SN-2', NULL, 'Trekking', 4, 0, 0, 0, 0, 2100, 2100, 40, 390, 20.0, 20.0, 200, 1, 2, 210, 3, 4, 220, 5, 6)",
                "('d.cfg', 4, 'TS-OTHER', 1111222233334444, 7, 'B3', 1650000000, 42, 'BY-DISPLAY', 'KEY3', 'Display bike', 5, 0, 1, 0, 1, 2000, 2000, 30, 380, 22.0, 22.0, 190, 9, 9, 190, 9, 9, 190, 9, 9)",
            };
            for (const char *row : rows)
                ASSERT_TRUE(q.exec(QStringLiteral("insert into export values ") + QString::fromLatin1(row)));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into du values (41, 'TS-A', 2, 1, 0, 1500000000)")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into du values (42, 'TS-A', 3, 2, 7, 1550000000)")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into du values (77, 'TS-C', 4, 1, NULL, 1560000000)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

        const QByteArray key = randomBytes(32);
        const QByteArray iv = randomBytes(16);
        runTool({QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-in"), plainPath,
                 QStringLiteral("-out"), path("bikes"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
                 QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())});
        m_keyFields = QString::fromLatin1(key.toBase64() + ' ' + iv.toBase64() + " eol " + "dbpass");
    }

    // The deployment file: the key text enciphered under PBKDF2-HMAC-SHA512(password, salt).
    void writeSecrets(const QByteArray &password, bool withKeyText = true)
    {
        const QByteArray derived = QByteArray::fromHex(
            runTool({QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
                     QStringLiteral("digest:SHA512"), QStringLiteral("-kdfopt"),
                     QStringLiteral("pass:") + QString::fromLatin1(m_password), QStringLiteral("-kdfopt"),
                     QStringLiteral("salt:") + QString::fromLatin1(m_salt), QStringLiteral("-kdfopt"),
                     QStringLiteral("iter:40000"), QStringLiteral("PBKDF2")})
                .trimmed()
                .replace(':', ""));
        QFile file(path("deployment.properties"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (withKeyText)
            file.write("quorra.bikes.keyText=" + KeySetLayer::encrypt(m_keyFields.toUtf8(), derived).toLatin1() + "\n");
        file.write("quorra.bikes.password=" + password.toBase64() + "\n");
        file.write("quorra.bikes.salt=" + m_salt + "\n");
        file.close();
        m_secrets = std::make_unique<utility::Secrets>(path("deployment.properties"));
    }

    std::unique_ptr<BikeRecoveryService> openService() { return BikeRecoveryService::open(path("bikes"), *m_secrets); }

    static std::vector<const gantrel::quorra::parameters::WritableParameter *> order(const Parameters &set)
    {
        return set.getWriter()->getParameters();
    }
    static Value written(const Parameters &set, const gantrel::quorra::parameters::ReadableParameter &p)
    {
        return Parameters::getWriteValue(set, &p);
    }

    QTemporaryDir m_dir;
    QByteArray m_password = "recovery-password-1";
    QByteArray m_salt = "Salt12Chars!";
    QString m_keyFields;
    std::unique_ptr<utility::Secrets> m_secrets;
};

TEST_F(BikeRecoveryServiceTest, TheNewestRowsGiveTheDriveUnitEntriesThenTheBikeEntries)
{
    const auto service = openService();
    ASSERT_TRUE(service->isAvailable());
    const auto set = service->recover(QStringLiteral("TS-A"), QString());
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->getReader(), nullptr);
    const auto entries = order(*set);
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries[0], &MotorParameter::SERIAL_NUMBER);
    EXPECT_EQ(entries[4], &MotorParameter::PRODUCTION_FACILITY);
    EXPECT_EQ(entries[5], &MotorParameter::BIKE_SN);
    EXPECT_EQ(entries[29], &MotorParameter::SUPPORT_RELATION_BRAXO);
    EXPECT_EQ(written(*set, MotorParameter::SERIAL_NUMBER), Value{QStringLiteral("0000000000000042")});
    EXPECT_EQ(written(*set, MotorParameter::HARDWARE_VERSION), Value{std::int32_t{3}});
    EXPECT_EQ(written(*set, MotorParameter::PRODUCTION_DATE), Value{Date{1550000000000}});
    EXPECT_EQ(written(*set, MotorParameter::BIKE_NAME), Value{QStringLiteral("City bike")});
    EXPECT_EQ(written(*set, MotorParameter::BIKE_PRODUCTION_DATE), Value{Date{1700000000000}});
    EXPECT_EQ(written(*set, MotorParameter::OEM_SERIAL_NUMBER), Value{std::int64_t{805306369}});
    EXPECT_EQ(written(*set, MotorParameter::WHEEL_CIRCUMFERENCE_OEM), Value{std::int32_t{2260}});
    EXPECT_EQ(written(*set, MotorParameter::BIKE_MAX_SPEED), Value{24.5});
    EXPECT_EQ(written(*set, MotorParameter::BIKE_MAX_SPEED_OEM), Value{25.5});
    EXPECT_EQ(written(*set, MotorParameter::LIGHT_INSTALLED), Value{false});
    EXPECT_EQ(written(*set, MotorParameter::RAMP_UP_MERREN), Value{std::int32_t{51}});
}

TEST_F(BikeRecoveryServiceTest, TheDisplaySerialIsTheFallbackOnlyWithSixteenDigits)
{
    const auto service = openService();
    struct Case
    {
        const char *display;
        bool found;
    };
    for (const Case c : {Case{"1111222233334444", true}, Case{"", false}, Case{"111122223333444", false},
                         Case{"11112222333344ab", false}}) {
        SCOPED_TRACE(c.display);
        testing::internal::CaptureStdout();
        const auto set = service->recover(QStringLiteral("TS-NONE"), QString::fromLatin1(c.display));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(set.has_value());
        EXPECT_EQ(out.find("TSHWID not found") != std::string::npos, c.found);
        if (c.found)
            EXPECT_EQ(written(*set, MotorParameter::BIKE_SN), Value{QStringLiteral("BY-DISPLAY")});
        else
            EXPECT_TRUE(set->getWriter()->empty());
    }
}

TEST_F(BikeRecoveryServiceTest, AbsentColumnsLeaveOutTheirEntriesOnly)
{
    const auto service = openService();
    const auto bike = service->recover(QStringLiteral("TS-B"), QString());
    ASSERT_TRUE(bike.has_value());
    EXPECT_EQ(order(*bike).size(), 23u); // no drive unit, no key serial, no production date
    EXPECT_FALSE(bike->getWriter()->contains(MotorParameter::BIKE_KEY_SN));
    EXPECT_FALSE(bike->getWriter()->contains(MotorParameter::BIKE_PRODUCTION_DATE));
    EXPECT_TRUE(bike->getWriter()->contains(MotorParameter::BIKE_NAME));

    const auto unit = service->recover(QStringLiteral("TS-C"), QString());
    ASSERT_TRUE(unit.has_value());
    ASSERT_EQ(order(*unit).size(), 5u);
    EXPECT_EQ(written(*unit, MotorParameter::SERIAL_NUMBER), Value{QStringLiteral("0000000000000077")});
    EXPECT_EQ(written(*unit, MotorParameter::PRODUCTION_FACILITY), Value{std::int32_t{1}});
}

TEST_F(BikeRecoveryServiceTest, WithoutItsDatabaseOrKeyMaterialTheServiceIsNotAvailable)
{
    utility::OutputConsole::resetForTesting();
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString image;
    };
    const std::vector<Case> cases{
        {"missing database", [] {}, path("nothing-here")},
        {"wrong password", [this] { writeSecrets("another-password"); }, path("bikes")},
        {"missing key text", [this] { writeSecrets(m_password, false); }, path("bikes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto service = BikeRecoveryService::open(c.image, *m_secrets);
        EXPECT_FALSE(service->isAvailable());
        EXPECT_FALSE(service->recover(QStringLiteral("TS-A"), QString()).has_value());
    }
}

// The deciphered database lives in memory only: while the service runs and answers, no file of
// it exists anywhere below the temporary folder, so a crash leaves nothing readable behind.
TEST_F(BikeRecoveryServiceTest, TheDecipheredDatabaseIsNeverWrittenToAFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());

    const auto service = openService();
    const auto set = service->recover(QStringLiteral("TS-A"), QString());
    QStringList left;
    QDirIterator it(temp.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    if (hadPrevious)
        qputenv("TMPDIR", previous);
    else
        qunsetenv("TMPDIR");

    EXPECT_TRUE(service->isAvailable());
    EXPECT_TRUE(set.has_value());
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

} // namespace
} // namespace gantrel::test::quorra
