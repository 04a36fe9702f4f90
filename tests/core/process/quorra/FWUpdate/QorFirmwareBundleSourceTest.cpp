#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/FWUpdate/QorFirmwareBundleSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <vector>

namespace gantrel::core::process::FWUpdate::test {
namespace {

using E = QorFWUpdateError::E;

struct LoggedLine
{
    QString line;
    LOG_LEVEL level;
};

// A download the source refuses before anything is fetched: the watcher hears the start and
// one failed end, never a finished download; the owner's log gets the reason; nothing is cached.
TEST(QorFirmwareBundleSourceTest, RefusedDownloadEndsOnceAsFailureAndLogsWhy)
{
    struct Case
    {
        const char* name;
        QString downloadPath;
        QString reason;
    };
    const std::vector<Case> cases{
        {"no published digest", QStringLiteral("/b/latest.bundle"),
         QStringLiteral("No published digest for /b/latest.bundle")},
        {"path off the service", QStringLiteral("//elsewhere.invalid/b.bundle"),
         QStringLiteral("The path is outside the web service: //elsewhere.invalid/b.bundle")},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        std::vector<LoggedLine> logged;
        QorFirmwareBundleSource::Settings settings;
        settings.cacheFolder = folder.path();
        settings.webServiceBase = QUrl(QStringLiteral("https://service.invalid/"));
        settings.log = [&logged](const QString& line, LOG_LEVEL level) { logged.push_back({line, level}); };
        QorFirmwareBundleSource source(settings);

        std::vector<double> progress;
        std::vector<bool> results;
        QorFirmwareBundleSource::DownloadWatch watch;
        watch.progress = [&progress](double fraction) { progress.push_back(fraction); };
        watch.result = [&results](bool success) { results.push_back(success); };

        const quorra::FirmwareBundle manifestBundle(std::optional<QJsonObject>(QJsonObject()), c.downloadPath);
        std::optional<E> thrown;
        try {
            source.downloadBundle(manifestBundle, watch);
        } catch (const QorFWUpdateError& e) {
            thrown = e.getRow();
        }
        EXPECT_EQ(thrown, E::UPDATE_SERVER_DOWN) << c.name;
        EXPECT_EQ(progress, std::vector<double>{0.0}) << c.name;
        EXPECT_EQ(results, std::vector<bool>{false}) << c.name;
        ASSERT_EQ(logged.size(), 1u) << c.name;
        EXPECT_EQ(logged[0].line, QStringLiteral("Bundle download failed: ") + c.reason) << c.name;
        EXPECT_EQ(logged[0].level, LOG_LEVEL::ERROR) << c.name;
        EXPECT_FALSE(QDir(folder.path()).exists(QorFirmwareBundleSource::FW_CACHE_FILE)) << c.name;
    }
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
