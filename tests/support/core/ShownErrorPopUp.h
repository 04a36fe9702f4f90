#pragma once
// The error pop-up a window shows over one of its containers, found as a person sees it: inside
// a visible in-window dialog of that container.
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/ui/MaterialDialog.h"

#include <QWidget>

namespace gantrel::test {

// The pop-up shown over `container`, or null while none is.
inline core::helpers::popups::ErrorPopUp* shownErrorPopUp(const QWidget* container)
{
    for (auto* dialog : container->findChildren<core::helpers::ui::MaterialDialog*>())
        if (auto* popUp = dialog->findChild<core::helpers::popups::ErrorPopUp*>(); popUp && dialog->isVisible())
            return popUp;
    return nullptr;
}

} // namespace gantrel::test
