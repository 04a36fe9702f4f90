#pragma once
// The controller of the blank page ("NA"), shown when a page's own controller cannot be made.
// It refuses to unload.

#include "core/Page.h"
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"

namespace gantrel::core {

class Page::BlankPageController : public controllers::BaseController
{
public:
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("Blank"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return false; }
};

} // namespace gantrel::core
