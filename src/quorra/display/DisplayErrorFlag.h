#pragma once
// The display's 64 error flags: the error word of its error-flags frame (flag id n is bit
// (n - 1) mod 8 of payload byte (n - 1) div 8), each with its own severity and the six-digit
// global code ("6", module-type code, "5", id) under which pages show a set flag. The 47
// NotUsed rows are fillers of severity NA; their numbers are not ids.
#include "quorra/EventFlag.h"
#include "quorra/ModuleType.h"
#include "utility/OrderedMap.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::quorra::display {

// Declaration order is the id order: the flag with id n sits at position n - 1.
enum class DisplayErrorFlag : std::uint8_t {
    DispErrHwAls,
    DispErrHwLed,
    DispErrHwMcp,
    DispErrHwCan,
    DispErrHwFlash,
    DispErrHwUsb,
    DispErrHwRam,
    DispErrHwRingIncomptible,
    DispErrHwCtrlComm,
    NotUsed01,
    NotUsed02,
    NotUsed03,
    NotUsed04,
    NotUsed05,
    NotUsed06,
    NotUsed07,
    NotUsed08,
    NotUsed09,
    NotUsed10,
    NotUsed11,
    NotUsed12,
    NotUsed13,
    NotUsed14,
    NotUsed15,
    NotUsed16,
    NotUsed17,
    NotUsed18,
    NotUsed19,
    NotUsed20,
    NotUsed21,
    NotUsed22,
    NotUsed23,
    DispErrSwNvStorage,
    DispErrSwConfig,
    DispErrSwWdgRst,
    NotUsed25,
    NotUsed26,
    NotUsed27,
    NotUsed28,
    NotUsed29,
    NotUsed30,
    NotUsed31,
    NotUsed32,
    NotUsed33,
    NotUsed34,
    NotUsed35,
    NotUsed36,
    NotUsed37,
    DispErrDuNotDetected,
    DispErrBattNotDetected,
    DispErrBattSoCMissing,
    DispErrCANPassive,
    DispErrCANBusOff,
    NotUsed41,
    NotUsed42,
    NotUsed43,
    NotUsed44,
    NotUsed45,
    NotUsed46,
    NotUsed47,
    NotUsed48,
    NotUsed49,
    NotUsed50,
    NotUsed51
};

// One row of the flag table.
class DisplayErrorFlagRow final : public EventFlag
{
public:
    constexpr DisplayErrorFlagRow(DisplayErrorFlag value, std::string_view name, EventSeverity severity, std::int32_t id)
        : m_value(value), m_name(name), m_severity(severity), m_id(id)
    {
    }
    constexpr ~DisplayErrorFlagRow() override = default;

    constexpr DisplayErrorFlag value() const { return m_value; }
    std::string_view name() const override { return m_name; }
    EventSeverity getSeverity() const override { return m_severity; }
    std::int32_t getBit() const override { return m_id; }
    constexpr std::int32_t getId() const { return m_id; }

private:
    DisplayErrorFlag m_value;
    std::string_view m_name;
    EventSeverity m_severity;
    std::int32_t m_id;
};

// Set flags by global code, in ascending id order.
using DisplayErrorMap = ::gantrel::utility::OrderedMap<QString, DisplayErrorFlag>;

class DisplayErrorFlagTable
{
public:
    DisplayErrorFlagTable() = delete;

    static constexpr std::size_t Count = 64;

    static std::span<const DisplayErrorFlagRow> table();
    static const DisplayErrorFlagRow &row(DisplayErrorFlag flag);

    static std::int32_t getId(DisplayErrorFlag flag) { return row(flag).getId(); }
    static EventSeverity getSeverity(DisplayErrorFlag flag) { return row(flag).getSeverity(); }
    // The flag with that id; nothing outside 1 to 64.
    static std::optional<DisplayErrorFlag> of(std::int32_t id);

    // "6", the module type's code as two digits ("99" when absent or NA), "5", the id as two
    // digits: DispErrCANBusOff of a GLIMRA_HUB is "604553".
    static QString getGlobalCode(DisplayErrorFlag flag, std::optional<ModuleType> moduleType);

    // The set flags of a little-endian bit sequence (bit i is bit i mod 8 of byte i div 8);
    // bits from index 64 on are ignored, filler rows are kept. Never fails.
    static DisplayErrorMap parse(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType);
};

inline QString toString(DisplayErrorFlag flag)
{
    const std::string_view n = DisplayErrorFlagTable::row(flag).name();
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// "{604501=DispErrHwAls, 604553=DispErrCANBusOff}"; "{}" when empty.
QString toString(const DisplayErrorMap &flags);

} // namespace gantrel::quorra::display
