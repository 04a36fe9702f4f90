#include "utility/Secrets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gantrel::utility;

namespace {

QString generated()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36)
           + QString::number(QRandomGenerator::global()->generate64(), 36);
}

class SecretsTest : public testing::Test
{
protected:
    QString writeFile(const QByteArray& content, mode_t mode)
    {
        const QString path = m_dir.filePath("deployment.properties");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SecretsTest, HandsOutValuesOfAPrivateFile)
{
    const QString password = generated();
    const QString path = writeFile("# deployment\narchive.password = " + password.toUtf8()
                                       + "\nwebservice.baseUrl=https://service.example\\:8443/api\n",
                                   0600);
    Secrets secrets(path);
    EXPECT_EQ(secrets.secret(Secrets::ARCHIVE_PASSWORD), password);
    EXPECT_EQ(secrets.findSetting(Secrets::WEB_SERVICE_BASE_URL), QString("https://service.example:8443/api"));
    EXPECT_EQ(secrets.findSetting(Secrets::OBJECT_STORE_BUCKET), std::nullopt);

    const QString readOnly = writeFile("archive.password=" + password.toUtf8() + "\n", 0400);
    Secrets stricter(readOnly);
    EXPECT_EQ(stricter.secret(Secrets::ARCHIVE_PASSWORD), password);
}

TEST_F(SecretsTest, MissingValueFailsClosedWithoutShowingValues)
{
    const QString other = generated();
    const QString path = writeFile("objectstore.accessKey=" + other.toUtf8() + "\narchive.password=\n", 0600);
    Secrets secrets(path);
    for (const QString& name : {Secrets::ARCHIVE_PASSWORD, Secrets::OBJECT_STORE_SECRET_KEY}) {
        try {
            secrets.secret(name);
            FAIL() << "no error for " << name.toStdString();
        } catch (const MissingSecretError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(name.toStdString()), std::string::npos) << message;
            EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
            EXPECT_EQ(message.find(other.toStdString()), std::string::npos) << message;
        }
    }
    EXPECT_THROW(secrets.requireSetting(Secrets::OBJECT_STORE_REGION), MissingSecretError);

    Secrets absent(m_dir.filePath("none.properties"));
    EXPECT_THROW(absent.secret(Secrets::ARCHIVE_PASSWORD), MissingSecretError);
    EXPECT_EQ(absent.findSetting(Secrets::WEB_SERVICE_BASE_URL), std::nullopt);
}

TEST_F(SecretsTest, FileOpenToOthersIsRefused)
{
    const QString password = generated();
    for (mode_t mode : {0644, 0640, 0604, 0660}) {
        const QString path = writeFile("archive.password=" + password.toUtf8() + "\n", mode);
        Secrets secrets(path);
        try {
            secrets.secret(Secrets::ARCHIVE_PASSWORD);
            FAIL() << "mode " << mode << " accepted";
        } catch (const DeploymentFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("600"), std::string::npos) << message;
            EXPECT_EQ(message.find(password.toStdString()), std::string::npos);
        }
        EXPECT_THROW(secrets.findSecret(Secrets::ARCHIVE_PASSWORD), DeploymentFileError);
        EXPECT_EQ(secrets.findSetting(Secrets::ARCHIVE_PASSWORD), std::nullopt);
    }
    // A folder is no deployment file.
    Secrets folder(m_dir.path());
    EXPECT_THROW(folder.secret(Secrets::ARCHIVE_PASSWORD), DeploymentFileError);
}

TEST_F(SecretsTest, OnlyTheRegularFileItselfIsRead)
{
    const QString password = generated();
    const QString target = writeFile("archive.password=" + password.toUtf8() + "\n", 0600);
    const QString fifo = m_dir.filePath("fifo.properties");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = m_dir.filePath("link.properties");
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = m_dir.filePath("dangling.properties");
    ASSERT_TRUE(QFile::link(m_dir.filePath("absent"), dangling));
    const QString large = m_dir.filePath("large.properties");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("archive.password=" + password.toUtf8() + "\n# " + QByteArray(Secrets::MAX_FILE_SIZE, 'x') + "\n");
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(large).constData(), 0600), 0);
    }

    struct Case
    {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "is not a regular file"},  {m_dir.path(), "is not a regular file"}, {link, "is a symbolic link"},
        {dangling, "is a symbolic link"}, {large, "is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        Secrets secrets(c.path);
        // A FIFO without a writer blocks an ordinary open for ever; should the read block, a
        // writer that opens and closes at once releases it.
        auto read = std::async(std::launch::async, [&] { return secrets.findSetting(Secrets::ARCHIVE_PASSWORD); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << c.path.toStdString() << ": the read blocked";
            ::close(::open(QFile::encodeName(c.path).constData(), O_WRONLY));
        }
        // Start-up goes on without the values: settings are absent, secrets fail closed.
        EXPECT_EQ(read.get(), std::nullopt) << c.path.toStdString();
        try {
            secrets.secret(Secrets::ARCHIVE_PASSWORD);
            ADD_FAILURE() << c.path.toStdString() << " was read";
        } catch (const DeploymentFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find(c.path.toStdString()), std::string::npos) << message;
            EXPECT_EQ(message.find(password.toStdString()), std::string::npos) << message;
        }
    }
}

TEST_F(SecretsTest, ProcessWideReaderFollowsTheTestPath)
{
    EXPECT_TRUE(Secrets::defaultFilePath().endsWith("/.velko/deployment.properties"));
    const QString first = generated();
    Secrets::setFilePathForTesting(writeFile("archive.password=" + first.toUtf8() + "\n", 0600));
    EXPECT_EQ(Secrets::instance().secret(Secrets::ARCHIVE_PASSWORD), first);
    const QString second = generated();
    writeFile("archive.password=" + second.toUtf8() + "\n", 0600);
    EXPECT_EQ(Secrets::instance().secret(Secrets::ARCHIVE_PASSWORD), first); // read once
    Secrets::instance().reload();
    EXPECT_EQ(Secrets::instance().secret(Secrets::ARCHIVE_PASSWORD), second);
    Secrets::setFilePathForTesting(Secrets::defaultFilePath());
}

TEST(SecretsParseTest, JavaPropertiesSyntax)
{
    const auto values = Secrets::parseProperties("# comment\n"
                                                 "! also a comment\n"
                                                 "  plain=value  with blanks \n"
                                                 "colon: x\n"
                                                 "blank separated\n"
                                                 "key\\ with\\=odd\\:chars = v\n"
                                                 "escapes=a\\tb\\nc\\\\d\\u00e9\n"
                                                 "joined = one, \\\n"
                                                 "         two\r\n"
                                                 "empty=\n"
                                                 "dup=1\n"
                                                 "dup=2");
    const std::map<QString, QString> expected = {
        {"plain", "value  with blanks "},
        {"colon", "x"},
        {"blank", "separated"},
        {"key with=odd:chars", "v"},
        {"escapes", QString("a\tb\nc\\d") + QChar(0xE9)},
        {"joined", "one, two"},
        {"empty", ""},
        {"dup", "2"},
    };
    EXPECT_EQ(values, expected);
}
