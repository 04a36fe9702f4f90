#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/FWUpdate/QorFirmwareBundleSource.h"
#include "quorra/FirmwareHistory.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace gantrel::core::process::FWUpdate::test {
namespace {

std::shared_ptr<const quorra::FirmwareBundle> manifestBundle(const QString& path)
{
    return std::make_shared<const quorra::FirmwareBundle>(std::optional<QJsonObject>(QJsonObject()), path);
}

// An online check against a service that is not there, while windows read and replace the online
// bundle, the history is swapped and a refused download looks up its digest: every call ends,
// the check forgets the bundle it started with, and each download fails as it should.
TEST(QorFirmwareBundleSourceThreadTest, CheckOverlapsReadsHistorySwapsAndDownloads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QorFirmwareBundleSource::Settings settings;
    settings.cacheFolder = folder.path();
    // Nothing listens on port 1: every request fails at once.
    settings.webServiceBase = QUrl(QStringLiteral("https://127.0.0.1:1/"));
    settings.timings.latestBundleTimeout = std::chrono::milliseconds(2000);
    settings.timings.bundleListTimeout = std::chrono::milliseconds(2000);
    QorFirmwareBundleSource source(settings);

    constexpr int rounds = 40;
    std::atomic<int> refusedDownloads{0};
    std::atomic<bool> checking{true};
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 4; ++i)
            source.checkForFWUpdate();
        checking.store(false);
    });
    threads.emplace_back([&] {
        for (int i = 0; checking.load() || i < rounds; ++i) {
            source.setOnlineBundle(manifestBundle(QStringLiteral("/b/%1.bundle").arg(i)));
            (void)source.getOnlineBundle();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; checking.load() || i < rounds; ++i)
            source.setReleaseHistory(std::make_shared<quorra::FirmwareHistory>());
    });
    threads.emplace_back([&] {
        const auto bundle = manifestBundle(QStringLiteral("/b/latest.bundle"));
        for (int i = 0; i < rounds; ++i) {
            try {
                source.downloadBundle(*bundle, {});
            } catch (const QorFWUpdateError& e) {
                if (e.getRow() == QorFWUpdateError::E::UPDATE_SERVER_DOWN)
                    ++refusedDownloads;
            }
        }
    });
    threads.clear();

    EXPECT_EQ(refusedDownloads.load(), rounds);
    // The last check's start forgot the online bundle; what is set afterwards is offered.
    source.checkForFWUpdate();
    EXPECT_EQ(source.getOnlineBundle(), nullptr);
    const auto last = manifestBundle(QStringLiteral("/b/last.bundle"));
    source.setOnlineBundle(last);
    EXPECT_EQ(source.getOnlineBundle(), last);
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
