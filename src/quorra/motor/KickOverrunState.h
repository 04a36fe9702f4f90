#pragma once
// Whether the motor's kick-overrun enable was chosen by hand (bit 0x40 of the tool's flag word
// GantrelVar1) or never touched; NA while the flag word is unknown.
#include <QString>

namespace gantrel::quorra::motor {

enum class KickOverrunState { NA, MANUALLY_SELECTED, INTACT };

inline QString toString(KickOverrunState state)
{
    switch (state) {
    case KickOverrunState::MANUALLY_SELECTED:
        return QStringLiteral("MANUALLY_SELECTED");
    case KickOverrunState::INTACT:
        return QStringLiteral("INTACT");
    case KickOverrunState::NA:
        break;
    }
    return QStringLiteral("NA");
}

} // namespace gantrel::quorra::motor
