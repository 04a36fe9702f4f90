#pragma once
// The success and failure icons of the update windows, drawn with the icon font when it is
// there (otherwise the view's own look stays). The font's sheet replaces the label's, so the
// green and red come with it where a window shows them coloured.
class QLabel;

namespace gantrel::core::controllers {

class ResultIcons
{
public:
    enum class Colour { FONT_DEFAULT, GREEN_AND_RED };

    ResultIcons() = delete;
    static void apply(QLabel* success, QLabel* failure, Colour colour);
};

} // namespace gantrel::core::controllers
