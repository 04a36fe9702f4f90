#pragma once
// Builds battery and range-extender frame payloads with the independent Python builder
// (battery_frames.py), one process per batch of commands.
#include "support/frames/PythonFrameBuilder.h"

namespace batterytest {

using Bytes = gantrel::test::PythonFrameBuilder::Bytes;

// One payload per command, in order; raises when the builder fails or refuses a command.
inline std::vector<Bytes> buildFrames(const QStringList &commands)
{
    return gantrel::test::PythonFrameBuilder::run(
        QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/battery/battery_frames.py"), "battery_frames.py", commands);
}

inline Bytes hexBytes(const char *hex)
{
    return gantrel::test::PythonFrameBuilder::hexBytes(hex);
}

} // namespace batterytest
