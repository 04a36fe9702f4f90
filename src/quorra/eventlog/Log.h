#pragma once
// One decoded 32-byte record of the Quorra event log; immutable once built, readable from any
// thread.
//
// Layout (little-endian): 0-3 event code, 4-7 seconds since 1970, 8 active flag (bit 0), check
// value (bits 1-4, layouts V2 on) and milliseconds bits 0-1 (bits 6-7), 9 milliseconds bits
// 2-9, 10-13 HMI firmware version (selects the layout), 14-17 firmware version of the
// reporting module, 18 its hardware version, 19 its status (bits 0-6) and bootloader flag
// (bit 7), 20-31 six two-byte signal slots owned by the event's signals in list order.
//
// Decoding reads nothing past the given bytes and does not allocate; the version texts and the
// telemetry maps are built when asked for.
#include "quorra/DeviceStatus.h"
#include "quorra/Event.h"
#include "quorra/eventlog/LogVersion.h"
#include "quorra/eventlog/Signal.h"
#include "utility/OrderedMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace gantrel::quorra::eventlog {

class Log
{
public:
    static constexpr std::size_t RecordSize = 32;
    static constexpr std::size_t MinimumSize = 20;
    static constexpr std::size_t MaxSlots = 6;

    // Decodes a record (normally exactly 32 bytes). Throws LogFormatError "CRC check failed for
    // log bytes" when a V2 record's check value does not match, or for fewer than 20 bytes, and
    // the event's NumberFormatError when its code cannot be read.
    explicit Log(std::span<const std::uint8_t> bytes);
    // A record that holds only its event (everything else zero), for callers that filter or
    // report events they already have.
    explicit Log(Event event);

    const Event &getEvent() const { return m_event; }
    std::int64_t getDate() const { return m_date; }
    bool isActive() const { return m_active; }
    std::int64_t getHmiVersion() const { return m_hmiVersion; }
    QString getHmiVersionString() const;
    std::int64_t getDeviceFwVersion() const { return m_deviceFwVersion; }
    QString getDeviceFwVersionString() const;
    std::int32_t getDeviceHwVersion() const { return m_deviceHwVersion; }
    DeviceStatus getDeviceStatus() const { return m_deviceStatus; }
    bool isDeviceInBootloaderMode() const { return m_deviceInBootloaderMode; }
    LogVersion getLogVersion() const { return m_logVersion; }

    // Signal name -> decoded value (getTelemetry) or display text (getTelemetryFormatted), in
    // slot order; a new map on every call.
    ::gantrel::utility::OrderedMap<QString, SignalValue> getTelemetry() const;
    ::gantrel::utility::OrderedMap<QString, QString> getTelemetryFormatted() const;

    // The slots read, in order: the signal and a copy of its two bytes.
    struct Slot
    {
        const Signal *signal = nullptr;
        std::array<std::uint8_t, 2> bytes{};
    };
    std::span<const Slot> telemetrySlots() const { return {m_slots.data(), m_slotCount}; }

    // Whether a V2 record's check value matches (bits 1-4 of byte 8 against the CRC-4/G-704 of
    // the record with those bits cleared).
    static bool checkValueMatches(std::span<const std::uint8_t> bytes);

private:
    Event m_event;
    std::int64_t m_date = 0;
    bool m_active = false;
    std::int64_t m_hmiVersion = 0;
    std::int64_t m_deviceFwVersion = 0;
    std::int32_t m_deviceHwVersion = 0;
    DeviceStatus m_deviceStatus = DeviceStatus::NA;
    bool m_deviceInBootloaderMode = false;
    LogVersion m_logVersion = LogVersion::V1;
    std::array<Slot, MaxSlots> m_slots{};
    std::size_t m_slotCount = 0;
};

} // namespace gantrel::quorra::eventlog
