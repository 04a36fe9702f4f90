// The whole simulated Quorra bike as a program of its own (TcpQuorraBike): every simulated
// module, the event log and the bootloaders, each a client of the TCP CAN simulator, so that a
// running tool, or a suite in another process, sees a complete bike on the simulated bus. With
// --family kovanta it carries the whole simulated Kovanta bike (TcpKovantaBike) instead, whose
// authenticated frames use the Kovanta keys of the deployment file, as the tool's do.
//
//   gantrel_simbike <port> [packed motor firmware version, hex] [--faults F1,F2,...]
//   gantrel_simbike --family kovanta <port> [--faults F1,F2,...]
//
// It prints "ready" once connected and runs until its standard input closes. Frames the
// modules authenticate need the tool's key material, which this program does not have: a tool
// in another process sees the bike's plain frames (heart-beats, parameters, production data).
#include "support/kovanta/TcpKovantaBike.h"
#include "support/quorra/TcpQuorraBike.h"

#include "utility/OutputConsole.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using gantrel::test::kovanta::TcpKovantaBike;
using gantrel::test::quorra::TcpQuorraBike;
using gantrel::utility::OutputConsole;

namespace {

// Runs until standard input closes.
template <typename Bike>
int runBike(Bike &bike)
{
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

} // namespace

int main(int argc, char **argv)
{
    const QString usage =
        QStringLiteral("usage: gantrel_simbike [--family quorra|kovanta] <port> [motor firmware, hex] [--faults F1,F2,...]\n"
                       "Quorra faults:\n  ")
        + TcpQuorraBike::faultHelp().join(QStringLiteral("\n  ")) + QStringLiteral("\nKovanta faults:\n  ")
        + TcpKovantaBike::faultHelp().join(QStringLiteral("\n  "));
    QStringList positional;
    TcpQuorraBike::Options options;
    QString familyName = QStringLiteral("quorra");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--faults") && i + 1 < argc)
            options.faults = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--family") && i + 1 < argc)
            familyName = QString::fromLocal8Bit(argv[++i]).toLower();
        else if (arg == QLatin1String("--help") || arg.startsWith(QLatin1String("--"))) {
            OutputConsole::toStandardError(usage);
            return 2;
        } else
            positional.append(arg);
    }
    if (familyName != QLatin1String("quorra") && familyName != QLatin1String("kovanta")) {
        OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: unknown family: ") + familyName);
        return 2;
    }
    if (positional.isEmpty() || positional.size() > (familyName == QLatin1String("kovanta") ? 1 : 2)) {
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
    if (familyName == QLatin1String("kovanta")) {
        TcpKovantaBike::Options kovantaOptions;
        kovantaOptions.faults = options.faults;
        TcpKovantaBike bike(static_cast<std::uint16_t>(port), kovantaOptions);
        return runBike(bike);
    }
    TcpQuorraBike bike(static_cast<std::uint16_t>(port), options);
    return runBike(bike);
}
