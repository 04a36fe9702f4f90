#pragma once
// The main window's Kovanta duties: the Kovanta system as device-model root (an external system
// that registers its interfaces in the background where the edition lists Kovanta), its
// connection, its share of the CAN set-up dialog and of what processes read. The main controller
// owns one (made by the Kovanta family).

#include "core/controllers/MainDuties.h"
#include "kovanta/KovantaSystem.h"

namespace gantrel::core::controllers {

class MainController;

class KovantaMainDuties : public MainDuties
{
public:
    // `main` outlives this object (it owns it).
    explicit KovantaMainDuties(MainController& main);

    // How the root is made for an edition that lists Kovanta.
    static kovanta::KovantaSystem::Options kv1SystemOptions();

    helpers::ProductFamily family() const override { return helpers::ProductFamily::KOVANTA; }
    void watchSystem() override;
    // The Kovanta system and its components for a controller with Kovanta device references.
    void fillDeviceRefs(BaseController& controller) override;
    void installProcessContext() override;
    void removeProcessContext() override;
    std::optional<CanSetupRow> canSetupRow() override;

private:
    MainController& m_main;
};

} // namespace gantrel::core::controllers
