#include "core/helpers/popups/Confirmation.h"

#include "core/helpers/popups/PopUpHost.h"

namespace gantrel::core::helpers::popups {

void Confirmation::show(QWidget* container, const QString& header, const QString& content, const QString& rightText,
                        PopUp::Action rightAction, const QString& leftText, PopUp::Action leftAction)
{
    // Widgets are made on the UI thread only; the request carries texts and callbacks.
    QPointer<QWidget> target(container);
    PopUpHost::postToUiThread([target, header, content, rightText, rightAction = std::move(rightAction), leftText,
                               leftAction = std::move(leftAction)]() mutable {
        if (!target)
            return;
        if (PopUp* popUp = PopUp::create())
            popUp->showConfirmationView(target, header, QString(QLatin1String("")), content, rightText,
                                        std::move(rightAction), leftText, std::move(leftAction));
    });
}

} // namespace gantrel::core::helpers::popups
