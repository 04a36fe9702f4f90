#pragma once
// The live Quorra bike as a QorBikeSource: the seven module objects give their fields; the
// parameter reads are handed in by the module code, which owns the typed-parameter tables and
// the torque sensor's parameter set. A missing module or read counts as never heard of / not read.
#include "core/process/data/QorBikeSource.h"

#include <functional>
#include <memory>

namespace gantrel::core::data {

class QuorraModulesBikeSource : public QorBikeSource
{
public:
    struct Modules
    {
        std::shared_ptr<const quorra::QuorraModule> motor;
        std::shared_ptr<const quorra::QuorraModule> torqueSensor;
        std::shared_ptr<const quorra::QuorraModule> display;
        std::shared_ptr<const quorra::QuorraModule> battery;
        std::shared_ptr<const quorra::QuorraModule> iot;
        std::shared_ptr<const quorra::QuorraModule> gearSensor;
        std::shared_ptr<const quorra::QuorraModule> rangeExtender;
    };
    struct Reads
    {
        std::function<std::optional<QorBikeReport::FlashCopy>()> flashCopyMotor;
        std::function<std::optional<QorBikeReport::FlashCopy>()> flashCopyDisplay;
        std::function<std::optional<QorBikeReport::FlashCopy>()> flashCopyIoT;
        std::function<std::optional<TorqueSensorValues>()> torqueSensorParameters;
        // The display's own bootloader version (its serial DFU bootloader), in place of the
        // module base's; none when that bootloader is not connected.
        std::function<std::optional<std::int64_t>()> displayBootloaderVersion;
    };

    QuorraModulesBikeSource(Modules modules, Reads reads);

    QorBikeReport::ModuleData moduleData(Module module) override;
    std::optional<QorBikeReport::FlashCopy> flashCopyMotor() override;
    std::optional<QorBikeReport::FlashCopy> flashCopyDisplay() override;
    std::optional<QorBikeReport::FlashCopy> flashCopyIoT() override;
    std::optional<TorqueSensorValues> readTorqueSensorParameters() override;

private:
    Modules m_modules;
    Reads m_reads;
};

} // namespace gantrel::core::data
