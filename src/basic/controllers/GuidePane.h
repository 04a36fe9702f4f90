#pragma once
// The guide beside a service page (update, calibration): the view in the page's language
// (German, otherwise English) in the page's grid, and the connection pictures the guides show.
#include "core/helpers/MessageBundle.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

class QGridLayout;
class QWidget;

namespace gantrel::core {
class ViewLoader;
}

namespace gantrel::basic::controllers {

class GuidePane
{
public:
    // Loads the guide for the bundle's language into cell (0, 0) of grid (in a holder that keeps
    // to the guide's maximum width); it replaces the guide
    // shown before (`current`), never stacks a second one. Throws std::exception when the view
    // cannot be loaded (current is then unchanged).
    static void show(core::ViewLoader& loader, const QString& englishView, const QString& germanView,
                     const core::helpers::BundlePtr& bundle, QGridLayout& grid, QPointer<QWidget>& current);

    // The picture of a USB connection point, fitted into 300 by 300 with its proportions kept;
    // a labelled placeholder where the program carries no such picture.
    static QPixmap connectionPicture(const QString& name, const QString& caption);
};

} // namespace gantrel::basic::controllers
