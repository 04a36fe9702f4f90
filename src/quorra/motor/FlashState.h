#pragma once
// The state of a motor's flash data as the tool records it in the low four bits of the motor
// parameter GantrelVar2 (written by the motor flash fix, read by the product-information page).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal and the code.
enum class FlashState : std::int32_t {
    NA,
    INTACT,
    INTACT_CORRECTED_OEM_WRONG_DATA,
    INTACT_DISABLED,
    ERASED,
    ERASED_DISABLED,
    ERASED_LEGALIZED,
    ERASED_FULLY_RECOVERED,
    ERASED_MES_DATA_RECOVERED,
    ERASED_OEM_DATA_RECOVERED,
    ERASED_LEGALIZED_NOT_RECOVERED,
};

class FlashStates
{
public:
    FlashStates() = delete;

    static constexpr utility::CodedEnumTable<FlashState, 11> Table{
        {{
            {FlashState::NA, 0, "NA"},
            {FlashState::INTACT, 1, "INTACT"},
            {FlashState::INTACT_CORRECTED_OEM_WRONG_DATA, 2, "INTACT_CORRECTED_OEM_WRONG_DATA"},
            {FlashState::INTACT_DISABLED, 3, "INTACT_DISABLED"},
            {FlashState::ERASED, 4, "ERASED"},
            {FlashState::ERASED_DISABLED, 5, "ERASED_DISABLED"},
            {FlashState::ERASED_LEGALIZED, 6, "ERASED_LEGALIZED"},
            {FlashState::ERASED_FULLY_RECOVERED, 7, "ERASED_FULLY_RECOVERED"},
            {FlashState::ERASED_MES_DATA_RECOVERED, 8, "ERASED_MES_DATA_RECOVERED"},
            {FlashState::ERASED_OEM_DATA_RECOVERED, 9, "ERASED_OEM_DATA_RECOVERED"},
            {FlashState::ERASED_LEGALIZED_NOT_RECOVERED, 10, "ERASED_LEGALIZED_NOT_RECOVERED"},
        }},
        FlashState::NA};

    // The state kept in a GantrelVar2 word: its low four bits; codes 11 to 15 read as NA.
    static constexpr FlashState ofWord(std::int64_t word) { return Table.byCode(word & 0x0F); }
};

constexpr std::int32_t code(FlashState value)
{
    return FlashStates::Table.row(value).code;
}
inline QString toString(FlashState value)
{
    return FlashStates::Table.text(value);
}

} // namespace gantrel::quorra::motor
