#include "core/process/quorra/motorflashfix/FlashFixWriteSet.h"

#include "quorra/motor/parameters/MotorParameter.h"

namespace gantrel::core::process::motorflashfix {

using quorra::motor::parameters::MotorParameter;
using quorra::parameters::Parameters;
using quorra::parameters::ReadableWritableParameter;
using quorra::parameters::Reader;
using quorra::parameters::Writer;

std::vector<const ReadableWritableParameter*> FlashFixWriteSet::backupSelection(std::uint32_t limit)
{
    std::vector<const ReadableWritableParameter*> selection;
    for (const auto& entry : MotorParameter::entries()) {
        const auto* rw = dynamic_cast<const ReadableWritableParameter*>(entry.parameter);
        if (!rw)
            continue;
        const auto params = rw->getParams();
        if (!params.empty() && params.front()->getId() <= limit)
            selection.push_back(rw);
    }
    return selection;
}

std::optional<Parameters> FlashFixWriteSet::backupSet(std::uint32_t limit)
{
    const auto selection = backupSelection(limit);
    if (selection.empty())
        return std::nullopt;
    Reader reader;
    for (const auto* p : selection)
        reader.add(*p);
    return Parameters(std::move(reader));
}

Parameters FlashFixWriteSet::legalizationSet(const std::optional<Parameters>& backup,
                                             const FlashFixLegalization::Speeds& speeds,
                                             const FlashFixLegalization::Wheels& wheels)
{
    Writer writer;
    if (backup) {
        const Parameters restored = Parameters::toWriteBack(*backup);
        if (const Writer* w = restored.getWriter())
            writer = *w;
    }
    writer.add(MotorParameter::BIKE_MAX_SPEED_OEM, speeds.oem);
    writer.add(MotorParameter::BIKE_MAX_SPEED, speeds.user);
    if (wheels.user)
        writer.add(MotorParameter::WHEEL_CIRCUMFERENCE, *wheels.user);
    if (wheels.oem)
        writer.add(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, *wheels.oem);
    return Parameters(std::move(writer));
}

} // namespace gantrel::core::process::motorflashfix
