/*
 * Uploads process logs with ProcessLogUploader to local object stores and reads them back with
 * HttpsOps. The helpers build the settings the uploader expects: random password and salt, and
 * credentials enciphered with the openssl command, so the uploader's deciphering is checked
 * against another implementation. Failures have to come back as a plain false, and a console that
 * records its lines shows whether anything was printed. The development flag, trust sources,
 * console and secrets path are static state, which the fixture and the tests set and put back.
 */
#include "core/helpers/ProcessLogUploader.h"
#include "core/helpers/http/HttpsOps.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using gantrel::core::helpers::ProcessLogUploader;
using gantrel::core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;
using namespace std::chrono_literals;

namespace {

// Records every console line, so a test can show that nothing was printed.
struct CapturingConsole : gantrel::utility::OutputConsole
{
    QStringList lines;
    // Debug is reported as on, so that output which depends on it would be recorded too.
    bool isDebug() const override { return true; }
    void printError(const QString& text) override { lines << text; }
    void printMessage(const QString& text) override { lines << text; }
    void printWarning(const QString& text) override { lines << text; }
};

// The alphabet has no blank, quote, backslash or colon, so the text can be put into an openssl
// option or a properties line as it stands.
QString randomText(int length)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#%&()*+,-.;<=>?@[]^_{|}~";
    QString text;
    // sizeof counts the terminating null of the array, hence the - 1; bounded() stays below its
    // argument, so the null is never picked.
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return text;
}

QByteArray runOpenssl(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start("openssl", args);
    p.write(input);
    // Closing the input tells openssl that the data is complete; enc would otherwise go on waiting
    // for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // An EXPECT, because an ASSERT returns without a value and cannot be used in a function that
    // returns one.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed();
}

// Enciphers "keyId:secret" the way the installation keeps it, with the openssl command:
// PBKDF2-HMAC-SHA512 (40,000 rounds) over password and salt, AES-256-CBC with PKCS#5 padding.
QString encipher(const QByteArray& credentials, const QString& password, const QString& salt)
{
    // The kdf command prints the key as hex pairs joined by colons. Without them the 32 bytes are
    // the 64 hex digits that -K takes.
    const QByteArray key = runOpenssl({"kdf", "-keylen", "32", "-kdfopt", "digest:SHA512", "-kdfopt",
                                       "pass:" + password, "-kdfopt", "salt:" + salt, "-kdfopt", "iter:40000", "PBKDF2"})
                               .replace(":", "");
    // One AES block of 16 bytes, drawn anew for each call.
    QByteArray iv(16, '\0');
    for (char& b : iv)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    const QByteArray cipher = runOpenssl({"enc", "-aes-256-cbc", "-K", QString::fromLatin1(key), "-iv",
                                          QString::fromLatin1(iv.toHex()), "-base64", "-A"},
                                         credentials);
    // Base64 contains no colon, so the one put in here separates the IV from the ciphertext
    // without doubt. -A above keeps the ciphertext on a single line.
    return QString::fromLatin1(iv.toBase64()) + ":" + QString::fromLatin1(cipher);
}

class ProcessLogUploaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pki = new TestPki();
        ASSERT_TRUE(pki->ok()) << pki->diagnostics().toStdString();
        // Set once for the suite, since none of these tests changes it.
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa()});
        console = std::make_shared<CapturingConsole>();
        // Drops a console that an earlier suite may have set, before the recording one is put in.
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
    }
    static void TearDownTestSuite()
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        gantrel::utility::OutputConsole::resetForTesting();
        delete pki;
    }
    // Some tests switch the flag on, and it outlasts them; left on, it would put "debug/" before
    // the object names of the next test.
    void SetUp() override { ProcessLogUploader::setDevelopmentBuild(false); }

    // Enciphers whatever text it is given, which lets a test pass credentials that lack the colon.
    // Each call draws a new password and salt and starts openssl twice.
    static ProcessLogUploader::Settings settings(const QByteArray& credentials, const QString& endpoint)
    {
        ProcessLogUploader::Settings s;
        s.keyPassword = randomText(24);
        s.keySalt = randomText(50);
        s.encipheredCredentials = encipher(credentials, s.keyPassword, s.keySalt);
        s.bucket = "process-logs";
        s.endpoint = endpoint;
        return s;
    }

    // Starts a store that knows one access key, AKIDTEST, with the given secret. Without etag it
    // answers an upload with no entity tag, which the uploader must not take as success.
    static std::unique_ptr<NetPeer> standIn(const QString& secret, bool etag)
    {
        QStringList args{"--cert",   pki->server().cert, "--key", pki->server().key, "--access-key",
                         "AKIDTEST", "--secret",         secret,  "--region",        "eu-central-1"};
        if (!etag)
            args << "--no-etag";
        return NetPeer::python(gantrel::test::net::S3_STANDIN_PY, args);
    }

    static inline TestPki* pki = nullptr;
    static inline std::shared_ptr<CapturingConsole> console;
};

// Ties the version rule to the object name.
TEST_F(ProcessLogUploaderTest, ObjectKeyCarriesTheDebugPrefixInDevelopmentBuilds)
{
    struct Case
    {
        const char* version;
        const char* key;
    };
    // Two or three numbers, or two with a number after a hyphen, count as a release. A textual
    // suffix such as -RC1 or a fourth number makes a development build.
    for (const Case c : {Case{"1.4.2", "process_272/a.json"}, Case{"1.4-17", "process_272/a.json"},
                         Case{"2.29", "process_272/a.json"}, Case{"1.4.2-RC1", "debug/process_272/a.json"},
                         Case{"1.5.0-dirty", "debug/process_272/a.json"}, Case{"1.4.2.1", "debug/process_272/a.json"}}) {
        ProcessLogUploader::setDevelopmentBuild(!ProcessLogUploader::isReleaseVersion(c.version));
        EXPECT_EQ(ProcessLogUploader::objectKey("process_272/a.json"), c.key) << c.version;
    }
}

// Uses a store that is not part of the tests, so the signature is judged by separate software.
TEST_F(ProcessLogUploaderTest, PutIsSignedAndReadBackFromTheStore)
{
    if (QStandardPaths::findExecutable("s3rver").isEmpty())
        GTEST_SKIP() << "s3rver is not installed (scripts/bootstrap installs it)";
    QTemporaryDir data;
    // Port 0 lets the system choose a free port; the group in the pattern picks the chosen number
    // out of the program's output.
    auto store = NetPeer::program("s3rver",
                                  {"-d", data.path(), "-a", "127.0.0.1", "-p", "0", "--key", pki->server().key,
                                   "--cert", pki->server().cert, "--configure-bucket", "process-logs", "-s"},
                                  "listening on 127\\.0\\.0\\.1:(\\d+)");
    ASSERT_TRUE(store->ok()) << store->output().toStdString();
    // s3rver knows one account, S3RVER/S3RVER.
    const auto good = settings("S3RVER:S3RVER", store->base());
    const QString report = QStringLiteral(R"({"process":272,"note":"\u00fcber"})");

    ASSERT_TRUE(ProcessLogUploader::uploadLog(report, "process_272/run-1.json", good));
    // Reading the object back proves that it was stored whole under the expected name, which the
    // true of the upload alone does not.
    EXPECT_EQ(HttpsOps::get(store->url("/process-logs/process_272/run-1.json"), 10s), report);

    ProcessLogUploader::setDevelopmentBuild(true);
    // The name passed in has no prefix; the uploader adds "debug/", as the path read below shows.
    ASSERT_TRUE(ProcessLogUploader::uploadLog(report, "process_272/run-2.json", good));
    EXPECT_EQ(HttpsOps::get(store->url("/process-logs/debug/process_272/run-2.json"), 10s), report);

    // An access key the store does not know.
    EXPECT_FALSE(
        ProcessLogUploader::uploadLog(report, "process_272/run-3.json", settings("NOBODY:S3RVER", store->base())));
}

// Each row changes one thing in a set-up that works, and all rows must end alike: false, no
// exception, no output.
TEST_F(ProcessLogUploaderTest, EveryFailureIsASilentFalse)
{
    auto store = standIn("right-secret", true);
    auto noEtag = standIn("right-secret", false);
    ASSERT_TRUE(store->ok() && noEtag->ok()) << store->output().toStdString();
    const auto good = settings("AKIDTEST:right-secret", store->base());
    // Proves that the store and these settings work, so a false below comes from what the row
    // changes.
    ASSERT_TRUE(ProcessLogUploader::uploadLog("{\"a\":1}", "process_273/ok.json", good));

    // Copies the good settings and leaves the ciphertext as it was, so it no longer matches the
    // password.
    auto withPassword = [&](const QString& password) {
        auto s = good;
        s.keyPassword = password;
        return s;
    };
    auto withCredentials = [&](const QString& enciphered) {
        auto s = good;
        s.encipheredCredentials = enciphered;
        return s;
    };
    // A well-formed IV of 16 bytes in Base64, but with no colon and no ciphertext after it.
    const QString plainIv = QString::fromLatin1(QByteArray(16, 'i').toBase64());
    struct Case
    {
        const char* name;
        ProcessLogUploader::Settings settings;
        QString content;
    };
    const Case cases[] = {
        {"wrong secret", settings("AKIDTEST:wrong-secret", store->base()), "{}"},
        {"answer without entity tag", settings("AKIDTEST:right-secret", noEtag->base()), "{}"},
        {"wrong key password", withPassword("not the password"), "{}"},
        {"credentials without colon", settings("AKIDTEST", store->base()), "{}"},
        {"enciphered text without colon", withCredentials(plainIv), "{}"},
        {"enciphered text not Base64", withCredentials("%%%:%%%"), "{}"},
        {"store not listening", settings("AKIDTEST:right-secret", "https://127.0.0.1:1"), "{}"},
        {"plain http endpoint", settings("AKIDTEST:right-secret", "http://127.0.0.1:1"), "{}"},
        {"empty content", good, ""},
        {"blank content", good, " \n\t "},
    };
    // Direct output is caught as well as console lines. A failed expectation in the loop is
    // printed into the same capture and so shows up when out is compared.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_FALSE(ProcessLogUploader::uploadLog(c.content, QStringLiteral("process_273/%1.json").arg(c.name), c.settings))
            << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // The list is not cleared between tests, so it also covers uploads made by earlier tests of
    // this suite.
    EXPECT_TRUE(console->lines.isEmpty()) << console->lines.join('\n').toStdString();
    // Blank content sent nothing: the store holds no object under its name.
    EXPECT_ANY_THROW(HttpsOps::get(store->url("/process-logs/process_273/blank content.json"), 10s));
    EXPECT_ANY_THROW(HttpsOps::get(store->url("/process-logs/process_273/empty content.json"), 10s));
}

// Uses the overload without settings, which takes them from the deployment file.
TEST_F(ProcessLogUploaderTest, WithoutDeploymentSettingsTheUploadIsUnreachable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deployment.properties");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the bucket is given; with the other entries missing there are no settings, and the
    // upload returns false.
    f.write("objectstore.bucket=process-logs\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gantrel::utility::Secrets::setFilePathForTesting(path);
    EXPECT_FALSE(ProcessLogUploader::settingsFromDeployment());
    EXPECT_FALSE(ProcessLogUploader::uploadLog("{}", "process_272/x.json"));

    auto store = standIn("right-secret", true);
    ASSERT_TRUE(store->ok());
    const auto s = settings("AKIDTEST:right-secret", store->base());
    // Truncate drops the single line written before. The file itself stays, and with it the
    // permissions set above.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The endpoint is optional in Settings; settings() has filled it, so it can be dereferenced
    // here. The port is known only once the store runs, which is why the file is written after the
    // start.
    f.write(("objectstore.bucket=process-logs\nobjectstore.credentials=" + s.encipheredCredentials
             + "\nobjectstore.keyPassword=" + s.keyPassword + "\nobjectstore.keySalt=" + s.keySalt
             + "\nobjectstore.endpoint=" + *s.endpoint + "\n")
                .toUtf8());
    f.close();
    gantrel::utility::Secrets::setFilePathForTesting(path);
    EXPECT_TRUE(ProcessLogUploader::uploadLog("{\"from\":\"deployment\"}", "process_272/x.json"));
    EXPECT_EQ(HttpsOps::get(store->url("/process-logs/process_272/x.json"), 10s), "{\"from\":\"deployment\"}");
    // The temporary directory vanishes at the end of the test, so the path must not go on pointing
    // into it.
    gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
}

} // namespace
