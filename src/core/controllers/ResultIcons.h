#pragma once
// The success and failure icons of the update windows, drawn with the icon font when it is
// there (otherwise the view's own look stays): green success, red failure. The font's sheet
// replaces the label's, so the colours come with it.
class QLabel;

namespace gantrel::core::controllers {

class ResultIcons
{
public:
    ResultIcons() = delete;
    static void apply(QLabel* success, QLabel* failure);
};

} // namespace gantrel::core::controllers
