/*
 * Serves the whole-number signals from a fixed table in Id order, the order of() relies on when it
 * indexes. The mask of a row decides how parse() reads the slot and also which limits minValue()
 * and maxValue() report.
 */
#include "quorra/eventlog/IntegerSignal.h"

#include <array>

namespace gantrel::quorra::eventlog {

namespace {

using Id = IntegerSignal::Id;
using M = SignalMask;

constinit const std::array<IntegerSignal, IntegerSignal::Count> kTable{{
    {Id::MotorMcuTemp, "MotorMcuTemp", Unit::CELSIUS, M::h, false},
    {Id::MotorSpeed, "MotorSpeed", Unit::RPM, M::h, false},
    {Id::BattSoC, "BattSoC", Unit::PERCENT, M::B, false},
    {Id::DispMCUTemp, "DispMCUTemp", Unit::CELSIUS, M::h, false},
    {Id::DispCANStatus, "DispCANStatus", Unit::NONE, M::B, true},
    {Id::DispCANControl, "DispCANControl", Unit::NONE, M::B, true},
    {Id::BLEConnectionCount, "BLEConnectionCount", Unit::NONE, M::B, false},
    {Id::USBConn, "USBConn", Unit::NONE, M::B, false},
}};

} // namespace

std::span<const IntegerSignal> IntegerSignal::values()
{
    return kTable;
}

const IntegerSignal &IntegerSignal::of(Id id)
{
    return kTable[static_cast<std::size_t>(id)];
}

QString IntegerSignal::format(std::span<const std::uint8_t> bytes) const
{
    if (bytes.empty())
        return QStringLiteral("NA");
    const std::int32_t value = parse(bytes);
    // Raw 10 prints as 0x0A, without a unit. Both hex rows use the one-byte mask, so the cast to
    // unsigned never meets a negative value.
    if (m_hex)
        return QString::asprintf("0x%02X", static_cast<unsigned>(value));
    return QString::number(value) + symbol(m_unit);
}

std::int32_t IntegerSignal::minValue() const
{
    return m_mask == SignalMask::h ? -32768 : 0;
}

std::int32_t IntegerSignal::maxValue() const
{
    switch (m_mask) {
    case SignalMask::B:
        return 255;
    case SignalMask::H:
        return 65535;
    // Signed fields take the shared return below.
    case SignalMask::h:
        break;
    }
    return 32767;
}

} // namespace gantrel::quorra::eventlog
