#include "core/process/quorra/data/QuorraModulesBikeSource.h"

#include "core/process/quorra/data/QorReportParameterNames.h"
#include "core/process/quorra/data/QorReportValue.h"
#include "quorra/ModuleType.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraModule.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/iot/parameters/IoTParameter.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/LightCommand.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"

#include <QHash>
#include <QUuid>

#include <array>
#include <span>
#include <string_view>

namespace gantrel::core::data {

namespace {

namespace qp = quorra::parameters;
using Field = quorra::torquesensor::TSParametersMS::Field;

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// One module's typed table as the flash copy walks it: the entries by report name, in
// declaration order, and the typed parameter behind each available one.
struct FlashTable
{
    std::vector<QorBikeReport::FlashEntry> entries;
    QHash<QString, const qp::ReadableParameter*> parameters;
};

template <std::size_t N>
FlashTable flashTable(const std::array<std::string_view, N>& names,
                      const std::function<const qp::Parameter*(std::string_view)>& byName)
{
    FlashTable table;
    table.entries.reserve(N);
    for (const std::string_view name : names) {
        QorBikeReport::FlashEntry entry;
        entry.name = fromView(name);
        const qp::Parameter* parameter = byName(name);
        const auto* readable = dynamic_cast<const qp::ReadableParameter*>(parameter);
        // Every report name is a readable entry; one the table lacks cannot be obtained.
        entry.readable = true;
        entry.available = readable != nullptr;
        if (readable) {
            const std::vector<const qp::Param*> pieces = readable->getParams();
            if (!pieces.empty())
                if (const auto* motorPiece = dynamic_cast<const quorra::motor::parameters::MotorParam*>(pieces.front()))
                    entry.firstMotorParamId = static_cast<std::uint16_t>(motorPiece->getId());
            table.parameters.insert(entry.name, readable);
        }
        table.entries.push_back(std::move(entry));
    }
    return table;
}

const FlashTable& motorTable()
{
    static const FlashTable table = flashTable(QorReportParameterNames::MOTOR, [](std::string_view name) {
        return quorra::motor::parameters::MotorParameter::byName(name);
    });
    return table;
}

const FlashTable& displayTable()
{
    static const FlashTable table = flashTable(QorReportParameterNames::DISPLAY, [](std::string_view name) {
        return quorra::display::parameters::DisplayParameter::byName(name);
    });
    return table;
}

const FlashTable& iotTable()
{
    using quorra::iot::parameters::IoTParameter;
    static const FlashTable table = flashTable(QorReportParameterNames::IOT, [](std::string_view name) {
        if (name == "SERIAL_NUMBER")
            return static_cast<const qp::Parameter*>(&IoTParameter::SERIAL_NUMBER);
        if (name == "SOC")
            return static_cast<const qp::Parameter*>(&IoTParameter::SOC);
        return static_cast<const qp::Parameter*>(nullptr);
    });
    return table;
}

// The batch read of the kept entries through the module's parameter protocol.
QorBikeReport::BatchRead batchRead(const std::shared_ptr<quorra::QuorraModule>& module, const FlashTable& table)
{
    return [module, &table](const std::vector<const QorBikeReport::FlashEntry*>& entries,
                            QorBikeReport::FlashCopy& values) {
        std::vector<const qp::ReadableParameter*> parameters;
        parameters.reserve(entries.size());
        for (const QorBikeReport::FlashEntry* entry : entries)
            parameters.push_back(table.parameters.value(entry->name));
        qp::Reader reader;
        reader.add(std::span<const qp::ReadableParameter* const>(parameters));
        qp::Parameters set(std::move(reader));
        const bool complete = module->readParameters(set);
        for (const QorBikeReport::FlashEntry* entry : entries) {
            try {
                if (auto value =
                        QorReportValue::of(qp::Parameters::getReadValue(set, table.parameters.value(entry->name))))
                    values.insert(entry->name, std::move(*value));
            } catch (const std::exception& e) {
                // An answer that does not decode counts as no answer.
                if (const auto console = utility::OutputConsole::instance())
                    console->debugWarning(QStringLiteral("Parameter %1 of the bike block not decoded: %2")
                                              .arg(entry->name, QString::fromStdString(e.what())));
            }
        }
        return complete;
    };
}

template <typename T>
std::optional<T> fieldValue(const quorra::torquesensor::TSParametersMS& set, Field field)
{
    if (const T* v = std::get_if<T>(&set.value(field)))
        return *v;
    return std::nullopt;
}

std::optional<std::int64_t> dateValue(const quorra::torquesensor::TSParametersMS& set, Field field)
{
    if (const auto* v = std::get_if<qp::Date>(&set.value(field)))
        return v->msSinceEpoch;
    return std::nullopt;
}

// The 39 values of a torque-sensor set in the bike block's form.
TorqueSensorValues torqueSensorValues(const quorra::torquesensor::TSParametersMS& set)
{
    TorqueSensorValues v;
    v.serialNumber = set.getSerialNumber();
    v.hardwareId = set.getHardwareID();
    v.hardwareRevision = set.getHardwareRevision();
    v.productionDate = dateValue(set, Field::productionDate);
    v.averageZeroOffsetDate = dateValue(set, Field::averageZeroOffsetDate);
    v.firmwareRevision = set.getFirmwareRevision();
    v.load = set.getLoad();
    v.absoluteShaftTurns = set.getAbsoluteShaftTurns();
    v.eolLoad = set.getEolLoad();
    v.eolAverage = set.getEolAverage();
    v.eolMin = set.getEolMin();
    v.eolMax = set.getEolMax();
    v.calculationFactor = set.getCalculationFactor();
    v.minOffsetCorrected = set.getMinOffsetCorrected();
    v.maxOffsetCorrected = set.getMaxOffsetCorrected();
    v.dtcInhibit = set.getDtcInhibit();
    v.dtcCounter = set.getDtcCounter();
    for (std::size_t i = 0; i < TorqueSensorValues::DTC_LUT_SIZE; ++i)
        v.dtcLutValues[i] = set.getDtcLutValue(static_cast<int>(i));
    return v;
}

// Every item of the sensor's parameter set selected.
quorra::torquesensor::TSParametersMS::Reader everyTorqueSensorItem()
{
    quorra::torquesensor::TSParametersMS::Reader reader;
    reader.hardwareRevision().firmwareRevision().serialNumber();
    for (int i = 0; i < static_cast<int>(TorqueSensorValues::DTC_LUT_SIZE); ++i)
        reader.dtcLutValue(i);
    reader.load().calculationFactor().minOffsetCorrected().maxOffsetCorrected().averageZeroOffsetDate();
    reader.dtcInhibit().dtcCounter().hardwareID().productionDate().absoluteShaftTurns();
    reader.eolLoad().eolMin().eolMax().eolAverage();
    return reader;
}

} // namespace

QuorraModulesBikeSource::QuorraModulesBikeSource(Modules modules, Reads reads)
    : m_modules(std::move(modules)), m_reads(std::move(reads))
{
}

QorBikeReport::ModuleData QuorraModulesBikeSource::moduleData(Module module)
{
    const quorra::QuorraModule* m = nullptr;
    switch (module) {
    case Module::MOTOR:
        m = m_modules.motor.get();
        break;
    case Module::TORQUE_SENSOR:
        m = m_modules.torqueSensor.get();
        break;
    case Module::DISPLAY:
        m = m_modules.display.get();
        break;
    case Module::BATTERY:
        m = m_modules.battery.get();
        break;
    case Module::IOT:
        m = m_modules.iot.get();
        break;
    case Module::GEAR_SENSOR:
        m = m_modules.gearSensor.get();
        break;
    case Module::RANGE_EXTENDER:
        m = m_modules.rangeExtender.get();
        break;
    }
    if (!m)
        return {};
    QorBikeReport::ModuleData data = QorBikeReport::ModuleData::fromModule(*m);
    if (module == Module::DISPLAY) {
        const std::optional<std::int64_t> bl = m_reads.displayBootloaderVersion ? m_reads.displayBootloaderVersion()
                                                                                : std::nullopt;
        data.blFWVersion = bl ? std::optional<QString>(QString::number(*bl)) : std::nullopt;
    }
    return data;
}

std::shared_ptr<QuorraModulesBikeSource> QuorraModulesBikeSource::fromSystem(std::shared_ptr<quorra::QorSystem> system)
{
    if (!system)
        return std::make_shared<QuorraModulesBikeSource>(Modules{}, Reads{});

    const std::shared_ptr<quorra::motor::Motor> motor = system->getMotor();
    const std::shared_ptr<quorra::torquesensor::TorqueSensor> torqueSensor = system->getTorqueSensor();
    const std::shared_ptr<quorra::display::Display> display = system->getDisplay();
    const std::shared_ptr<quorra::iot::IoTDevice> iot = system->getIoTDevice();

    Modules modules;
    modules.motor = motor;
    modules.torqueSensor = torqueSensor;
    modules.display = display;
    modules.battery = system->getBattery();
    modules.iot = iot;
    modules.gearSensor = system->getGearSensor();
    modules.rangeExtender = system->getRangeExtender();

    Reads reads;
    if (motor) {
        reads.flashCopyMotor = [motor] {
            return QorBikeReport::flashCopy(QorBikeReport::FlashCopyKind::MOTOR, motorTable().entries,
                                            static_cast<std::int64_t>(motor->getRawFWVersion()),
                                            batchRead(motor, motorTable()));
        };
    }
    if (display) {
        reads.flashCopyDisplay = [display] {
            return QorBikeReport::flashCopy(QorBikeReport::FlashCopyKind::DISPLAY, displayTable().entries, 0,
                                            batchRead(display, displayTable()));
        };
        reads.displayBootloaderVersion = [display]() -> std::optional<std::int64_t> {
            const std::optional<std::uint64_t> version = display->getBootloaderFWVersion();
            return version ? std::optional<std::int64_t>(static_cast<std::int64_t>(*version)) : std::nullopt;
        };
    }
    if (iot) {
        reads.flashCopyIoT = [iot] {
            return QorBikeReport::flashCopy(QorBikeReport::FlashCopyKind::IOT, iotTable().entries, 0,
                                            batchRead(iot, iotTable()));
        };
    }
    if (torqueSensor) {
        reads.torqueSensorParameters = [torqueSensor]() -> std::optional<TorqueSensorValues> {
            quorra::torquesensor::TSParametersMS set(everyTorqueSensorItem());
            if (!torqueSensor->readParameters(set))
                return std::nullopt;
            return torqueSensorValues(set);
        };
    }
    return std::make_shared<QuorraModulesBikeSource>(std::move(modules), std::move(reads));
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
