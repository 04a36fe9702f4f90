#include "core/process/quorra/data/QuorraModulesBikeSource.h"
#include "support/quorra/ReportingModule.h"

#include <gtest/gtest.h>

using namespace gantrel::core::data;
using gantrel::quorra::DeviceStatus;
using gantrel::quorra::ModuleState;
using gantrel::quorra::ModuleType;
using Module = QorBikeSource::Module;
using ModuleData = QorBikeReport::ModuleData;

TEST(QorBikeModuleRecordTest, ModuleRecordsComeFromTheModulesFields)
{
    using gantrel::test::quorra::ModuleReport;
    auto [canIf, bus] = gantrel::test::LoopbackCANif::createPair();
    std::shared_ptr<gantrel::quorra::QuorraModule> motor = gantrel::test::quorra::reportingModule(
        ModuleReport{ModuleType::MOTOR_G4, 0x01050000, DeviceStatus::NORMAL, false, true}, canIf);
    std::shared_ptr<gantrel::quorra::QuorraModule> battery = gantrel::test::quorra::reportingModule(
        ModuleReport{ModuleType::VESSA430_S, 0x00010203, DeviceStatus::BL_UPDATER, true, true}, canIf);

    QuorraModulesBikeSource::Modules modules;
    modules.motor = motor;
    modules.battery = battery;
    QuorraModulesBikeSource::Reads reads;
    reads.displayBootloaderVersion = [] { return std::optional<std::int64_t>(12); };
    QuorraModulesBikeSource source(modules, reads);

    const ModuleData m = source.moduleData(Module::MOTOR);
    EXPECT_EQ(m.state, ModuleState::APP_CONNECTED);
    EXPECT_EQ(m.moduleType, ModuleType::MOTOR_G4);
    EXPECT_EQ(m.deviceStatus, DeviceStatus::NORMAL);
    EXPECT_EQ(m.rawFWVersion, 0x01050000);
    EXPECT_FALSE(m.bootloaderMode);
    const ModuleData b = source.moduleData(Module::BATTERY);
    EXPECT_EQ(b.state, ModuleState::BL_CONNECTED);
    EXPECT_TRUE(b.bootloaderMode);
    // Never heard of: the default record.
    const ModuleData none = source.moduleData(Module::GEAR_SENSOR);
    EXPECT_EQ(none.state, ModuleState::DISCONNECTED);
    EXPECT_EQ(none.rawFWVersion, 0);
    EXPECT_EQ(none.hwVersion, 0);
    EXPECT_FALSE(none.moduleType || none.deviceStatus || none.serialNumber || none.fWVersion || none.blFWVersion
                 || none.rawBlFWVersion || none.bootloaderMode);
    // The display's bootloader version is its own bootloader's.
    EXPECT_EQ(source.moduleData(Module::DISPLAY).blFWVersion, std::nullopt);
    modules.display = battery;
    QuorraModulesBikeSource withDisplay(modules, reads);
    EXPECT_EQ(withDisplay.moduleData(Module::DISPLAY).blFWVersion, QStringLiteral("12"));
    // No reads handed in: nothing read.
    EXPECT_FALSE(source.flashCopyMotor() || source.flashCopyDisplay() || source.flashCopyIoT()
                 || source.readTorqueSensorParameters());
    battery->shutDown();
    motor->shutDown();
}
