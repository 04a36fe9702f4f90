#pragma once
// What the Quorra bike report reads of the live bike: each module's ten fields and the bus
// reads of the parameter copies. Every operation may block while the modules answer.
#include "core/process/quorra/data/QorBikeReport.h"

#include <optional>

namespace gantrel::core::data {

class QorBikeSource
{
public:
    enum class Module { MOTOR, TORQUE_SENSOR, DISPLAY, BATTERY, IOT, GEAR_SENSOR, RANGE_EXTENDER };

    virtual ~QorBikeSource() = default;

    // The module's fields now; a module never heard of gives the default record
    // (DISCONNECTED, versions 0, every other field empty).
    virtual QorBikeReport::ModuleData moduleData(Module module) = 0;

    // The flash copies (QorBikeReport::flashCopy over the module's typed-parameter table);
    // none when nothing was read. May throw.
    virtual std::optional<QorBikeReport::FlashCopy> flashCopyMotor() = 0;
    virtual std::optional<QorBikeReport::FlashCopy> flashCopyDisplay() = 0;
    virtual std::optional<QorBikeReport::FlashCopy> flashCopyIoT() = 0;

    // The torque sensor's 39 items; none unless every item was read. May throw.
    virtual std::optional<TorqueSensorValues> readTorqueSensorParameters() = 0;
};

} // namespace gantrel::core::data
