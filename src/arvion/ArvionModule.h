#pragma once
// First-generation unit vocabulary: the component-variant table and the unit's operating states.

#include <QString>

#include <array>
#include <string_view>

namespace gantrel::arvion {

class ArvionModule
{
public:
    // Rows of the component-variant table, in ordinal order.
    enum class MODULE {
        NA,
        ARVION,
        FERROW,
        PALVIN,
        BB_BRENNA,
        BB_BRENNA_G2,
        VESSA_250,
        VESSA_250X,
        REMOTEK,
        REMOTETZ,
        REMOTEKZ,
        REMOTEMZ,
        V12CB,
        CONTROLBOARD,
        POWERBOARD,
    };

    // The unit's operating state, held by its live-data record.
    enum class InternalState {
        NA,
        START,
        CALIBRATION,
        USER_CALIBRATION,
        OPERATIONAL,
        CRITICAL_ERROR,
        NEEDLE_TEST,
        HEALTH_TEST,
        DEVICE_UPDATE,
    };

    // Constant names, in ordinal order; the name doubles as a text key.
    static constexpr std::array<std::string_view, 15> kModuleNames{
        "NA", "ARVION", "FERROW", "PALVIN", "BB_BRENNA", "BB_BRENNA_G2", "VESSA_250", "VESSA_250X",
        "REMOTEK", "REMOTETZ", "REMOTEKZ", "REMOTEMZ", "V12CB", "CONTROLBOARD", "POWERBOARD"};
    static constexpr std::array<std::string_view, 9> kStateNames{
        "NA", "START", "CALIBRATION", "USER_CALIBRATION", "OPERATIONAL", "CRITICAL_ERROR",
        "NEEDLE_TEST", "HEALTH_TEST", "DEVICE_UPDATE"};

    static QString name(MODULE module);
    static QString name(InternalState state);
};

} // namespace gantrel::arvion
