/*
 * Holds the constant table of on/off signals, which values() exposes whole and of() indexes by the
 * enumerator's number, so the rows must stay in Id order.
 */
#include "quorra/eventlog/BooleanSignal.h"

#include <array>

namespace gantrel::quorra::eventlog {

namespace {

constinit const std::array<BooleanSignal, BooleanSignal::Count> kTable{{
    {BooleanSignal::Id::MotorSwitch5V, "MotorSwitch5V"},
    {BooleanSignal::Id::DispStatus, "DispStatus"},
    {BooleanSignal::Id::VBusPowerState, "VBusPowerState"},
}};

} // namespace

std::span<const BooleanSignal> BooleanSignal::values()
{
    return kTable;
}

const BooleanSignal &BooleanSignal::of(Id id)
{
    return kTable[static_cast<std::size_t>(id)];
}

} // namespace gantrel::quorra::eventlog
