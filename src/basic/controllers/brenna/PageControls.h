#pragma once
// A page's controls by object name and its texts by bundle key, for the parts of a page that
// work on its view (charts, panes).
#include "core/controllers/BaseController.h"
#include "core/helpers/Utilities.h"

#include <QLatin1String>
#include <QString>
#include <QWidget>

namespace gantrel::basic::controllers {

class PageControls
{
public:
    explicit PageControls(const core::controllers::BaseController& page) : m_page(page) {}

    // The control of that object name in the page's view; none before the view is bound.
    template <class T>
    T* control(const char* name) const
    {
        QWidget* root = m_page.viewRoot();
        return root ? root->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // The page's bundle text of the key, else the fallback.
    QString text(const char* key, const char* fallback) const
    {
        return core::helpers::Utilities::getLocalizedString(m_page.getBundle(), QString::fromLatin1(key),
                                                            QString::fromUtf8(fallback));
    }

private:
    const core::controllers::BaseController& m_page;
};

} // namespace gantrel::basic::controllers
