#pragma once
// The whole simulated Quorra bike on the TCP CAN simulator: motor, display with its event log,
// battery, torque sensor, IoT module, gear sensor, range extender and the bootloaders of motor,
// torque sensor, battery and range extender, each a client of the simulator of its own, so a
// running tool bound to the simulator sees a complete bike. Faults on demand, by name (see
// faultHelp()). Frames the modules authenticate use the key store installed in this process.
// While started, motor, battery, display and torque sensor stream their live-data frames with
// values of a ride at about 21 km/h (four times a second), so the live page has something to show.
// The display runs a firmware whose event log the tool reads. Motor, torque sensor, battery and
// range extender enter their bootloaders on the tool's restart-to-bootloader request and come
// back into their applications on the bootloader's boot command, so single-module updates run
// end to end. The motor reports DEEP_SLEEP until the tool's keep-alive wakes it (then ACTIVE,
// MOTOR_COMMAND while the tool runs it).
//
//   TcpQuorraBike bike(port, {"silent:battery"});
//   if (!bike.start()) ... bike.error();
#include "quorra/DeviceRole.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace gantrel::test::quorra {

class SimulatedBattery;
class SimulatedDisplay;
class SimulatedMotor;
class SimulatedQuorraModule;
class SimulatedRangeExtender;
class SimulatedTorqueSensor;

class TcpQuorraBike
{
public:
    struct Options
    {
        QStringList faults;
        QString motorSerial = QStringLiteral("1234567890123456");
        std::uint32_t motorFirmware = 0x02058001;
        std::array<std::uint8_t, 4> torqueSensorAccessCode{};
    };

    // The modules by the names faults use, in the order they are started.
    static const QStringList& moduleNames();
    // The fault names with one line of help each.
    static QStringList faultHelp();
    // Empty when every fault is known, else the message for the first unknown one.
    static QString checkFaults(const QStringList& faults);

    TcpQuorraBike(std::uint16_t port, Options options);
    ~TcpQuorraBike();
    TcpQuorraBike(const TcpQuorraBike&) = delete;
    TcpQuorraBike& operator=(const TcpQuorraBike&) = delete;

    // Connects every module to the simulator and starts it (a silenced one stays quiet); false
    // with error() set when a fault is unknown or the simulator cannot be reached.
    bool start();
    // Stops the modules (reverse order) and closes their connections.
    void stop();
    QString error() const { return m_error; }
    // The modules that are started and send (not silenced), by name.
    QStringList activeModules() const;

private:
    struct Held
    {
        QString name;
        std::shared_ptr<void> module;
        std::function<void()> stop;
        std::shared_ptr<void> client;
        std::function<void()> disconnect;
    };

    // The frames of one live-data cycle; `cycle` moves the values a little.
    void sendLiveFrames(std::uint32_t cycle);
    // The motor's machine-state code for its live frame.
    int motorMachineState() const;
    // The started module of a bootloader's role (nullptr when silenced or none).
    SimulatedQuorraModule* moduleOf(gantrel::quorra::DeviceRole role) const;

    const std::uint16_t m_port;
    const Options m_options;
    QString m_error;
    std::vector<Held> m_modules;
    std::shared_ptr<SimulatedMotor> m_motor;
    std::shared_ptr<SimulatedBattery> m_battery;
    std::shared_ptr<SimulatedDisplay> m_display;
    std::shared_ptr<SimulatedTorqueSensor> m_torqueSensor;
    std::shared_ptr<SimulatedRangeExtender> m_rangeExtender;
    std::jthread m_live;
};

} // namespace gantrel::test::quorra
