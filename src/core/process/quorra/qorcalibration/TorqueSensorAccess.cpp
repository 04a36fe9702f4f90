/*
 * Adapts a torque-sensor module to the calibrator's interface. Table access goes through a
 * TSParametersMS set built item by item and handed over in one call, while live data arrives
 * through subscriptions keyed by an owner pointer. Only the connection and type queries accept a
 * null sensor; the other methods dereference it, so a caller needs a true isAppConnected() first.
 */
#include "core/process/quorra/qorcalibration/TorqueSensorAccess.h"

#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"

namespace gantrel::core::helpers::qor_ms_ts_calibration {

using quorra::torquesensor::TorqueSensor;
using quorra::torquesensor::TSParametersMS;
using quorra::torquesensor::TSProperty;

TorqueSensorAccess::TorqueSensorAccess(std::shared_ptr<TorqueSensor> sensor) : m_sensor(std::move(sensor)) {}

bool TorqueSensorAccess::isAppConnected() const
{
    return m_sensor && m_sensor->getState() == quorra::ModuleState::APP_CONNECTED;
}

std::optional<quorra::ModuleType> TorqueSensorAccess::moduleType() const
{
    // The result is also empty when the module itself reports no type.
    return m_sensor ? m_sensor->getType() : std::nullopt;
}

std::optional<DTCLog> TorqueSensorAccess::readDtc()
{
    // All table entries, the inhibit flag and the counter are requested in one set, so a single
    // read fills the whole log.
    auto reader = TSParametersMS::toRead();
    for (int i = 0; i < static_cast<int>(DTCLog::LutSize); ++i)
        reader.dtcLutValue(i);
    reader.dtcInhibit().dtcCounter();
    TSParametersMS set(reader);
    if (!m_sensor->readParameters(set))
        return std::nullopt;
    DTCLog log;
    const auto inhibit = set.getDtcInhibit();
    const auto counter = set.getDtcCounter();
    if (!inhibit || !counter)
        return std::nullopt;
    log.dtcInhibit = *inhibit;
    log.dtcCounter = *counter;
    for (int i = 0; i < static_cast<int>(DTCLog::LutSize); ++i) {
        const auto v = set.getDtcLutValue(i);
        // One missing entry discards the whole log, so a caller can't take a slot that was not
        // received for a real compensation value.
        if (!v)
            return std::nullopt;
        log.dtcLutValues[static_cast<std::size_t>(i)] = static_cast<double>(*v);
    }
    return log;
}

void TorqueSensorAccess::writeDtc(const std::array<float, DTCLog::LutSize>& values)
{
    auto writer = TSParametersMS::toWrite();
    for (int i = 0; i < static_cast<int>(DTCLog::LutSize); ++i)
        writer.dtcLutValue(i, values[static_cast<std::size_t>(i)]);
    // The inhibit flag travels in the same set as the new table, not in a write of its own.
    writer.dtcInhibit(true);
    // The outcome is judged by the read-back that follows, not by this answer.
    (void)m_sensor->writeParameters(TSParametersMS(writer));
}

void TorqueSensorAccess::subscribeHeartBeat(const void* owner, std::function<void()> consumer)
{
    // The lambda owns the consumer, and the heart-beat's content is dropped because only its
    // arrival counts. The consumer must not be empty, since calling an empty std::function throws.
    m_sensor->registerSubscriber<quorra::HeartBeat>(owner, TSProperty::HEART_BEAT(),
                                                    [c = std::move(consumer)](const quorra::HeartBeat&) { c(); });
}

void TorqueSensorAccess::subscribeStatus(const void* owner, std::function<void(double)> consumer)
{
    m_sensor->registerSubscriber<quorra::torquesensor::TSStatus>(
        owner, TSProperty::STATUS(),
        [c = std::move(consumer)](const quorra::torquesensor::TSStatus& s) { c(s.getTemperature()); });
}

void TorqueSensorAccess::subscribeRsn(const void* owner, std::function<void(const quorra::torquesensor::RSN&)> consumer)
{
    m_sensor->registerSubscriber<quorra::torquesensor::RSN>(owner, TSProperty::RSN(), std::move(consumer));
}

// Ends the sampling of one window; the owner's heart-beat subscription stays active. The owner
// must be the pointer used when subscribing.
void TorqueSensorAccess::removeSampleSubscribers(const void* owner)
{
    m_sensor->removeSubscribers(owner, {&TSProperty::STATUS(), &TSProperty::RSN()});
}

// Also removes the status subscription, but not RSN, so an owner that sampled needs
// removeSampleSubscribers() as well. Connectivity and torque/cadence are cleared here although
// this class does not subscribe to them.
void TorqueSensorAccess::removeMonitorSubscribers(const void* owner)
{
    m_sensor->removeSubscribers(owner, {&TSProperty::HEART_BEAT(), &TSProperty::CONNECTIVITY(), &TSProperty::STATUS(),
                                        &TSProperty::TORQUE_CADENCE()});
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
