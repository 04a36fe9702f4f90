#include "basic/controllers/kovanta/KV1ConfigurationDataController.h"

#include "core/ControllerRegistry.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"

#include <QLabel>

namespace gantrel::basic::controllers {

void KV1ConfigurationDataController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(
        CLASS_NAME, [] { return std::make_shared<KV1ConfigurationDataController>(); });
}

QString KV1ConfigurationDataController::getViewResourcePath() const
{
    return core::ViewLoader::VIEW_PREFIX + QStringLiteral("Blank");
}

QString KV1ConfigurationDataController::notice() const
{
    return core::helpers::Utilities::getLocalizedString(
        getBundle(), QStringLiteral("kv1_config.not_offered"),
        QStringLiteral("This version of the tool does not configure Kovanta bikes. Their settings stay as the bike "
                       "holds them."));
}

void KV1ConfigurationDataController::onLoad()
{
    // The blank view's big "NA" becomes the sentence that says why the page offers nothing.
    auto* label = m_viewRoot ? m_viewRoot->findChild<QLabel*>(QStringLiteral("naLabel")) : nullptr;
    if (!label)
        return;
    // A sentence, not the blank page's big mark: its own size over the style sheet's.
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: normal; color: #5F6B73;"));
    label->setWordWrap(true);
    label->setText(notice());
}

} // namespace gantrel::basic::controllers
