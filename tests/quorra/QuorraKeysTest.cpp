// Loading the key store from a key set made by the independent reference: key-word syntaxes,
// versions, wrong passwords, deployment secrets, and the console error of a failed load.
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraReference.h"
#include "utility/Secrets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace gantrel::quorra;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::QuorraReference;
using gantrel::utility::OutputConsole;

namespace {

const QString Password = QStringLiteral("test-password-\u00e4"); // non-ASCII enters as UTF-8
const QString Salt = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&");

class QuorraKeysTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QStandardPaths::setTestModeEnabled(true);
        s_ref = new QuorraReference(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/quorra/quorra_reference.py"));
    }
    static void TearDownTestSuite() { delete s_ref; }

    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(m_console);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    static QJsonObject contents(const QJsonObject &secure, const QString &version = QStringLiteral("3.0"))
    {
        return {{"date", "1700000000123"}, {"version", version}, {"secureCAN", secure}, {"image", QJsonObject{}}};
    }
    static QString keySet(const QJsonObject &s, const QString &password = Password)
    {
        return s_ref->keySet(password, Salt, QJsonDocument(s).toJson());
    }
    QStringList errors() const { return m_console->lines().filter(QStringLiteral("E ")); }
    QStringList notices() const { return m_console->lines().filter(QStringLiteral("M ")); }

    static inline QuorraReference *s_ref = nullptr;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>(false);
};

TEST_F(QuorraKeysTest, LoadsEveryKeyWordSyntax)
{
    // The same key 0x11223344 0x55667788 0x99AABBCC 0x00000001 written in each syntax.
    const QJsonArray hex{"0x11223344", "0X55667788", "#99AABBCC", "1"};
    const QJsonArray mixed{QString::number(0x11223344), "+0x55667788",
                           QStringLiteral("-") + QString::number(0x100000000LL - 0x99AABBCCLL), "01", "ignored"};
    const QJsonArray octal{"02110431504", "0x55667788", "0x799AABBCC", "-0xFFFFFFFF"};
    const QJsonObject secure{{"1", hex}, {"2", mixed}, {"3", octal}};
    const QuorraKeys keys(keySet(contents(secure)), Password.toUtf8(), Salt.toLatin1());
    ASSERT_TRUE(keys.isLoaded());
    EXPECT_EQ(keys.keyDate(), 1700000000123LL);
    EXPECT_EQ(keys.keyVersion(), QStringLiteral("3.0"));

    const std::array<std::uint8_t, 16> expected{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                                                0xCC, 0xBB, 0xAA, 0x99, 0x01, 0x00, 0x00, 0x00};
    const gantrel::utility::XTEA::ECBEngine reference(expected, 64);
    const std::array<std::uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        const auto *engine = keys.getSecureCANEngine(level);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->encrypt(block), reference.encrypt(block));
    }
    EXPECT_EQ(keys.getSecureCANEngine(4), nullptr);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(QuorraKeysTest, RefusedKeySetsLoadNothingAndSaySo)
{
    const QJsonObject good{{"1", QJsonArray{"1", "2", "3", "4"}}};
    struct Case
    {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"version 3.1", keySet(contents(good, QStringLiteral("3.1")))},
        {"version 3.00", keySet(contents(good, QStringLiteral("3.00")))},
        {"empty version", keySet(contents(good, QString()))},
        {"wrong password", keySet(contents(good), QStringLiteral("other"))},
        {"three key words", keySet(contents(QJsonObject{{"1", QJsonArray{"1", "2", "3"}}}))},
        {"number instead of text", keySet(contents(QJsonObject{{"1", QJsonArray{1, 2, 3, 4}}}))},
        {"bad octal word", keySet(contents(QJsonObject{{"1", QJsonArray{"09", "2", "3", "4"}}}))},
        {"no colon", QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==")},
        {"bad base64", QStringLiteral("!!!!:????")},
        {"blank", QStringLiteral("   ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_console->clear();
        const QuorraKeys keys(c.text, Password.toUtf8(), Salt.toLatin1());
        EXPECT_FALSE(keys.isLoaded());
        EXPECT_EQ(keys.getSecureCANEngine(1), nullptr);
        const QStringList e = errors();
        ASSERT_EQ(e.size(), 1);
        EXPECT_TRUE(e[0].contains(QStringLiteral("authenticated frames are disabled")));
        EXPECT_FALSE(e[0].contains(Password));
    }
}

TEST_F(QuorraKeysTest, ReadsItsSecretsFromTheDeploymentFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deployment.properties"));
    const QString text = keySet(contents(QJsonObject{{"8", QJsonArray{"1", "2", "3", "4"}}}));
    // The password is kept as its Base64 text without the two final '=' characters.
    const QString piece = QString::fromLatin1(QByteArray("pw-0123456789").toBase64()); // 13 bytes -> "==" padding
    ASSERT_TRUE(piece.endsWith(QLatin1String("==")));
    const QString stored = piece.chopped(2);
    EXPECT_EQ(QuorraKeys::r(stored), QByteArray("pw-0123456789"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("quorra.keys.keySet=" + text + "\nquorra.keys.passwordPiece=" + stored + "\nquorra.keys.salt=" + Salt + "\n")
                .toUtf8());
    f.close();
    ::chmod(path.toLocal8Bit().constData(), 0600);

    const gantrel::utility::Secrets secrets(path);
    // The key set was made with another password: not loaded.
    EXPECT_FALSE(QuorraKeys::fromSecrets(secrets)->isLoaded());

    const QString matching =
        s_ref->keySet(QStringLiteral("pw-0123456789"), Salt,
                      QJsonDocument(contents(QJsonObject{{"8", QJsonArray{"1", "2", "3", "4"}}})).toJson());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("quorra.keys.keySet=" + matching + "\nquorra.keys.passwordPiece=" + stored + "\nquorra.keys.salt=" + Salt
             + "\n")
                .toUtf8());
    f.close();
    const gantrel::utility::Secrets secrets2(path);
    const auto keys = QuorraKeys::fromSecrets(secrets2);
    EXPECT_TRUE(keys->isLoaded());
    EXPECT_NE(keys->getSecureCANEngine(8), nullptr);
}

TEST_F(QuorraKeysTest, MissingSecretsFailClosed)
{
    QTemporaryDir dir;
    const gantrel::utility::Secrets secrets(dir.filePath(QStringLiteral("absent.properties")));
    const auto keys = QuorraKeys::fromSecrets(secrets);
    EXPECT_FALSE(keys->isLoaded());
    // A deployment without keys is no failure: one notice, no error.
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices()[0].startsWith(QStringLiteral("M Quorra keys not loaded: "))) << notices()[0].toStdString();
}

// The first value the file lacks is named, in the words of a missing deployment value.
TEST_F(QuorraKeysTest, TheFirstMissingValueIsNamed)
{
    const struct
    {
        const char *file;
        const char *named;
    } cases[] = {
        {"", "quorra.keys.keySet"},
        {"quorra.keys.keySet=abc\n", "quorra.keys.passwordPiece"},
        {"quorra.keys.keySet=abc\nquorra.keys.passwordPiece=cGllY2U\nquorra.keys.salt=\n", "quorra.keys.salt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        m_console->clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deployment.properties"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        ::chmod(path.toLocal8Bit().constData(), 0600);
        const gantrel::utility::Secrets secrets(path);
        EXPECT_FALSE(QuorraKeys::fromSecrets(secrets)->isLoaded());
        EXPECT_TRUE(errors().isEmpty());
        const QStringList e = notices();
        ASSERT_EQ(e.size(), 1);
        EXPECT_TRUE(e[0].contains(QStringLiteral("The deployment value \"%1\" is not set in").arg(QLatin1String(c.named))))
            << e[0].toStdString();
    }
}

TEST_F(QuorraKeysTest, InstalledOnceAndNothingStoredInThePreferenceNode)
{
    QuorraKeys::resetForTesting();
    EXPECT_THROW(QuorraKeys::getInstance(), gantrel::quorra::QuorraError);
    auto first = std::make_shared<QuorraKeys>(QString(), QByteArray(), QByteArray());
    auto second = std::make_shared<QuorraKeys>(QString(), QByteArray(), QByteArray());
    EXPECT_TRUE(QuorraKeys::install(first));
    EXPECT_FALSE(QuorraKeys::install(second));
    EXPECT_EQ(QuorraKeys::getInstance().get(), first.get());
    QuorraKeys::resetForTesting();

    const QSettings node(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VELKO"),
                         QStringLiteral("Gantrel"));
    EXPECT_TRUE(node.allKeys().isEmpty());
}

TEST(QuorraKeyWordTest, Syntaxes)
{
    struct Case
    {
        std::string text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {"0x2A", 42},
        {"0X2a", 42},
        {"#2A", 42},
        {"052", 42},
        {"0", 0},
        {"-0x1", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"08", std::nullopt},
        {"1.5", std::nullopt},
        {"--1", std::nullopt},
        {"0x-1", std::nullopt},
        {" 1", std::nullopt},
        {"0777", 511},
        {"-0", 0},
        {"-#7FFFFFFFFFFFFFFF", -INT64_MAX},
        {"0x8000000000000000", std::nullopt},
        {"-0x8000000000000000", INT64_MIN},
        {"0xFFFFFFFFFFFFFFFF", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // One prefix, one sign, ASCII digits, nothing else.
        {"0x0x12", std::nullopt},
        {"#0x12", std::nullopt},
        {"00x12", std::nullopt},
        {"0#12", std::nullopt},
        {"#", std::nullopt},
        {"0x+1", std::nullopt},
        {"+-1", std::nullopt},
        {"1 ", std::nullopt},
        {"12g", std::nullopt},
        {"0b1", std::nullopt},
        {"1e3", std::nullopt},
        {std::string("18\0", 3), std::nullopt},
        {std::string("0x12\0", 5), std::nullopt},
        {std::string("\0"
                     "18",
                     3),
         std::nullopt},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, // fullwidth "12"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(QuorraKeys::parseKeyWord(QString::fromUtf8(c.text.data(), qsizetype(c.text.size()))), c.value);
    }
}

} // namespace
