#pragma once
// The Torvel update windows on a simulated unit: the unit plugged into a scanner of its own and
// put in place as the process's unit manager, a main controller in the application hub (so a
// window finds the unit model when its view loads), the two updaters made with short timings on
// that unit, and a host for a window as the program opens it (a dialog around the loaded view).
#include "arvion/torvel/TorvelFrames.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/TestMainControllers.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/popups/PopUp.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdater.h"
#include "core/process/brenna/FWUpdate/FWUpdater.h"
#include "core/process/ProcessContext.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

namespace gantrel::test {

class TorvelUpdateFixture : public ShellFixture
{
protected:
    using FWUpdater = core::process::FWUpdate::FWUpdater;
    using BatteryFWUpdater = core::process::BatteryFWUpdate::BatteryFWUpdater;

    void SetUp() override
    {
        using namespace std::chrono_literals;
        ShellFixture::SetUp();
        arvion::PluggedTorvelUnit::Options options;
        options.product = "Arvion Torvel v2.21";
        options.scanCycle = 10ms;
        options.linkTimings.answer = 300ms;
        options.modelTimings.bootloaderWait = 2000ms;
        options.unitTimings.livePeriod = 10ms;
        plugged = std::make_unique<arvion::PluggedTorvelUnit>(options);
        plugged->installAsProcessManager();
        plugged->setRestartIntoBootloader(true);
        answerVersion(2, 21);
        plugged->unit().setAnswer(1, 2, frame(QStringLiteral("production serial=4711")));
        liveStates({0xFF});
        main = std::make_shared<core::controllers::test::PlainMainController>();
        core::ServiceGantrelApp::prepare(main);
        core::process::ProcessContext::Providers providers;
        providers.role = [] { return core::auth::AuthRoles::BASIC; };
        core::process::ProcessContext::install(providers);
    }
    void TearDown() override
    {
        closeWindow();
        if (updater)
            updater->stop();
        if (batteryUpdater)
            batteryUpdater->cancel();
        updater.reset();
        batteryUpdater.reset();
        core::process::ProcessContext::resetForTesting();
        core::ServiceGantrelApp::resetForTesting();
        main.reset();
        plugged.reset();
        core::ServiceGantrelApp::setRole(core::auth::AuthRoles::BASIC);
        ShellFixture::TearDown();
    }

    static QByteArray frame(const QString& command) { return torveltest::toArray(torveltest::buildFrame(command)); }

    void answerVersion(int major, int minor)
    {
        plugged->unit().setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=%1 major=%2").arg(minor).arg(major)));
    }
    void liveStates(const std::vector<int>& states)
    {
        std::vector<QByteArray> payloads;
        for (int state : states)
            payloads.push_back(frame(QStringLiteral("live state=%1").arg(state)));
        plugged->unit().setLiveData(payloads);
    }

    // Plugs the unit and waits until the model's read-out is over.
    bool connectUnit()
    {
        using namespace std::chrono_literals;
        plugged->plugUnit();
        if (!eventually([&] {
                return plugged->isApplicationConnected()
                       && plugged->torvel()->getTorvelProductionData().snapshot().torvelSerialNumber.has_value();
            }))
            return false;
        if (!plugged->unit().waitForFrames(6, 6, 1, 5000ms))
            return false;
        (void)plugged->torvel()->readSystemInfoData().get();
        return true;
    }

    // The unit updater on the simulated unit; online from `webServiceBase` when given.
    std::shared_ptr<FWUpdater> makeUpdater(std::optional<QUrl> webServiceBase = std::nullopt)
    {
        using namespace std::chrono_literals;
        FWUpdater::Settings settings;
        settings.timings.rebootWait = 10000ms;
        settings.timings.liveDataSlice = 50ms;
        settings.timings.operationalHold = 150ms;
        settings.timings.startHold = 150ms;
        settings.timings.settleLimit = 10000ms;
        settings.timings.bootloaderPoll = 20ms;
        settings.cacheFolder = cache.path();
        settings.webServiceBase = std::move(webServiceBase);
        settings.torvel = [this] { return plugged->torvel(); };
        settings.uploader = [](const QString&, const QString&) { return true; };
        settings.runAsync = [](std::function<void()> task) { task(); };
        settings.profileMigration = [](::gantrel::arvion::torvel::Torvel&) {};
        updater = std::make_shared<FWUpdater>(settings);
        return updater;
    }

    // The battery updater on the simulated unit, with the archives' test password.
    std::shared_ptr<BatteryFWUpdater> makeBatteryUpdater(std::chrono::milliseconds deviceUpdateWait)
    {
        using namespace std::chrono_literals;
        BatteryFWUpdater::Settings settings;
        settings.timings.deviceUpdateWait = deviceUpdateWait;
        settings.timings.operationalWait = 1500ms;
        settings.timings.afterConnectPause = 10ms;
        settings.timings.bootloaderPassPause = 1ms;
        settings.torvel = [this] { return plugged->torvel(); };
        settings.password = [] { return QStringLiteral("test-archive-pw"); };
        batteryUpdater = std::make_shared<BatteryFWUpdater>(settings);
        return batteryUpdater;
    }

    // Opens a window as the program does: the view loaded with the controller into a dialog,
    // shown, then `afterShow`. The dialog deletes itself when it closes (the controller stays
    // with the test).
    QDialog* openWindow(core::controllers::BaseController& controller, const QString& view,
                        const core::helpers::BundlePtr& bundle, std::function<void()> afterShow)
    {
        window = new QDialog();
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(loader.load(view, &controller, bundle));
        window->show();
        afterShow();
        return window;
    }
    void closeWindow()
    {
        if (window)
            delete window.data();
    }
    bool windowOpen()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window && window->isVisible();
    }

    // The confirmation pop-up shown in the container, or null.
    static core::helpers::popups::PopUp* popUpIn(QWidget* container)
    {
        for (auto* dialog : container->findChildren<core::helpers::ui::MaterialDialog*>())
            if (auto* popUp = dialog->findChild<core::helpers::popups::PopUp*>(); popUp && dialog->isVisible())
                return popUp;
        return nullptr;
    }

    std::unique_ptr<arvion::PluggedTorvelUnit> plugged;
    std::shared_ptr<core::controllers::test::PlainMainController> main;
    std::shared_ptr<FWUpdater> updater;
    std::shared_ptr<BatteryFWUpdater> batteryUpdater;
    core::ViewLoader loader;
    QPointer<QDialog> window;
    QTemporaryDir cache;
};

} // namespace gantrel::test
