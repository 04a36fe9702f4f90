/*
 * Builds a clickable tile from another page's icon and title, lets retitle() put the title into a
 * new language by finding the label again through its object name, and opens the page when the
 * left mouse button is released.
 */
#include "basic/controllers/quorra/QorQuickAccessTile.h"

#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace gantrel::basic::controllers {

QorQuickAccessTile::QorQuickAccessTile(std::shared_ptr<core::Page> page, const QString& title) : m_page(std::move(page))
{
    setMinimumHeight(95);
    setProperty("styleClass", QStringLiteral("custom-button"));
    auto* box = new QVBoxLayout(this);
    box->setSpacing(5);
    box->setContentsMargins(5, 5, 5, 5);
    box->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(this);
    // Without the icon font the label stays empty and the tile shows its title alone. The page
    // must not be null, as its icon is read unchecked.
    if (core::helpers::IconFont::isAvailable()) {
        core::helpers::IconFont::apply(icon, 40);
        icon->setText(core::helpers::IconFont::glyph(m_page->icon()));
    }
    icon->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("quickAccessTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("styleClass", QStringLiteral("subtitle bold"));
    box->addWidget(icon);
    box->addWidget(label);
}

void QorQuickAccessTile::retitle(const core::helpers::BundlePtr& bundle)
{
    // The page's title is both the lookup key and the fallback, so a title without a translation
    // appears unchanged.
    if (auto* label = findChild<QLabel*>(QStringLiteral("quickAccessTitle")))
        label->setText(core::helpers::Utilities::getLocalizedString(bundle, m_page->title(), m_page->title()));
}

void QorQuickAccessTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (auto main = core::ServiceGantrelApp::getMainController())
            main->loadPage(m_page);
}

} // namespace gantrel::basic::controllers
