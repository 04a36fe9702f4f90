#pragma once
// Builds the unit's answer payloads and write frames with the independent Python builder
// (torvel_frames.py), one process per batch of commands.
#include "support/frames/PythonFrameBuilder.h"

#include <QByteArray>

#include <span>

namespace torveltest {

using Bytes = gantrel::test::PythonFrameBuilder::Bytes;

// One payload per command, in order; raises when the builder fails or refuses a command.
inline std::vector<Bytes> buildFrames(const QStringList &commands)
{
    return gantrel::test::PythonFrameBuilder::run(
        QStringLiteral(GANTREL_TEST_SOURCE_DIR "/arvion/torvel/torvel_frames.py"), "torvel_frames.py", commands);
}

inline Bytes buildFrame(const QString &command)
{
    return buildFrames({command}).front();
}

inline QByteArray toArray(const Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
}

// The first n bytes (all of them when n is larger).
inline std::span<const std::uint8_t> prefix(const Bytes &b, std::size_t n)
{
    return std::span<const std::uint8_t>(b).first(std::min(n, b.size()));
}

} // namespace torveltest
