#pragma once
// The maker's colour set for the underline of validated text fields.

#include <QColor>

namespace gantrel::core::helpers {

class VelkoColors
{
public:
    static inline const QColor ERROR_COLOR{172, 47, 30};
    static inline const QColor FOCUS_COLOR{200, 210, 230};
    static inline const QColor UNFOCUS_COLOR{174, 174, 174};
};

} // namespace gantrel::core::helpers
