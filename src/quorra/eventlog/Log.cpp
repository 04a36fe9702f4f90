/*
 * Decodes one binary log record and renders its telemetry. eventOf() validates the record while
 * m_event is being initialised, so one that is too short or fails its check throws before the
 * constructor body runs. The body derives the log version from the HMI version; version and event
 * then select the signal list that gives meaning to the two-byte slots from byte 20 on. The
 * telemetry getters decode the stored slot bytes on each call.
 */
#include "quorra/eventlog/Log.h"

#include "quorra/FirmwareType.h"
#include "quorra/VersionUtil.h"
#include "quorra/eventlog/LogFormatError.h"
#include "utility/CRC.h"

#include <utility>

namespace gantrel::quorra::eventlog {

namespace {

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
           | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Checks length and check value, then reads the event: the order in which a record fails.
Event eventOf(std::span<const std::uint8_t> b)
{
    // u32() does no bounds checks, so the length test has to come first.
    if (b.size() < Log::MinimumSize)
        throw LogFormatError("Log record too short: " + std::to_string(b.size()) + " bytes");
    const LogVersion version = LogVersions::getLogVersion(u32(b, 10));
    // The version decides whether a check value exists, so bytes 10 to 13 are used before the
    // record is verified.
    if (LogVersions::hasCheckValue(version) && !Log::checkValueMatches(b))
        throw LogFormatError("CRC check failed for log bytes");
    return Event(u32(b, 0));
}

} // namespace

bool Log::checkValueMatches(std::span<const std::uint8_t> b)
{
    if (b.size() < 9)
        return false;
    const std::uint8_t expected = (b[8] >> 1) & 0x0F;
    // CRC-4/G-704 over the record with bits 1-4 of byte 8 cleared, without copying it.
    const auto &table = utility::CRC::crc4ItuTableByte;
    std::uint8_t c = table[b[0]];
    for (std::size_t i = 1; i < b.size(); ++i) {
        // Byte 8 also holds the check value, so those four bits count as zero: 0x1B carries check
        // value 13 and enters the CRC as 0x01.
        const std::uint8_t x = i == 8 ? static_cast<std::uint8_t>(b[i] & 0xE1) : b[i];
        c = table[static_cast<std::uint8_t>(x ^ c)];
    }
    return c == expected;
}

Log::Log(std::span<const std::uint8_t> b) : m_event(eventOf(b))
{
    m_hmiVersion = u32(b, 10);
    m_logVersion = LogVersions::getLogVersion(m_hmiVersion);
    // Ten bits: byte 9 above the top two bits of byte 8. With b[9] = 0x7D and b[8] = 0x00, 0x7D00
    // >> 6 gives 500.
    const std::int64_t millis = ((b[9] << 8) | b[8]) >> 6;
    m_date = static_cast<std::int64_t>(u32(b, 4)) * 1000 + millis;
    m_active = (b[8] & 0x01) != 0;
    m_deviceFwVersion = u32(b, 14);
    m_deviceHwVersion = b[18];
    m_deviceStatus = deviceStatusOfValue(b[19] & 0x7F);
    m_deviceInBootloaderMode = (b[19] & 0x80) != 0;

    const std::span<const Signal *const> list = LogVersions::getSignalsForEvent(m_logVersion, m_event);
    if (list.empty() || b.size() < 22)
        return;
    for (std::size_t n = 0; n < list.size() && n < MaxSlots; ++n) {
        const std::size_t o = 20 + 2 * n;
        // A slot needs both bytes: a 23-byte record fills the slot at 20 and drops the lone byte
        // 22.
        if (o + 1 >= b.size())
            break;
        m_slots[n] = Slot{list[n], {b[o], b[o + 1]}};
        m_slotCount = n + 1;
    }
}

Log::Log(Event event) : m_event(std::move(event)) {}

QString Log::getHmiVersionString() const
{
    return VersionUtil::parseVersion(DeviceRole::DISPLAY, static_cast<std::uint64_t>(m_hmiVersion));
}

QString Log::getDeviceFwVersionString() const
{
    const auto packed = static_cast<std::uint64_t>(m_deviceFwVersion);
    // With the module type NA, the role has to select the version format instead.
    if (m_event.getDeviceType() == ModuleType::NA)
        return VersionUtil::parseVersion(m_event.getDeviceRole(), packed);
    return VersionUtil::parseVersion(m_event.getDeviceType(), FirmwareType::APP, packed);
}

::gantrel::utility::OrderedMap<QString, SignalValue> Log::getTelemetry() const
{
    ::gantrel::utility::OrderedMap<QString, SignalValue> out;
    for (const Slot &slot : telemetrySlots())
        out.put(slot.signal->getName(), slot.signal->parseValue(slot.bytes));
    return out;
}

::gantrel::utility::OrderedMap<QString, QString> Log::getTelemetryFormatted() const
{
    ::gantrel::utility::OrderedMap<QString, QString> out;
    for (const Slot &slot : telemetrySlots())
        out.put(slot.signal->getName(), slot.signal->format(slot.bytes));
    return out;
}

} // namespace gantrel::quorra::eventlog
