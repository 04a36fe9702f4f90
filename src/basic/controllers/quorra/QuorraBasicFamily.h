#pragma once
// The Quorra family of the BASIC edition: the framework's Quorra family with its pages (the
// registrations of its page controllers and its side-menu page table).

#include "core/controllers/quorra/QuorraFamily.h"

namespace gantrel::basic::controllers {

class QuorraBasicFamily : public core::controllers::QuorraFamily
{
public:
    void registerPages() const override;
    const QList<core::PageRow>& pageRows() const override;
};

} // namespace gantrel::basic::controllers
