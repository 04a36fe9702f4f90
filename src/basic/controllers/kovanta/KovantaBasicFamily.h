#pragma once
// The Kovanta family of the BASIC edition: the framework's Kovanta family with its pages (the
// registrations of its page controllers and its side-menu page table).

#include "core/controllers/kovanta/KovantaFamily.h"

namespace gantrel::basic::controllers {

class KovantaBasicFamily : public core::controllers::KovantaFamily
{
public:
    void registerPages() const override;
    const QList<core::PageRow>& pageRows() const override;
};

} // namespace gantrel::basic::controllers
