#pragma once
// One drive-system family as the framework sees it: its window views, its page table and page
// registrations, and its share of the main window. Each family implements this once, in its own
// folder; the program's start-up installs the list (Families) and the framework iterates it, so
// the framework itself names no family.

#include "core/PageRow.h"
#include "core/helpers/ProductFamily.h"

#include <QList>

#include <memory>

namespace gantrel::core {

class ViewLoader;

namespace controllers {
class MainController;
class MainDuties;
} // namespace controllers

class Family
{
public:
    virtual ~Family();

    virtual helpers::ProductFamily id() const = 0;
    // Whether the edition offers the family in its chooser (the edition's families are the ones
    // installed that say so); a family not offered is served only where a caller lists it.
    virtual bool offeredInChooser() const { return true; }
    // Registers the views of the family's windows with a view loader (every loader made).
    virtual void registerViews(ViewLoader& loader) const;
    // Registers the family's page controllers (once per main controller of the edition).
    virtual void registerPages() const;
    // The family's side-menu page table, in menu order (none by default).
    virtual const QList<PageRow>& pageRows() const;
    // The family's share of the main window, made once by each main controller, which owns it.
    virtual std::unique_ptr<controllers::MainDuties> makeMainDuties(controllers::MainController& main) const;
};

} // namespace gantrel::core
