#pragma once
// The Brenna family of the BASIC edition: the framework's Brenna family with its pages (the
// registrations of its page controllers and its side-menu page table).

#include "core/controllers/brenna/BrennaFamily.h"

namespace gantrel::basic::controllers {

class BrennaBasicFamily : public core::controllers::BrennaFamily
{
public:
    void registerPages() const override;
    const QList<core::PageRow>& pageRows() const override;
};

} // namespace gantrel::basic::controllers
