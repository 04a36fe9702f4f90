/*
 * Supplies neutral defaults, so a family overrides just what it has.
 */
#include "core/Family.h"

#include "core/controllers/MainDuties.h"

namespace gantrel::core {

Family::~Family() = default;

void Family::registerViews(ViewLoader&) const {}

void Family::registerPages() const {}

const QList<PageRow>& Family::pageRows() const
{
    // Static, because callers receive a reference that must outlive the call.
    static const QList<PageRow> none;
    return none;
}

std::unique_ptr<controllers::MainDuties> Family::makeMainDuties(controllers::MainController&) const
{
    return nullptr;
}

} // namespace gantrel::core
