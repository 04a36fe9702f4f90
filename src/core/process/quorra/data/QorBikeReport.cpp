#include "core/process/quorra/data/QorBikeReport.h"

#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/data/QorBikeSource.h"
#include "core/process/quorra/data/QorReportParameterNames.h"
#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"

#include <stdexcept>

namespace gantrel::core::data {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

template <std::size_t N>
JsonObject parametersObject(const std::array<std::string_view, N>& names, const QorBikeReport::FlashCopy& copy)
{
    JsonObject json;
    for (const std::string_view name : names) {
        const QString key = fromView(name);
        // The display's Bluetooth pass key never enters a report.
        if (name == QorReportParameterNames::BLE_PASS_KEY) {
            json.insert(key, JsonValue());
            continue;
        }
        const auto it = copy.constFind(key);
        json.insert(key, it == copy.cend() ? JsonValue() : it.value());
    }
    return json;
}

template <typename T>
JsonValue decimalText(const std::optional<T>& v)
{
    return JsonValue(v ? QString::number(*v) : QStringLiteral("null"));
}

JsonValue doubleText(const std::optional<double>& v)
{
    return JsonValue(v ? utility::TextForms::doubleText(*v) : QStringLiteral("null"));
}

JsonValue floatText(const std::optional<float>& v)
{
    return JsonValue(v ? utility::TextForms::floatText(*v) : QStringLiteral("null"));
}

JsonValue dateText(const std::optional<std::int64_t>& epochMs)
{
    if (!epochMs)
        return JsonValue(QStringLiteral("null"));
    return JsonValue(utility::TextForms::formatDateTime(*epochMs, utility::TextForms::Pattern::DATE_TO_STRING));
}

JsonObject torqueSensorParameters(const TorqueSensorValues& v)
{
    JsonObject json;
    json.insert(QStringLiteral("serialNumber"), decimalText(v.serialNumber));
    json.insert(QStringLiteral("hardwareId"), JsonValue::of(v.hardwareId));
    json.insert(QStringLiteral("hardwareRevision"), decimalText(v.hardwareRevision));
    json.insert(QStringLiteral("productionDate"), dateText(v.productionDate));
    json.insert(QStringLiteral("averageZeroOffsetDate"), dateText(v.averageZeroOffsetDate));
    json.insert(QStringLiteral("firmwareRevision"), decimalText(v.firmwareRevision));
    json.insert(QStringLiteral("load"), decimalText(v.load));
    json.insert(QStringLiteral("absoluteShaftTurns"), decimalText(v.absoluteShaftTurns));
    json.insert(QStringLiteral("eolLoad"), decimalText(v.eolLoad));
    json.insert(QStringLiteral("eolAverage"), doubleText(v.eolAverage));
    json.insert(QStringLiteral("eolMin"), doubleText(v.eolMin));
    json.insert(QStringLiteral("eolMax"), doubleText(v.eolMax));
    json.insert(QStringLiteral("calculationFactor"), floatText(v.calculationFactor));
    json.insert(QStringLiteral("minOffsetCorrected"), decimalText(v.minOffsetCorrected));
    json.insert(QStringLiteral("maxOffsetCorrected"), decimalText(v.maxOffsetCorrected));
    json.insert(QStringLiteral("dtcInhibit"),
                JsonValue(v.dtcInhibit ? QString::fromLatin1(*v.dtcInhibit ? "true" : "false") : QStringLiteral("null")));
    json.insert(QStringLiteral("dtcCounter"), decimalText(v.dtcCounter));
    for (std::size_t i = 0; i < v.dtcLutValues.size(); ++i)
        json.insert(QStringLiteral("dtcLutValue%1").arg(i), floatText(v.dtcLutValues[i]));
    return json;
}

// A module of the bike that no source knows: never heard of.
class UnknownBike : public QorBikeSource
{
public:
    QorBikeReport::ModuleData moduleData(Module) override { return {}; }
    std::optional<QorBikeReport::FlashCopy> flashCopyMotor() override { return std::nullopt; }
    std::optional<QorBikeReport::FlashCopy> flashCopyDisplay() override { return std::nullopt; }
    std::optional<QorBikeReport::FlashCopy> flashCopyIoT() override { return std::nullopt; }
    std::optional<TorqueSensorValues> readTorqueSensorParameters() override { return std::nullopt; }
};

template <typename Record>
Record recordOf(const QorBikeReport::ModuleData& data)
{
    Record record;
    static_cast<QorBikeReport::ModuleData&>(record) = data;
    return record;
}

} // namespace

// --- records ----------------------------------------------------------------------------------

QorBikeReport::ModuleData QorBikeReport::ModuleData::fromModule(const quorra::QuorraModule& module)
{
    ModuleData data;
    data.moduleType = module.getType();
    data.deviceStatus = module.getDeviceStatus();
    data.serialNumber = module.getSerialNumber();
    data.fWVersion = module.getFWVersion();
    data.rawFWVersion = static_cast<std::int64_t>(module.getRawFWVersion());
    if (const std::optional<std::uint64_t> bl = module.getBootloaderFWVersion())
        data.blFWVersion = QString::number(*bl);
    if (const std::optional<std::uint64_t> raw = module.getRawBlFWVersion())
        data.rawBlFWVersion = static_cast<std::int64_t>(*raw);
    data.bootloaderMode = module.isBootloaderMode();
    data.state = module.getState();
    data.hwVersion = module.getHWVersion();
    return data;
}

JsonObject QorBikeReport::ModuleData::toJson() const
{
    JsonObject json;
    json.insert(QStringLiteral("moduleType"),
                moduleType ? JsonValue(quorra::ModuleTypes::toString(*moduleType)) : JsonValue());
    json.insert(QStringLiteral("deviceStatus"), deviceStatus ? JsonValue(quorra::toString(*deviceStatus)) : JsonValue());
    json.insert(QStringLiteral("serialNumber"), JsonValue::of(serialNumber));
    json.insert(QStringLiteral("fWVersion"), JsonValue::of(fWVersion));
    json.insert(QStringLiteral("rawFWVersion"), rawFWVersion);
    json.insert(QStringLiteral("blFWVersion"), JsonValue::of(blFWVersion));
    json.insert(QStringLiteral("rawBlFWVersion"), JsonValue::of(rawBlFWVersion));
    json.insert(QStringLiteral("bootloaderMode"), bootloaderMode);
    json.insert(QStringLiteral("state"), quorra::toString(state));
    json.insert(QStringLiteral("hwVersion"), hwVersion);
    return json;
}

JsonObject QorBikeReport::MotorData::toJson() const
{
    JsonObject json = ModuleData::toJson();
    if (parameters)
        json.insert(QStringLiteral("parameters"), parametersObject(QorReportParameterNames::MOTOR, *parameters));
    return json;
}

JsonObject QorBikeReport::DisplayData::toJson() const
{
    JsonObject json = ModuleData::toJson();
    if (parameters)
        json.insert(QStringLiteral("parameters"), parametersObject(QorReportParameterNames::DISPLAY, *parameters));
    return json;
}

JsonObject QorBikeReport::IotDeviceData::toJson() const
{
    JsonObject json = ModuleData::toJson();
    if (parameters)
        json.insert(QStringLiteral("parameters"), parametersObject(QorReportParameterNames::IOT, *parameters));
    return json;
}

JsonObject QorBikeReport::TSData::toJson() const
{
    JsonObject json = ModuleData::toJson();
    json.insert(QStringLiteral("parameters"), parameters ? torqueSensorParameters(*parameters) : JsonObject());
    return json;
}

JsonObject QorBikeReport::DriveUnitData::toJson() const
{
    JsonObject json;
    if (motorData)
        json.insert(QStringLiteral("motorData"), motorData->toJson());
    if (torqueSensorData)
        json.insert(QStringLiteral("torqueSensorData"), torqueSensorData->toJson());
    return json;
}

JsonObject QorBikeReport::toJson() const
{
    JsonObject json;
    if (driveUnitData)
        json.insert(QStringLiteral("DriveUnitData"), driveUnitData->toJson());
    if (displayData)
        json.insert(QStringLiteral("DisplayData"), displayData->toJson());
    if (batteryData)
        json.insert(QStringLiteral("BatteryData"), batteryData->toJson());
    if (iotDeviceData)
        json.insert(QStringLiteral("IoTDeviceData"), iotDeviceData->toJson());
    if (gearSensorData)
        json.insert(QStringLiteral("GearSensorData"), gearSensorData->toJson());
    if (rangeExtenderData)
        json.insert(QStringLiteral("RangeExtenderData"), rangeExtenderData->toJson());
    return json;
}

// --- flash copies -----------------------------------------------------------------------------

std::uint16_t QorBikeReport::motorIdLimit(std::int64_t rawFWVersion)
{
    static const std::uint64_t v15 = quorra::VersionUtil::constructVersion(quorra::ModuleType::MOTOR_G4,
                                                                           QStringLiteral("1.5"));
    return static_cast<std::uint64_t>(rawFWVersion) < v15 ? 144 : 0x7FFF;
}

std::optional<QorBikeReport::FlashCopy> QorBikeReport::flashCopy(FlashCopyKind kind, const std::vector<FlashEntry>& table,
                                                                 std::int64_t motorRawFWVersion, const BatchRead& read)
{
    const std::uint16_t limit = kind == FlashCopyKind::MOTOR ? motorIdLimit(motorRawFWVersion) : 0x7FFF;
    std::vector<const FlashEntry*> kept;
    for (const FlashEntry& entry : table) {
        if (!entry.readable)
            continue;
        if (kind == FlashCopyKind::MOTOR && (!entry.firstMotorParamId || *entry.firstMotorParamId > limit))
            continue;
        if (!entry.available) {
            if (kind == FlashCopyKind::DISPLAY)
                throw std::runtime_error("Display parameter " + entry.name.toStdString() + " cannot be read");
            continue;
        }
        kept.push_back(&entry);
    }
    if (kept.empty() || !read)
        return std::nullopt;
    FlashCopy values;
    const bool complete = read(kept, values);
    if (kind == FlashCopyKind::IOT && !complete)
        return std::nullopt;
    return values;
}

// --- collecting -------------------------------------------------------------------------------

QorBikeReport QorBikeReport::collectBikeData()
{
    const process::QuorraProcessContext::Providers context = process::QuorraProcessContext::current();
    std::shared_ptr<QorBikeSource> source = context.qorBikeSource ? context.qorBikeSource() : nullptr;
    if (!source) {
        UnknownBike unknown;
        return collectBikeData(unknown);
    }
    return collectBikeData(*source);
}

QorBikeReport QorBikeReport::collectBikeData(QorBikeSource& source)
{
    using Module = QorBikeSource::Module;
    using quorra::ModuleState;

    auto motor = recordOf<MotorData>(source.moduleData(Module::MOTOR));
    auto torqueSensor = recordOf<TSData>(source.moduleData(Module::TORQUE_SENSOR));
    auto display = recordOf<DisplayData>(source.moduleData(Module::DISPLAY));
    auto battery = recordOf<BatteryData>(source.moduleData(Module::BATTERY));

    QorBikeReport report;
    const ModuleData iot = source.moduleData(Module::IOT);
    if (iot.isConnected())
        report.iotDeviceData = recordOf<IotDeviceData>(iot);
    const ModuleData gearSensor = source.moduleData(Module::GEAR_SENSOR);
    if (gearSensor.isConnected())
        report.gearSensorData = recordOf<GearSensorData>(gearSensor);
    const ModuleData rangeExtender = source.moduleData(Module::RANGE_EXTENDER);
    if (rangeExtender.isConnected())
        report.rangeExtenderData = recordOf<RangeExtenderData>(rangeExtender);

    // The parameter phase ends at its first error; what was read before stays.
    try {
        if (motor.state == ModuleState::APP_CONNECTED)
            motor.parameters = source.flashCopyMotor();
        if (display.state == ModuleState::APP_CONNECTED)
            display.parameters = source.flashCopyDisplay();
        if (report.iotDeviceData && report.iotDeviceData->state == ModuleState::APP_CONNECTED)
            report.iotDeviceData->parameters = source.flashCopyIoT();
        if (torqueSensor.state == ModuleState::APP_CONNECTED
            && torqueSensor.moduleType == quorra::ModuleType::TORQUE_SENSOR)
            torqueSensor.parameters = source.readTorqueSensorParameters();
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Reading the bike's parameters failed: ")
                                                + QString::fromStdString(e.what()));
    } catch (...) {
        utility::OutputConsole::toStandardError(QStringLiteral("Reading the bike's parameters failed"));
    }

    report.driveUnitData = DriveUnitData{std::move(motor), std::move(torqueSensor)};
    report.displayData = std::move(display);
    report.batteryData = std::move(battery);
    return report;
}

} // namespace gantrel::core::data
