#pragma once
// A TCP client of the CAN simulator (connectivity::tcp::CANBroadcastServer), seen as a CAN
// interface: frames written here go to the hub as text lines, lines from the hub are dispatched
// as received frames. Lets a simulated module take part in the simulated bus as a separate
// client, the way an external bus simulator does.
#include "connectivity/CANif.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace gantrel::test {

class TcpSimulatorClient : public connectivity::CANif
{
public:
    // Connects to 127.0.0.1:port; nullptr when the connection fails.
    static std::shared_ptr<TcpSimulatorClient> connect(std::uint16_t port);
    ~TcpSimulatorClient() override;

    bool writeImpl(const connectivity::CANMessage &message) override;
    bool disconnect() override;
    bool isConnected() const override { return m_connected.load(); }
    connectivity::CANInterfaceType getCanType() const override { return connectivity::CANInterfaceType::TCP_CAN; }
    connectivity::CanConfig getCurrentCanConfig() const override { return connectivity::CanConfig::CLASSIC; }
    bool supportsConfig(connectivity::CanConfig) const override { return true; }

    explicit TcpSimulatorClient(int fd);

private:
    void readLoop(std::stop_token token);

    const int m_fd;
    std::atomic<bool> m_connected{true};
    std::mutex m_writeMutex;
    utility::WorkerThread m_reader;
};

} // namespace gantrel::test
