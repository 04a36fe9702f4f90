#pragma once
// The Quorra family's registration with the framework: the views of its windows (single-module
// and bundle firmware update) and its main-window duties (QorMainDuties). The edition's Quorra
// family adds its pages to this.

#include "core/Family.h"

namespace gantrel::core::controllers {

class QuorraFamily : public Family
{
public:
    helpers::ProductFamily id() const override { return helpers::ProductFamily::QUORRA; }
    void registerViews(ViewLoader& loader) const override;
    std::unique_ptr<MainDuties> makeMainDuties(MainController& main) const override;
};

} // namespace gantrel::core::controllers
