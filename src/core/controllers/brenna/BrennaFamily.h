#pragma once
// The Brenna family's registration with the framework: the views of its windows (unit and
// battery firmware update, torque calibration) and its main-window duties (BreMainDuties).
// The edition's Brenna family adds its pages to this.

#include "core/Family.h"

namespace gantrel::core::controllers {

class BrennaFamily : public Family
{
public:
    helpers::ProductFamily id() const override { return helpers::ProductFamily::BRENNA; }
    void registerViews(ViewLoader& loader) const override;
    std::unique_ptr<MainDuties> makeMainDuties(MainController& main) const override;
};

} // namespace gantrel::core::controllers
