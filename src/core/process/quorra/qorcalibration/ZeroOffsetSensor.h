#pragma once
// What the zero-offset calibrator needs of a torque sensor: its connection state and type, one
// read of the compensation table, one write of a new table, and subscriptions to its
// heart-beats, RSN samples and status temperatures. TorqueSensorAccess adapts the Quorra
// torque-sensor module; the subscribers are called on bus threads.
#include "core/process/quorra/qorcalibration/DTCLog.h"
#include "quorra/ModuleType.h"
#include "quorra/torquesensor/RSN.h"

#include <array>
#include <functional>
#include <optional>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class ZeroOffsetSensor
{
public:
    virtual ~ZeroOffsetSensor() = default;

    virtual bool isAppConnected() const = 0;
    virtual std::optional<quorra::ModuleType> moduleType() const = 0;
    // One read of DTC_LUT_VALUE_0..21, DTC_INHIBIT and DTC_COUNTER; nothing unless every item
    // was received.
    virtual std::optional<DTCLog> readDtc() = 0;
    // Writes DTC_LUT_VALUE_0..21 and DTC_INHIBIT = true, then stores the settings.
    virtual void writeDtc(const std::array<float, DTCLog::LutSize>& values) = 0;

    virtual void subscribeHeartBeat(const void* owner, std::function<void()> consumer) = 0;
    virtual void subscribeStatus(const void* owner, std::function<void(double temperature)> consumer) = 0;
    virtual void subscribeRsn(const void* owner, std::function<void(const quorra::torquesensor::RSN&)> consumer) = 0;
    virtual void removeSampleSubscribers(const void* owner) = 0;
    // Heart-beat, module state, status and torque/cadence subscriptions of the owner.
    virtual void removeMonitorSubscribers(const void* owner) = 0;
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
