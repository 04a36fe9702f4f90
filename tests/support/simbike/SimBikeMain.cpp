// The whole simulated Quorra bike as a program of its own (TcpQuorraBike): every simulated
// module, the event log and the bootloaders, each a client of the TCP CAN simulator, so that a
// running tool, or a suite in another process, sees a complete bike on the simulated bus.
//
//   gantrel_simbike <port> [packed motor firmware version, hex] [--faults F1,F2,...]
//
// It prints "ready" once connected and runs until its standard input closes. Frames the
// modules authenticate need the tool's key material, which this program does not have: a tool
// in another process sees the bike's plain frames (heart-beats, parameters, production data).
#include "support/quorra/TcpQuorraBike.h"

#include "utility/OutputConsole.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using gantrel::test::quorra::TcpQuorraBike;
using gantrel::utility::OutputConsole;

int main(int argc, char **argv)
{
    const QString usage = QStringLiteral("usage: gantrel_simbike <port> [motor firmware, hex] [--faults F1,F2,...]\nfaults:\n  ")
                          + TcpQuorraBike::faultHelp().join(QStringLiteral("\n  "));
    QStringList positional;
    TcpQuorraBike::Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--faults") && i + 1 < argc)
            options.faults = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--help") || arg.startsWith(QLatin1String("--"))) {
            OutputConsole::toStandardError(usage);
            return 2;
        } else
            positional.append(arg);
    }
    if (positional.isEmpty() || positional.size() > 2) {
        OutputConsole::toStandardError(usage);
        return 2;
    }
    bool ok = false;
    const uint port = positional[0].toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: not a port: ") + positional[0]);
        return 2;
    }
    if (positional.size() == 2) {
        options.motorFirmware = positional[1].toUInt(&ok, 16);
        if (!ok) {
            OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: not a hex version: ") + positional[1]);
            return 2;
        }
    }
    TcpQuorraBike bike(static_cast<std::uint16_t>(port), options);
    if (!bike.start()) {
        OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: ") + bike.error());
        return bike.error().startsWith(QLatin1String("unknown")) ? 2 : 1;
    }
    OutputConsole::toStandardOutput(QStringLiteral("ready"));
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    bike.stop();
    return 0;
}
