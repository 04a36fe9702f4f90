#pragma once
// One decoded heart-beat of a Quorra module ("<IBBB": firmware version, hardware version,
// module type code, status byte whose bit 7 means the module runs its bootloader).
#include "quorra/DeviceStatus.h"
#include "quorra/ModuleType.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra {

class HeartBeat
{
public:
    static constexpr std::size_t PayloadSize = 7;

    // Decodes a payload of at least 7 bytes (later bytes are ignored); a shorter one raises
    // ShortDataError before anything is read.
    explicit HeartBeat(std::span<const std::uint8_t> payload);
    explicit HeartBeat(const QByteArray &payload);

    // The heart-beat, or nothing for a payload shorter than 7 bytes.
    static std::optional<HeartBeat> decode(std::span<const std::uint8_t> payload);

    std::uint64_t fwVersion() const { return m_fwVersion; }
    const QString &fwVersionString() const { return m_fwVersionString; }
    int hwVersion() const { return m_hwVersion; }
    ModuleType moduleType() const { return m_moduleType; }
    DeviceStatus deviceStatus() const { return m_deviceStatus; }
    bool bootloaderMode() const { return m_bootloaderMode; }

    // Equal when firmware and hardware version, module type, status and bootloader flag are.
    bool equals(const HeartBeat &other) const;
    friend bool operator==(const HeartBeat &a, const HeartBeat &b) { return a.equals(b); }

    QString toString() const;

private:
    std::uint64_t m_fwVersion = 0;
    QString m_fwVersionString;
    int m_hwVersion = 0;
    ModuleType m_moduleType = ModuleType::NA;
    DeviceStatus m_deviceStatus = DeviceStatus::NA;
    bool m_bootloaderMode = false;
};

} // namespace gantrel::quorra
