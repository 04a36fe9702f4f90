#pragma once
// The zero-offset calibrator's view of a Quorra torque-sensor module: the compensation table
// through the command channel's parameter set, heart-beats, RSN samples and status frames
// through the module's properties.
#include "core/process/quorra/qorcalibration/ZeroOffsetSensor.h"

#include <memory>

namespace gantrel::quorra::torquesensor {
class TorqueSensor;
}

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class TorqueSensorAccess : public ZeroOffsetSensor
{
public:
    explicit TorqueSensorAccess(std::shared_ptr<quorra::torquesensor::TorqueSensor> sensor);

    bool isAppConnected() const override;
    std::optional<quorra::ModuleType> moduleType() const override;
    std::optional<DTCLog> readDtc() override;
    void writeDtc(const std::array<float, DTCLog::LutSize>& values) override;
    void subscribeHeartBeat(const void* owner, std::function<void()> consumer) override;
    void subscribeStatus(const void* owner, std::function<void(double temperature)> consumer) override;
    void subscribeRsn(const void* owner, std::function<void(const quorra::torquesensor::RSN&)> consumer) override;
    void removeSampleSubscribers(const void* owner) override;
    void removeMonitorSubscribers(const void* owner) override;

private:
    std::shared_ptr<quorra::torquesensor::TorqueSensor> m_sensor;
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
