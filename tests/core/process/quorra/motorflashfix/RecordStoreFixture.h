#pragma once
// A record store in a temporary folder: its own preference file, backup folder, deployment
// file with a freshly made password and salt, and a capturing uploader.
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "utility/Secrets.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

namespace gantrel::core::test {

using process::motorflashfix::LocalFlashReport;
using process::motorflashfix::Report;

class RecordStoreFixture : public ::testing::Test
{
protected:
    struct Upload
    {
        QString content;
        QString name;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // 13 characters: Base64 with exactly two padding characters, stored without them.
        m_password = randomText(13);
        m_salt = randomText(LocalFlashReport::SALT_LENGTH);
        QByteArray stored = m_password.toUtf8().toBase64();
        stored.chop(2);
        writeDeployment("archive.password=" + stored + "\nflashfix.recordStoreSalt=" + m_salt.toLatin1() + "\n");
        restartStore();
    }

    // A new program start: the table and the key are forgotten, storage stays.
    void restartStore()
    {
        LocalFlashReport::setUpForTesting({settingsFile(), backupFolder()},
                                          [this](const QString& content, const QString& name) {
                                              std::lock_guard lock(m_mutex);
                                              m_uploads.push_back({content, name});
                                              return m_uploadSucceeds;
                                          });
    }
    void TearDown() override
    {
        LocalFlashReport::resetForTesting();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
    }

    void writeDeployment(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("deployment.properties"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        utility::Secrets::setFilePathForTesting(path);
    }

    static QString randomText(int length)
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#%+";
        QString s;
        for (int i = 0; i < length; ++i)
            s += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
        return s;
    }

    static Report report(const QString& id, quorra::motor::FlashState state, std::int64_t epochMs,
                         const QString& version = QStringLiteral("1.4.0"))
    {
        Report r(id, version, version, state, state, false, false, false, 2200, 2300, 25.0, 25.0, 2200, 2300, 25.0,
                 25.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        r.setCreationTimeForTesting(epochMs);
        return r;
    }

    QString settingsFile() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }
    QString backupFolder() const { return m_dir.filePath(QStringLiteral("fh")); }
    QString backupFile(const QString& key) const { return backupFolder() + u'/' + key + QStringLiteral(".backup"); }
    std::vector<Upload> uploads()
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }

    QTemporaryDir m_dir;
    QString m_password;
    QString m_salt;
    std::mutex m_mutex;
    std::vector<Upload> m_uploads;
    bool m_uploadSucceeds = true;
};

} // namespace gantrel::core::test
