#pragma once
// The Kovanta family on the workbench: the edition lists Kovanta beside Brenna and Quorra, the
// whole simulated Kovanta bike (TcpKovantaBike) runs on a TCP CAN simulator of the program's CAN
// registry, with made-up Kovanta keys in a private deployment file, and the program's Kovanta
// system is bound to the simulator through the CAN set-up dialog's Kovanta row.
#include "support/workbench/SimulatedBikeFamily.h"

#include <QTemporaryDir>

#include <QString>

#include <memory>
#include <mutex>

namespace gantrel::connectivity {
class SerialDevice;
}
namespace gantrel::connectivity::tcp {
class CANBroadcastServer;
}
namespace gantrel::test::kovanta {
class TcpKovantaBike;
}
namespace gantrel::kovanta {
class KICBootloader;
class KovantaSystem;
} // namespace gantrel::kovanta

namespace gantrel::test::workbench {

class KovantaWorkbenchFamily : public SimulatedBikeFamily
{
public:
    KovantaWorkbenchFamily();
    ~KovantaWorkbenchFamily() override;

    QStringList faultHelp() const override;
    QString checkFaults(const QStringList& faults) const override;
    QList<core::helpers::ProductFamily> listedFamilies() const override;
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
    std::unique_ptr<kovanta::TcpKovantaBike> m_bike;
    std::shared_ptr<connectivity::tcp::CANBroadcastServer> m_server;
    // The cable's serial bootloader (bindCableBootloader runs on a thread of the bike's).
    void bindCableBootloader(bool present);
    std::mutex m_cableMutex;
    gantrel::kovanta::KICBootloader* m_kic = nullptr; // the system's, while bound
    QString m_cableEnd;
    std::shared_ptr<connectivity::SerialDevice> m_cableBootloader; // the cable's serial bootloader, when bound
    // The program's system once seen (kept, so that detaching never needs the main controller).
    mutable std::shared_ptr<gantrel::kovanta::KovantaSystem> m_system;
};

} // namespace gantrel::test::workbench
