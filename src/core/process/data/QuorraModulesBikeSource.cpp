#include "core/process/data/QuorraModulesBikeSource.h"

#include "quorra/QuorraModule.h"

namespace gantrel::core::data {

QuorraModulesBikeSource::QuorraModulesBikeSource(Modules modules, Reads reads)
    : m_modules(std::move(modules)), m_reads(std::move(reads))
{
}

QorBikeReport::ModuleData QuorraModulesBikeSource::moduleData(Module module)
{
    const quorra::QuorraModule* m = nullptr;
    switch (module) {
    case Module::MOTOR: m = m_modules.motor.get(); break;
    case Module::TORQUE_SENSOR: m = m_modules.torqueSensor.get(); break;
    case Module::DISPLAY: m = m_modules.display.get(); break;
    case Module::BATTERY: m = m_modules.battery.get(); break;
    case Module::IOT: m = m_modules.iot.get(); break;
    case Module::GEAR_SENSOR: m = m_modules.gearSensor.get(); break;
    case Module::RANGE_EXTENDER: m = m_modules.rangeExtender.get(); break;
    }
    if (!m)
        return {};
    QorBikeReport::ModuleData data = QorBikeReport::ModuleData::fromModule(*m);
    if (module == Module::DISPLAY) {
        const std::optional<std::int64_t> bl =
            m_reads.displayBootloaderVersion ? m_reads.displayBootloaderVersion() : std::nullopt;
        data.blFWVersion = bl ? std::optional<QString>(QString::number(*bl)) : std::nullopt;
    }
    return data;
}

std::optional<QorBikeReport::FlashCopy> QuorraModulesBikeSource::flashCopyMotor()
{
    return m_reads.flashCopyMotor ? m_reads.flashCopyMotor() : std::nullopt;
}

std::optional<QorBikeReport::FlashCopy> QuorraModulesBikeSource::flashCopyDisplay()
{
    return m_reads.flashCopyDisplay ? m_reads.flashCopyDisplay() : std::nullopt;
}

std::optional<QorBikeReport::FlashCopy> QuorraModulesBikeSource::flashCopyIoT()
{
    return m_reads.flashCopyIoT ? m_reads.flashCopyIoT() : std::nullopt;
}

std::optional<TorqueSensorValues> QuorraModulesBikeSource::readTorqueSensorParameters()
{
    return m_reads.torqueSensorParameters ? m_reads.torqueSensorParameters() : std::nullopt;
}

} // namespace gantrel::core::data
