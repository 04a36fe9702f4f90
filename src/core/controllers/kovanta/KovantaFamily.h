#pragma once
// The Kovanta family's registration with the framework: the view of its firmware-update window
// and its main-window duties (KovantaMainDuties). The edition's Kovanta family adds its pages to
// this.

#include "core/Family.h"

namespace gantrel::core::controllers {

class KovantaFamily : public Family
{
public:
    helpers::ProductFamily id() const override { return helpers::ProductFamily::KOVANTA; }
    // Not in the shipped chooser: the Kovanta pages are reached where a caller lists the family.
    bool offeredInChooser() const override { return false; }
    void registerViews(ViewLoader& loader) const override;
    std::unique_ptr<MainDuties> makeMainDuties(MainController& main) const override;
};

} // namespace gantrel::core::controllers
