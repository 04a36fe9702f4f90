#pragma once
// The whole simulated Kovanta bike on the TCP CAN simulator: drive unit, torque sensor, battery,
// VCU, connector bracket, remote and integration cable, each a SimulatedKovantaComponent on a
// client of the simulator of its own, so a running tool bound to the simulator sees a complete
// bike: heart-beats, challenges, and parameter answers in clear and authenticated (with the key
// store installed in this process). Drive unit, torque sensor, battery, VCU and connector
// bracket have their CAN bootloader beside them (each on a client of its own), which they enter
// on Go2Bl and leave for their application once an image was flashed and booted, so a
// single-module update runs end to end; battery, drive unit and VCU keep event-log records (a
// block each). With a serial bootloader script (Options::serialBootloaderScript, the emulator
// kic_bootloader.py) the integration cable has its serial bootloader too: the emulator on a pty
// pair whose other end (cableBootloaderEnd()) the tool opens; on Go2Bl the cable's application
// falls silent (it restarts into that bootloader) and it heart-beats again once the bootloader
// was told to start it (GO). The bootloader's port is there only meanwhile, as a USB device
// that comes and goes: the presence handler hears of each change, to bind or drop the port as
// the device scanner would. Faults on demand, by name (see faultHelp()).
//
//   TcpKovantaBike bike(port, {{"silent:battery"}});
//   if (!bike.start()) ... bike.error();
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::kovanta {

class SimulatedKovantaBootloader;
class SimulatedKovantaComponent;
class SimulatedKovantaEventLog;
class KicBootloaderPeer;

class TcpKovantaBike
{
public:
    struct Options
    {
        QStringList faults;
        // Each component answers its serial-number read with this text and its role digit.
        QString serialPrefix = QStringLiteral("KV1SIM00000000");
        // The integration cable's serial bootloader emulator (empty: the cable has none).
        QString serialBootloaderScript;
        // Told true when the cable's serial bootloader appears (after Go2Bl) and false when it
        // goes (after GO); called on a thread of the bike's, never under a lock of its own.
        std::function<void(bool present)> cableBootloaderPresence;
        // The components' heart-beat period (tests pass a shorter one).
        std::chrono::milliseconds heartBeatPeriod{1000};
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
    // The pty the tool opens to reach the cable's serial bootloader (empty without one).
    QString cableBootloaderEnd() const;

private:
    bool startCableBootloader(SimulatedKovantaComponent &cable);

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
    std::unique_ptr<KicBootloaderPeer> m_kic;
    std::jthread m_kicWatch; // brings the cable's application back after each GO
    std::atomic<bool> m_cableInBootloader{false};
};

} // namespace gantrel::test::kovanta
