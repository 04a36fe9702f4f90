#pragma once
// The live Quorra bike as a QorBikeSource: the seven module objects give their fields, and the
// reads (flash copies through the typed-parameter tables, the torque sensor's parameter set, the
// display's serial bootloader version) are handed in as functions. fromSystem builds both from a
// Quorra system's modules; tests may hand in their own. A missing module or read counts as never
// heard of / not read. The reads block while the modules answer: call them on a worker thread.
#include "core/process/quorra/data/QorBikeSource.h"

#include <functional>
#include <memory>

namespace gantrel::quorra {
class QorSystem;
}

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

    // The live bike of a Quorra system: its seven modules and the reads through their typed
    // parameter tables, the torque sensor's parameter set and the display's serial bootloader.
    // A null system gives a source where every module is never heard of.
    static std::shared_ptr<QuorraModulesBikeSource> fromSystem(std::shared_ptr<quorra::QorSystem> system);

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
