#pragma once
// Shared set-up of the Brenna page suites: a Torvel model linked to a simulated unit (answer
// waits shortened), and a page of the suite's class built from its form with the core bundle's
// texts, given that model, a role and the unit systems the test picks.
#include "arvion/torvel/Torvel.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/helpers/Utilities.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/core/ShellFixture.h"

#include <QWidget>

#include <memory>
#include <thread>

namespace gantrel::test {

// The page with the model, role and unit systems set by the test (the program takes them from
// the main controller and the settings in BaseController::initialize).
template <class Page>
class BrennaTestPage : public Page
{
public:
    using Page::Page;
    void attach(const std::shared_ptr<::gantrel::arvion::torvel::Torvel>& torvel, core::auth::AuthRoles role,
                core::settings::Settings::UNIT_SYSTEM distance, core::settings::Settings::UNIT_SYSTEM temperature)
    {
        this->m_torvel = torvel;
        this->m_role = role;
        this->m_distanceUnitSystem = distance;
        this->m_temperatureUnitSystem = temperature;
        this->m_bundle = core::ServiceGantrelApp::getCoreBundle();
    }
};

class BrennaPageFixture : public ShellFixture
{
protected:
    using Role = core::auth::AuthRoles;
    using Units = core::settings::Settings::UNIT_SYSTEM;

    static ::gantrel::arvion::torvel::usb::USBCommunicator::Timings shortLink()
    {
        ::gantrel::arvion::torvel::usb::USBCommunicator::Timings t;
        t.answer = std::chrono::milliseconds(40);
        return t;
    }

    void startUnit(double softwareVersion = 2.21)
    {
        m_sim = std::make_unique<arvion::TorvelOnSimulatedUnit>(softwareVersion, shortLink());
        // The pages share the model; the simulated unit's holder owns it.
        m_torvel = std::shared_ptr<::gantrel::arvion::torvel::Torvel>(&m_sim->torvel(), [](auto*) {});
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The text lookup the value formatter uses (state names), as the hub installs it; set
        // again here because other suites leave it cleared.
        installTextLookup();
    }
    static void installTextLookup()
    {
        core::helpers::Utilities::setBundleSources(
            [] {
                const auto main = core::ServiceGantrelApp::getMainController();
                return main ? main->getBundle() : core::helpers::BundlePtr();
            },
            [] { return core::ServiceGantrelApp::getCoreBundle(); });
    }
    void TearDown() override
    {
        m_torvel.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }

    // Builds the page's view with its texts, binds it, loads and lays it out.
    template <class Page, class... Args>
    std::shared_ptr<BrennaTestPage<Page>> openPage(std::unique_ptr<QWidget>& view, Role role,
                                                   Units distance = Units::METRIC, Units temperature = Units::METRIC,
                                                   Args&&... args)
    {
        auto page = std::make_shared<BrennaTestPage<Page>>(std::forward<Args>(args)...);
        view.reset(Page::buildView());
        core::ViewLoader::resolveTexts(view.get(), core::ServiceGantrelApp::getCoreBundle());
        page->attach(m_torvel, role, distance, temperature);
        page->bindView(view.get());
        page->onLoad();
        page->onLayOut();
        view->resize(1400, 1000);
        return page;
    }

    // Stores the values into the record on a thread of its own, as the link's decoders do.
    template <class Record>
    static void storeFromLink(Record& record, const typename Record::Values& values)
    {
        std::thread([&record, values] { record.store(values); }).join();
    }
    // The status announces a connection (or a disconnection) from a thread of its own.
    void announceConnection(bool connected, double version = 2.21)
    {
        auto& status = m_torvel->getStatus();
        std::thread([&status, connected, version] { status.setBrainUSBConnected(connected, version); }).join();
    }

    std::unique_ptr<arvion::TorvelOnSimulatedUnit> m_sim;
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> m_torvel;
};

} // namespace gantrel::test
