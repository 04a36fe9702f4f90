#pragma once
// The configuration page of the Kovanta family. The tool writes no configuration to a Kovanta
// bike, so the page says that in a plain sentence (on the blank view) rather than standing empty.

#include "core/controllers/BaseController.h"

namespace gantrel::basic::controllers {

class KV1ConfigurationDataController : public core::controllers::BaseController
{
public:
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::KV1ConfigurationDataController");

    // Makes the page known to the controller registry.
    static void registerPage();

    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override;
    void onLoad() override;
    void onLayOut() override {}
    bool onUnLoad() override { return true; }

    // What the page says, in the page's language.
    QString notice() const;
};

} // namespace gantrel::basic::controllers
