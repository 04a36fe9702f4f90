#include "quorra/EventSeverityMapper.h"

#include <array>
#include <span>

namespace gantrel::quorra {

namespace {

constexpr EventSeverity I = EventSeverity::INFO;
constexpr EventSeverity W = EventSeverity::WARNING;
constexpr EventSeverity E = EventSeverity::ERROR;
constexpr EventSeverity C = EventSeverity::CRITICAL;
constexpr EventSeverity N = EventSeverity::NA;

// Index = event number.
constexpr std::array<EventSeverity, 34> kMotor{
    I, W, W, E, E, E, W, W, N, N, N, // 0-10
    I, E, E, E, N, N, N, I, E, E,    // 11-20
    W, E, W, I, I, W, W, W, E, I,    // 21-30
    W, W, I,                         // 31-33
};

constexpr std::array<EventSeverity, 25> kBattery{
    I,                               // 0
    E, E, E, E, E, E, E, E, E, E, E, // 1-11
    W, W, W,                         // 12-14
    E, E, E,                         // 15-17
    W,                               // 18
    E, E, E, E, E,                   // 19-23
    I,                               // 24
};

constexpr std::array<EventSeverity, 15> kTorqueSensor{
    I, C, C, C, C, W, W, E, E, E, E, I, I, I, E,
};

constexpr std::array<EventSeverity, 54> kDisplay = [] {
    std::array<EventSeverity, 54> t{};
    t.fill(N);
    t[0] = I;
    t[1] = W;
    t[3] = E;
    t[6] = W;
    t[8] = E;
    t[9] = W;
    t[33] = E;
    t[34] = W;
    t[35] = I;
    t[49] = E;
    t[50] = E;
    t[51] = W;
    t[52] = E;
    t[53] = E;
    return t;
}();

EventSeverity lookUp(std::span<const EventSeverity> table, std::int32_t number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= table.size())
        return N;
    return table[static_cast<std::size_t>(number)];
}

} // namespace

EventSeverity EventSeverityMapper::map(DeviceRole role, std::int32_t number)
{
    switch (role) {
    case DeviceRole::NA:
        return N;
    case DeviceRole::MOTOR:
        return lookUp(kMotor, number);
    case DeviceRole::BATTERY:
    case DeviceRole::RANGE_EXTENDER:
        return lookUp(kBattery, number);
    case DeviceRole::TS:
        return lookUp(kTorqueSensor, number);
    case DeviceRole::DISPLAY:
        return lookUp(kDisplay, number);
    case DeviceRole::FRONT_EXTENDER:
    case DeviceRole::REAR_EXTENDER:
    case DeviceRole::IOT:
    case DeviceRole::MECHANICAL_LOCK:
    case DeviceRole::GEAR_SENSOR:
    case DeviceRole::CAN_EXPANDER:
        break;
    }
    return number == 0 ? I : N;
}

} // namespace gantrel::quorra
