#pragma once
// Snapshot of a Quorra bike for the JSON reports ("Bike"): per module its identification,
// versions and state, and for the motor, the display and the IoT module a copy of their
// parameters, for the torque sensor its parameter set.
//
// collectBikeData reads the live bike through a QorBikeSource (the modules' fields and their
// bus reads) and blocks while the modules answer: call it on a worker thread, never on the UI
// thread. The records are plain values; toJson builds the report form and reads nothing.
#include "core/process/data/JsonValue.h"
#include "core/process/data/TorqueSensorValues.h"
#include "quorra/DeviceStatus.h"
#include "quorra/ModuleState.h"
#include "quorra/ModuleType.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gantrel::quorra {
class QuorraModule;
}

namespace gantrel::core::data {

class QorBikeSource;

class QorBikeReport
{
public:
    // A module's flash copy: the value read for each entry of its typed-parameter table, by the
    // entry's name (QorReportParameterNames), in its report form (number, boolean or text). An
    // entry without an answer has no value.
    using FlashCopy = QHash<QString, JsonValue>;

    // The ten fields every module record has.
    struct ModuleData
    {
        std::optional<quorra::ModuleType> moduleType;
        std::optional<quorra::DeviceStatus> deviceStatus;
        std::optional<QString> serialNumber;
        std::optional<QString> fWVersion;
        std::int64_t rawFWVersion = 0;
        std::optional<QString> blFWVersion;
        std::optional<std::int64_t> rawBlFWVersion;
        bool bootloaderMode = false;
        quorra::ModuleState state = quorra::ModuleState::DISCONNECTED;
        std::int32_t hwVersion = 0;

        // The module's fields now. blFWVersion comes from getBootloaderFWVersion, which asks the
        // module's CAN bootloader while it runs (blocking).
        static ModuleData fromModule(const quorra::QuorraModule& module);
        bool isConnected() const { return state != quorra::ModuleState::DISCONNECTED; }

        JsonObject toJson() const;
    };

    struct MotorData : ModuleData
    {
        std::optional<FlashCopy> parameters;
        JsonObject toJson() const;
    };
    struct DisplayData : ModuleData
    {
        std::optional<FlashCopy> parameters;
        JsonObject toJson() const;
    };
    struct IotDeviceData : ModuleData
    {
        std::optional<FlashCopy> parameters;
        JsonObject toJson() const;
    };
    struct TSData : ModuleData
    {
        std::optional<TorqueSensorValues> parameters;
        JsonObject toJson() const;
    };
    struct BatteryData : ModuleData
    {
    };
    struct GearSensorData : ModuleData
    {
    };
    struct RangeExtenderData : ModuleData
    {
    };

    struct DriveUnitData
    {
        std::optional<MotorData> motorData;
        std::optional<TSData> torqueSensorData;
        JsonObject toJson() const;
    };

    // One entry of a typed-parameter table, as the flash copy walks it.
    struct FlashEntry
    {
        QString name;
        bool readable = false;
        // The id of the entry's first piece when that piece is a motor parameter.
        std::optional<std::uint16_t> firstMotorParamId;
        // False when the entry's value cannot be obtained from the table.
        bool available = true;
    };
    // Reads the kept entries in one batch into values (by name); true when every request was
    // answered.
    using BatchRead = std::function<bool(const std::vector<const FlashEntry*>& entries, FlashCopy& values)>;
    enum class FlashCopyKind { MOTOR, DISPLAY, IOT };

    // The motor's id limit: 144 below application firmware "1.5" (as MOTOR_G4), else 0x7FFF.
    static std::uint16_t motorIdLimit(std::int64_t rawFWVersion);
    // A module's flash copy from its table: readable entries in order (the motor's only up to
    // its id limit); an unavailable entry is skipped (motor, IoT) or fails the copy with
    // std::runtime_error (display); nothing kept gives none without a read. Motor and display
    // keep what the read gave, the IoT module only a complete read.
    static std::optional<FlashCopy> flashCopy(FlashCopyKind kind, const std::vector<FlashEntry>& table,
                                              std::int64_t motorRawFWVersion, const BatchRead& read);

    // The live bike as the installed process context offers it (every module unknown without).
    static QorBikeReport collectBikeData();
    static QorBikeReport collectBikeData(QorBikeSource& source);

    std::optional<DriveUnitData> driveUnitData;
    std::optional<DisplayData> displayData;
    std::optional<BatteryData> batteryData;
    std::optional<IotDeviceData> iotDeviceData;
    std::optional<GearSensorData> gearSensorData;
    std::optional<RangeExtenderData> rangeExtenderData;

    // {"DriveUnitData", "DisplayData", "BatteryData", "IoTDeviceData", "GearSensorData",
    // "RangeExtenderData"}, each only for a record the snapshot holds.
    JsonObject toJson() const;
};

} // namespace gantrel::core::data
