#pragma once
// A quick-access tile of the Quorra overview page: another page's icon and title; a click shows it.
#include "core/helpers/MessageBundle.h"

#include <QString>
#include <QWidget>

#include <memory>

class QMouseEvent;

namespace gantrel::core {
class Page;
}

namespace gantrel::basic::controllers {

class QorQuickAccessTile : public QWidget
{
public:
    QorQuickAccessTile(std::shared_ptr<core::Page> page, const QString& title);

    // The page's title in the bundle's language.
    void retitle(const core::helpers::BundlePtr& bundle);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<core::Page> m_page;
};

} // namespace gantrel::basic::controllers
