#pragma once
// The Quorra family on the workbench: the whole simulated Quorra bike (TcpQuorraBike) on a TCP
// CAN simulator of the program's CAN registry, the made-up Quorra key store and a private
// deployment file with a made-up torque-sensor access code.
#include "support/workbench/SimulatedBikeFamily.h"

#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>

namespace gantrel::connectivity::tcp {
class CANBroadcastServer;
}
namespace gantrel::quorra {
class QorSystem;
}
namespace gantrel::test::quorra {
class TcpQuorraBike;
}

namespace gantrel::test::workbench {

class QuorraWorkbenchFamily : public SimulatedBikeFamily
{
public:
    QuorraWorkbenchFamily();
    ~QuorraWorkbenchFamily() override;

    QStringList faultHelp() const override;
    QString checkFaults(const QStringList& faults) const override;
    bool prepare(const QStringList& faults, QString& error) override;
    bool attach(core::controllers::MainController& main, QString& error) override;
    bool isSettled(core::controllers::MainController& main) const override;
    QStringList report(core::controllers::MainController& main) const override;
    bool dropBike() override;
    bool returnBike(QString& error) override;
    void detach() override;

private:
    QStringList m_faults;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::array<std::uint8_t, 4> m_accessCode{};
    std::unique_ptr<quorra::TcpQuorraBike> m_bike;
    std::shared_ptr<connectivity::tcp::CANBroadcastServer> m_server;
    std::shared_ptr<gantrel::quorra::QorSystem> m_system; // bound to m_server
};

} // namespace gantrel::test::workbench
