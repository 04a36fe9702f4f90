// The chosen file of the two Torvel update windows is read off the UI thread and bounded: while
// the read waits the event loop turns and START stays disabled, nothing reaches the updater
// until the bytes are back on the UI thread; a file at the cap starts the update, and one byte
// over it (a sparse file) is refused with an error pop-up over the window and nothing is sent.
#include "core/CoreViews.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "support/core/ShownErrorPopUp.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"
#include "support/core/TorvelUpdateFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace gantrel::core::controllers {
namespace {

using ::gantrel::test::eventually;
using helpers::popups::ErrorPopUp;
using process::BatteryFWUpdate::BatteryFirmwareArchive;
using process::FWUpdate::FirmwareImageFile;

class UpdateWindowFileReadTest : public gantrel::test::TorvelUpdateFixture
{
protected:
    void SetUp() override
    {
        TorvelUpdateFixture::SetUp();
        CoreViews::registerAll(loader);
        helpers::ui::MaterialDialog::setDefaultTimings({20});
        plugged->setRestartIntoBootloader(false); // a started update waits for the bootloader
        makeUpdater();
        makeBatteryUpdater(std::chrono::milliseconds(1500));
    }
    void TearDown() override
    {
        closeWindow();
        m_unit.reset();
        m_battery.reset();
        TorvelUpdateFixture::TearDown();
    }

    // The unit window with the bootloader box ticked and `file` chosen, START ready; tasks for
    // the pool wait in m_tasks.
    FirmwareUpdateController& openUnitWindow(const QString& file)
    {
        ServiceGantrelApp::setRole(auth::AuthRoles::VELKO_SERVICE);
        m_unit = std::make_unique<FirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater);
        m_unit->setRunAsync([this](std::function<void()> task) { m_tasks.push_back(std::move(task)); });
        m_unit->setFileDialog([file](helpers::CustomFileChooser&, QWidget*) { return std::optional<QString>(file); });
        openWindow(*m_unit, FirmwareUpdateController::VIEW, helpers::MessageBundle::parse("", "en"),
                   [this] { m_unit->onLayOut(); });
        window->findChild<QCheckBox*>(QStringLiteral("bootloaderChBox"))->setChecked(true);
        QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("manualBox")), Qt::LeftButton);
        return *m_unit;
    }
    bool startEnabled() const { return window->findChild<QPushButton*>(QStringLiteral("startBtn"))->isEnabled(); }
    QString pane() const { return m_unit->frontPane()->objectName(); }
    // Runs the next `count` tasks for the pool as they come, each on a thread of its own.
    bool runTasks(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (!eventually([&] { return !m_tasks.empty(); }))
                return false;
            auto task = std::move(m_tasks.front());
            m_tasks.erase(m_tasks.begin());
            std::thread(std::move(task)).join();
        }
        return true;
    }
    QString sparseFile(const char* name, qint64 size)
    {
        const QString path = m_files.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    std::unique_ptr<FirmwareUpdateController> m_unit;
    std::unique_ptr<BatteryFirmwareUpdateController> m_battery;
    std::vector<std::function<void()>> m_tasks;
    QTemporaryDir m_files;
};

TEST_F(UpdateWindowFileReadTest, TheUnitWindowReadsTheFileOffTheUiThread)
{
    auto& ctl = openUnitWindow(sparseFile("torvel.bin", 64));
    ASSERT_TRUE(startEnabled());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("startBtn")), Qt::LeftButton);

    // START returned with the read still waiting on the pool: the window is busy, the event
    // loop turns, the updater has nothing.
    ASSERT_EQ(m_tasks.size(), 1u);
    EXPECT_TRUE(ctl.readingFile());
    EXPECT_FALSE(startEnabled());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    EXPECT_TRUE(eventually([&] { return turned; }));
    EXPECT_EQ(updater->getState(), FWUpdater::State::IDLE);
    EXPECT_FALSE(updater->isBusy());

    ASSERT_TRUE(runTasks(2)); // the read, then the start with its bytes
    EXPECT_FALSE(ctl.readingFile());
    EXPECT_TRUE(eventually([&] { return pane() == QLatin1String("waitBLContainer"); }));
    EXPECT_TRUE(updater->isBusy());
}

TEST_F(UpdateWindowFileReadTest, TheUnitWindowTakesAFileAtTheCapAndRefusesOneByteMore)
{
    struct Case
    {
        qint64 size;
        bool taken;
    };
    for (const Case& c : {Case{FirmwareImageFile::MAX_SIZE + 1, false}, Case{FirmwareImageFile::MAX_SIZE, true}}) {
        SCOPED_TRACE(c.size);
        auto& ctl = openUnitWindow(sparseFile(c.taken ? "at-cap.bin" : "over-cap.bin", c.size));
        auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("fwUpdateStack"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("startBtn")), Qt::LeftButton);
        ASSERT_TRUE(runTasks(c.taken ? 2 : 1)); // the read, then (when taken) the start
        if (c.taken) {
            EXPECT_TRUE(eventually([&] { return pane() == QLatin1String("waitBLContainer"); }));
            EXPECT_EQ(gantrel::test::shownErrorPopUp(stack), nullptr);
            updater->stop();
        } else {
            ErrorPopUp* error = nullptr;
            ASSERT_TRUE(eventually([&] { return (error = gantrel::test::shownErrorPopUp(stack)) != nullptr; }));
            EXPECT_TRUE(error->contentLabel()->text().contains(QStringLiteral("The Firmware file could not be read.")));
            EXPECT_TRUE(error->contentLabel()->text().contains(QStringLiteral("is larger than 16777216 bytes")))
                << error->contentLabel()->text().toStdString();
            EXPECT_FALSE(ctl.readingFile());
            EXPECT_TRUE(startEnabled());
            EXPECT_FALSE(ctl.closeRedirected()) << "nothing runs";
            EXPECT_EQ(pane(), QStringLiteral("startContainer"));
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_tasks.empty()) << "nothing was handed to the updater";
            EXPECT_FALSE(updater->isBusy());
        }
        ASSERT_TRUE(eventually([&] { return !updater->isBusy(); }));
        closeWindow();
    }
    EXPECT_FALSE(plugged->bootloader()) << "nothing was flashed";
}

TEST_F(UpdateWindowFileReadTest, TheBatteryWindowRefusesAnArchiveOverTheCap)
{
    m_battery = std::make_unique<BatteryFirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{},
                                                                  batteryUpdater);
    openWindow(*m_battery, BatteryFirmwareUpdateController::VIEW, helpers::MessageBundle::parse("", "en"),
               [this] { m_battery->prepareView(); });
    m_battery->setChosenFile(sparseFile("battery.bin", BatteryFirmwareArchive::MAX_FILE_SIZE + 1));
    m_battery->start();
    auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("batteryUpdateStack"));
    ErrorPopUp* error = nullptr;
    ASSERT_TRUE(eventually([&] { return (error = gantrel::test::shownErrorPopUp(stack)) != nullptr; }));
    EXPECT_TRUE(error->contentLabel()->text().contains(QStringLiteral("is larger than 16777216 bytes")))
        << error->contentLabel()->text().toStdString();
    EXPECT_FALSE(m_battery->readingFile());
    EXPECT_FALSE(m_battery->closeRedirected());
    EXPECT_EQ(m_battery->frontPane()->objectName(), QStringLiteral("startContainer"));
    EXPECT_EQ(batteryUpdater->getState(), BatteryFWUpdater::State::IDLE);
    EXPECT_FALSE(batteryUpdater->isBusy());
}

} // namespace
} // namespace gantrel::core::controllers
