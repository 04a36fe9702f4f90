// The flash-fix record store in a temporary folder; its sealing cross-checked with Python's
// hashlib and the openssl command.
#include "core/process/quorra/motorflashfix/RecordStoreFixture.h"
#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <QProcess>
#include <QSettings>

using namespace gantrel::core::process::motorflashfix;
using gantrel::core::test::RecordStoreFixture;
using FS = gantrel::quorra::motor::FlashState;

namespace {

QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

class LocalFlashReportTest : public RecordStoreFixture
{
protected:
    QString statusValue(const QString& key)
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        return s.value(LocalFlashReport::STATUS_NODE + u'/' + key).toString();
    }
    void setStatusValue(const QString& key, const QString& value)
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(LocalFlashReport::STATUS_NODE + u'/' + key, value);
        s.sync();
    }
    QString openedBackup(const QString& key)
    {
        QFile f(backupFile(key));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return LocalFlashReport::decrypt(QString::fromLatin1(f.readAll()), *LocalFlashReport::getKey()).value_or("?");
    }
};

TEST_F(LocalFlashReportTest, KeyAndSealingAgreeWithPythonAndOpenssl)
{
    const auto key = LocalFlashReport::getKey();
    ASSERT_TRUE(key);
    const QByteArray reference =
        run("/usr/bin/python3",
            {"-c", "import hashlib,sys; p,s=sys.stdin.read().split('\\n'); "
                   "print(hashlib.pbkdf2_hmac('sha512', p.encode(), s.encode(), 40000, 16).hex())"},
            m_password.toUtf8() + '\n' + m_salt.toLatin1());
    EXPECT_EQ(key->toHex(), reference.trimmed());

    const QString text = QStringLiteral("{\"Version\":\"2.0\",\"x\":\"äß\"}");
    const QString sealed = *LocalFlashReport::encrypt(text, *key);
    const QStringList parts = sealed.split(u':');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].size(), 24);
    EXPECT_NE(sealed, *LocalFlashReport::encrypt(text, *key)) << "a fresh IV per value";
    const QByteArray iv = QByteArray::fromBase64(parts[0].toLatin1()).toHex();
    const QByteArray opened = run("/usr/bin/openssl", {"enc", "-d", "-aes-128-cbc", "-K", key->toHex(), "-iv", iv},
                                  QByteArray::fromBase64(parts[1].toLatin1()));
    EXPECT_EQ(QString::fromUtf8(opened), text);

    const QByteArray foreignIv = "00112233445566778899aabbccddeeff";
    const QByteArray foreign = run("/usr/bin/openssl", {"enc", "-aes-128-cbc", "-K", key->toHex(), "-iv", foreignIv},
                                   "sealed by openssl");
    const QString foreignSealed = QString::fromLatin1(QByteArray::fromHex(foreignIv).toBase64()) + u':'
                                  + QString::fromLatin1(foreign.toBase64());
    EXPECT_EQ(LocalFlashReport::decrypt(foreignSealed, *key), "sealed by openssl");

    const QString badCases[] = {"",
                                "abc",
                                parts[0],
                                parts[0] + ":",
                                parts[0] + ":%%%%",
                                "AAAA:" + parts[1],
                                parts[0] + ':' + parts[1] + ":x",
                                parts[0] + ':' + parts[1].left(8)};
    for (const QString& bad : badCases)
        EXPECT_FALSE(LocalFlashReport::decrypt(bad, *key)) << bad.toStdString();
    QByteArray otherKey = *key;
    otherKey[0] = char(otherKey[0] ^ 1);
    const auto wrong = LocalFlashReport::decrypt(sealed, otherKey);
    EXPECT_TRUE(!wrong || *wrong != text);
}

TEST_F(LocalFlashReportTest, StatusLinesParseAsStored)
{
    struct Case
    {
        const char* line;
        bool valid;
        bool uploaded;
        FS state;
    };
    const Case cases[] = {
        {"true_6_DU-1_1700000000", true, true, FS::ERASED_LEGALIZED},
        {"TRUE_1_DU-1_1", true, true, FS::INTACT},
        {"True_10_DU-1_1", true, true, FS::ERASED_LEGALIZED_NOT_RECOVERED},
        {"yes_4_DU-1_1", true, false, FS::ERASED},
        {"false_11_DU-1_1", true, false, FS::NA},
        {"false_-1_DU-1_1", true, false, FS::NA},
        {"false_4_DU_1_1", false, false, FS::NA},
        {"false_4_DU-1", false, false, FS::NA},
        {"false_x_DU-1_1", false, false, FS::NA},
        {"false_4_DU-1_1x", false, false, FS::NA},
    };
    for (const auto& c : cases) {
        const auto r = LocalFlashReport::parseStatusLine(c.line);
        ASSERT_EQ(r.has_value(), c.valid) << c.line;
        if (!r)
            continue;
        EXPECT_EQ(r->uploaded, c.uploaded) << c.line;
        EXPECT_EQ(r->flashState, c.state) << c.line;
        EXPECT_EQ(r->driveUnitIdentifier, "DU-1");
    }
    LocalFlashReport r;
    r.uploaded = false;
    r.flashState = FS::ERASED_DISABLED;
    r.timestamp = 42;
    EXPECT_EQ(r.statusLine(), "false_5_null_42") << "an absent identifier is written as null";
    EXPECT_EQ(r.key(), "null_42");
}

TEST_F(LocalFlashReportTest, PendingRecordsAreSentAtStartOnce)
{
    LocalFlashReport::load();
    EXPECT_TRUE(uploads().empty()) << "an empty store sends nothing";

    LocalFlashReport::saveReport(report("DU-123", FS::ERASED_LEGALIZED, 1700000000123), false);
    LocalFlashReport::saveReport(report("TS-12A34567", FS::INTACT, 1700000100999), true);
    ASSERT_EQ(LocalFlashReport::tableKeys(), (std::vector<QString>{"DU-123_1700000000", "TS-12A34567_1700000100"}));
    ASSERT_EQ(LocalFlashReport::getNonUploaded().size(), 1u);

    restartStore();
    m_uploadSucceeds = false;
    LocalFlashReport::load();
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].name, "process_273/v2.0/ERASED_LEGALIZED/DU-123-1700000000.json");
    EXPECT_EQ(uploads()[0].content, report("DU-123", FS::ERASED_LEGALIZED, 0).toJSONString());
    EXPECT_EQ(LocalFlashReport::getNonUploaded().size(), 1u) << "a failed upload stays pending";

    m_uploadSucceeds = true;
    LocalFlashReport::load();
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_TRUE(LocalFlashReport::getNonUploaded().empty());
    LocalFlashReport::load();
    EXPECT_EQ(uploads().size(), 2u) << "nothing is sent twice";
}

TEST_F(LocalFlashReportTest, BackupFilesDecideWhatTheTableHolds)
{
    LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 1000), false);
    LocalFlashReport::saveReport(report("DU-2", FS::INTACT, 2000), false);

    // Deleted while the tool runs: the next pass writes it again from the table.
    ASSERT_TRUE(QFile::remove(backupFile("DU-1_1")));
    LocalFlashReport::markUploaded("DU-2_2");
    EXPECT_TRUE(QFile::exists(backupFile("DU-1_1")));
    EXPECT_EQ(openedBackup("DU-1_1"), report("DU-1", FS::INTACT, 0).toJSONString());

    // Missing at a read: the record is left out, its status entry stays.
    ASSERT_TRUE(QFile::remove(backupFile("DU-1_1")));
    LocalFlashReport::readLocalLogs();
    EXPECT_EQ(LocalFlashReport::tableKeys(), std::vector<QString>{"DU-2_2"});
    EXPECT_FALSE(statusValue("DU-1_1").isEmpty());

    // Unknown key: nothing is written.
    const QString before = statusValue("DU-2_2");
    LocalFlashReport::markUploaded("DU-9_9");
    EXPECT_EQ(statusValue("DU-2_2"), before);
}

TEST_F(LocalFlashReportTest, SameKeyTwiceInASecondKeepsTheSecondReport)
{
    LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 5000, "1.0.0"), true);
    LocalFlashReport::saveReport(report("DU-1", FS::ERASED, 5999, "2.0.0"), false);
    ASSERT_EQ(LocalFlashReport::tableKeys(), std::vector<QString>{"DU-1_5"});
    const auto pending = LocalFlashReport::getNonUploaded();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].flashState, FS::ERASED);
    EXPECT_EQ(openedBackup("DU-1_5"), report("DU-1", FS::ERASED, 0, "2.0.0").toJSONString())
        << "the backup holds the report of the record it belongs to";
    EXPECT_EQ(pending[0].reportText, report("DU-1", FS::ERASED, 0, "2.0.0").toJSONString());
}

TEST_F(LocalFlashReportTest, DamagedEntryIsSkippedAndTheOthersAreRead)
{
    LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 1000), false);
    LocalFlashReport::saveReport(report("DU-3", FS::INTACT, 3000), false);
    setStatusValue("DU-2_2", "damaged:value");
    setStatusValue("DU-0_0", "   ");
    LocalFlashReport::readLocalLogs();
    EXPECT_EQ(LocalFlashReport::tableKeys(), (std::vector<QString>{"DU-1_1", "DU-3_3"}));
}

TEST_F(LocalFlashReportTest, SpeedPairsRoundTripAndMissingOnesGiveNothing)
{
    EXPECT_FALSE(LocalFlashReport::getMaxSpeed("DU-1"));
    LocalFlashReport::saveMaxSpeed("DU-1", 32.0, 40.0);
    LocalFlashReport::saveMaxSpeed("DU-2", 25.0, 25.0);
    LocalFlashReport::saveMaxSpeed("DU-1", 32.0, 28.5);
    const auto pair = LocalFlashReport::getMaxSpeed("DU-1");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->getFirst(), 32.0);
    EXPECT_EQ(pair->getSecond(), 28.5);
    QSettings s(settingsFile(), QSettings::IniFormat);
    const QString sealed = s.value(LocalFlashReport::SPEED_NODE + QStringLiteral("/DU-2")).toString();
    EXPECT_EQ(LocalFlashReport::decrypt(sealed, *LocalFlashReport::getKey()), "25.0_25.0");
}

TEST_F(LocalFlashReportTest, MissingSettingsFailClosedAndStoreNothing)
{
    auto console = std::make_shared<gantrel::test::CapturingConsole>(false);
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(console);
    writeDeployment("archive.password=abc\n");
    LocalFlashReport::resetForTesting();
    LocalFlashReport::setUpForTesting({settingsFile(), backupFolder()}, nullptr);
    EXPECT_FALSE(LocalFlashReport::getKey());
    // The missing value is named, as the deployment file's own message words it.
    EXPECT_TRUE(console->standardLines().join(u'\n').contains(QStringLiteral(
        "LocalFlashReport: key derivation failed: The deployment value \"flashfix.recordStoreSalt\" is not set in")))
        << console->standardLines().join(u'\n').toStdString();
    gantrel::utility::OutputConsole::resetForTesting();
    LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 1000), false);
    LocalFlashReport::saveMaxSpeed("DU-1", 30.0, 30.0);
    EXPECT_TRUE(LocalFlashReport::tableKeys().empty());
    EXPECT_FALSE(QFile::exists(backupFile("DU-1_1")));
    EXPECT_TRUE(statusValue("DU-1_1").isEmpty());
}
