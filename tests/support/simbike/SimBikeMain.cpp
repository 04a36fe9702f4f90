// A simulated Quorra bike as a program of its own: a client of the TCP CAN simulator carrying a
// simulated motor (heart-beats, production data, status frames on request of later suites), so
// that a running tool, or a suite in another process, sees a bike on the simulated bus.
//
//   gantrel_simbike <port> [packed motor firmware version, hex]
//
// It prints "ready" once connected and runs until its standard input closes.
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/TcpSimulatorClient.h"

#include "utility/OutputConsole.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::TcpSimulatorClient;
using gantrel::utility::OutputConsole;

int main(int argc, char **argv)
{
    if (argc < 2) {
        OutputConsole::toStandardError(QStringLiteral("usage: gantrel_simbike <port> [motor firmware, hex]"));
        return 2;
    }
    bool ok = false;
    const uint port = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: not a port: ") + QString::fromLocal8Bit(argv[1]));
        return 2;
    }
    SimulatedMotor::Options options;
    if (argc >= 3)
        options.fwVersion = QString::fromLocal8Bit(argv[2]).toUInt(&ok, 16);
    const auto client = TcpSimulatorClient::connect(static_cast<std::uint16_t>(port));
    if (!client) {
        OutputConsole::toStandardError(QStringLiteral("gantrel_simbike: no simulator on port ") + QString::number(port));
        return 1;
    }
    {
        SimulatedMotor motor(client, options);
        motor.setProductionData(QStringLiteral("1234567890123456"));
        motor.start();
        OutputConsole::toStandardOutput(QStringLiteral("ready"));
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        motor.stop();
    }
    client->disconnect();
    return 0;
}
