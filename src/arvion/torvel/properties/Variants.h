#pragma once
// The unit's variant bytes: a byte selects a component row by its number; numbers outside the
// row's range give the fallback (ARVION for the unit, NA for the others).

#include "arvion/ArvionModule.h"

#include <array>

namespace gantrel::arvion::torvel::properties {

class Variants
{
public:
    using MODULE = ArvionModule::MODULE;

    static constexpr std::array<MODULE, 3> kTorvel{MODULE::ARVION, MODULE::FERROW, MODULE::PALVIN};
    static constexpr std::array<MODULE, 4> kRemote{MODULE::REMOTEK, MODULE::REMOTETZ, MODULE::REMOTEKZ, MODULE::REMOTEMZ};
    static constexpr std::array<MODULE, 2> kBattery{MODULE::VESSA_250, MODULE::VESSA_250X};
    static constexpr std::array<MODULE, 1> kV12ConnectorBox{MODULE::V12CB};

    static MODULE torvel(int code) { return pick(kTorvel, code, MODULE::ARVION); }
    static MODULE remote(int code) { return pick(kRemote, code, MODULE::NA); }
    static MODULE battery(int code) { return pick(kBattery, code, MODULE::NA); }
    static MODULE v12ConnectorBox(int code) { return pick(kV12ConnectorBox, code, MODULE::NA); }

private:
    template <std::size_t N>
    static MODULE pick(const std::array<MODULE, N>& rows, int code, MODULE fallback)
    {
        return (code >= 1 && code <= static_cast<int>(N)) ? rows[static_cast<std::size_t>(code - 1)] : fallback;
    }
};

} // namespace gantrel::arvion::torvel::properties
