#pragma once
// The whole simulated Kovanta bike on the TCP CAN simulator: drive unit, torque sensor, battery,
// VCU, connector bracket, remote and integration cable, each a SimulatedKovantaComponent on a
// client of the simulator of its own, so a running tool bound to the simulator sees a complete
// bike: heart-beats, challenges, and parameter answers in clear and authenticated (with the key
// store installed in this process). Drive unit, torque sensor, battery, VCU and connector
// bracket have their CAN bootloader beside them (each on a client of its own), which they enter
// on Go2Bl and leave for their application once an image was flashed and booted, so a
// single-module update runs end to end; battery, drive unit and VCU keep event-log records (a
// block each). Faults on demand, by name (see faultHelp()).
//
//   TcpKovantaBike bike(port, {{"silent:battery"}});
//   if (!bike.start()) ... bike.error();
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::kovanta {

class SimulatedKovantaBootloader;
class SimulatedKovantaComponent;
class SimulatedKovantaEventLog;

class TcpKovantaBike
{
public:
    struct Options
    {
        QStringList faults;
        // Each component answers its serial-number read with this text and its role digit.
        QString serialPrefix = QStringLiteral("KV1SIM00000000");
    };

    // The components by the names faults use, in the order they are started.
    static const QStringList &componentNames();
    static QStringList faultHelp();
    // Empty when every fault is known, else the message for the first unknown one.
    static QString checkFaults(const QStringList &faults);

    TcpKovantaBike(std::uint16_t port, Options options);
    ~TcpKovantaBike();
    TcpKovantaBike(const TcpKovantaBike &) = delete;
    TcpKovantaBike &operator=(const TcpKovantaBike &) = delete;

    // Connects every component to the simulator and starts it (a silenced one stays quiet);
    // false with error() set when a fault is unknown or the simulator cannot be reached.
    bool start();
    void stop();
    QString error() const { return m_error; }
    QStringList activeComponents() const;
    // The component of that name while started, else nullptr.
    SimulatedKovantaComponent *component(const QString &name) const;
    // The serial number the component answers with.
    QString serialOf(const QString &name) const;

private:
    struct Held
    {
        QString name;
        std::shared_ptr<SimulatedKovantaComponent> component;
        std::shared_ptr<connectivity::CANif> client;
        bool silent = false;
        std::shared_ptr<SimulatedKovantaBootloader> bootloader;
        std::shared_ptr<connectivity::CANif> bootloaderClient;
        std::unique_ptr<SimulatedKovantaEventLog> log;
    };

    const std::uint16_t m_port;
    const Options m_options;
    QString m_error;
    std::vector<Held> m_components;
};

} // namespace gantrel::test::kovanta
