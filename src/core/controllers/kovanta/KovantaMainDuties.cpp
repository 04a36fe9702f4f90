#include "core/controllers/kovanta/KovantaMainDuties.h"

#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/controllers/kovanta/KovantaDeviceRefs.h"
#include "core/process/kovanta/KovantaProcessContext.h"

#include <QThreadPool>

namespace gantrel::core::controllers {

KovantaMainDuties::KovantaMainDuties(MainController& main) : m_main(main)
{
    m_main.provideRoot<kovanta::KovantaSystem>([] {
        return ServiceGantrelApp::isSystemSupported(helpers::ProductFamily::KOVANTA)
                   ? kovanta::KovantaSystem::externalSystem(kv1SystemOptions())
                   : std::make_shared<kovanta::KovantaSystem>();
    });
}

// The registration scans for interfaces and may run commands: on the shared pool, never on the
// thread that asked for the system (often the UI thread).
kovanta::KovantaSystem::Options KovantaMainDuties::kv1SystemOptions()
{
    kovanta::KovantaSystem::Options options;
    options.registerInBackground = [](std::function<void()> job) {
        QThreadPool::globalInstance()->start(std::move(job));
    };
    return options;
}

void KovantaMainDuties::watchSystem()
{
    m_main.watchConnection(m_main.root<kovanta::KovantaSystem>(), helpers::ProductFamily::KOVANTA);
}

void KovantaMainDuties::fillDeviceRefs(BaseController& controller)
{
    auto* refs = dynamic_cast<KovantaDeviceRefs*>(&controller);
    if (!refs)
        return;
    refs->m_kv1System = m_main.root<kovanta::KovantaSystem>();
    refs->m_vcu = refs->m_kv1System->getVCU();
    refs->m_driveUnit = refs->m_kv1System->getDriveUnit();
    refs->m_kv1Battery = refs->m_kv1System->getBattery();
    refs->m_kv1TorqueSensor = refs->m_kv1System->getTorqueSensor();
    refs->m_connectorBracket = refs->m_kv1System->getConnectorBracket();
    refs->m_remote = refs->m_kv1System->getRemote();
    refs->m_integrationCable = refs->m_kv1System->getIntegrationCable();
}

void KovantaMainDuties::installProcessContext()
{
    process::KovantaProcessContext::Providers p;
    p.kovantaSystem = m_main.whileAlive([](MainController& c) { return c.root<kovanta::KovantaSystem>(); });
    process::KovantaProcessContext::install(std::move(p));
}

void KovantaMainDuties::removeProcessContext()
{
    process::KovantaProcessContext::install({});
}

std::optional<CanSetupRow> KovantaMainDuties::canSetupRow()
{
    CanSetupRow row;
    row.key = QStringLiteral("Kovanta");
    row.config = connectivity::CanConfig::FD;
    row.title = {"kovanta_can", "Kovanta CAN Interface"};
    row.bus = {"kovanta_btn", "Kovanta"};
    row.bound = {"kovanta_bound", "The Kovanta system is now bound to %1"};
    row.refused = {"kovanta_not_bound",
                   "%1 could not be set up for the Kovanta bus; the Kovanta system keeps its interface"};
    // An edition that does not list the family shows the row, inert.
    if (ServiceGantrelApp::isSystemSupported(helpers::ProductFamily::KOVANTA)) {
        MainController* main = &m_main;
        row.system = [main](bool create) -> std::shared_ptr<connectivity::BoundCanUser> {
            return create ? main->root<kovanta::KovantaSystem>() : main->existingRoot<kovanta::KovantaSystem>();
        };
    }
    return row;
}

} // namespace gantrel::core::controllers
