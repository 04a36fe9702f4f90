#pragma once
// Builds motor frame payloads with the independent Python builder (motor_frames.py), one
// process per batch of commands.
#include "support/frames/PythonFrameBuilder.h"

namespace motortest {

using Bytes = gantrel::test::PythonFrameBuilder::Bytes;

// One payload per command, in order; raises when the builder fails or refuses a command.
inline std::vector<Bytes> buildFrames(const QStringList &commands)
{
    return gantrel::test::PythonFrameBuilder::run(
        QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/motor/motor_frames.py"), "motor_frames.py", commands);
}

inline Bytes buildFrame(const QString &command)
{
    return buildFrames({command}).front();
}

inline Bytes hexBytes(const char *hex)
{
    return gantrel::test::PythonFrameBuilder::hexBytes(hex);
}

} // namespace motortest
