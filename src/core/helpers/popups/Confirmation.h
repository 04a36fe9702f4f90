#pragma once
// One-call confirmation (or one-button notice) in a container; callable from any thread.

#include "core/helpers/popups/PopUp.h"

namespace gantrel::core::helpers::popups {

class Confirmation
{
public:
    // The confirming choice goes on the right; a notice passes no left text and no left action.
    static void show(QWidget* container, const QString& header, const QString& content, const QString& rightText,
                     PopUp::Action rightAction, const QString& leftText = QString(), PopUp::Action leftAction = nullptr);
};

} // namespace gantrel::core::helpers::popups
