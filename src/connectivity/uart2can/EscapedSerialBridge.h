#pragma once
// The part both serial CAN bridges share: a CAN interface over a USB serial device whose frames
// are escaped serial frames. It attaches to the device, feeds what arrives into the frame
// receiver, paces the writers and detaches when the device goes; a bridge adds its body layout.
// Bad frames (over-long, or what the bridge's parseData rejects) are counted in badFrames(): one
// console line per report period at most.
#include "connectivity/BadInputReport.h"
#include "connectivity/CANif.h"
#include "connectivity/ConsoleLine.h"
#include "connectivity/SendPacer.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"
#include "connectivity/uart2can/EscapedFrameReceiver.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace gantrel::connectivity::uart2can {

class EscapedSerialBridge : public CANif, public SerialDeviceObserver
{
public:
    ~EscapedSerialBridge() override;

    // Attaches to the device's observers when it is connected.
    void connect();
    bool disconnect() override;
    bool isConnected() const override;

    void handleData(std::span<const std::uint8_t> chunk) override;
    void handleState(bool connected) override;

    // Handles one complete, unescaped body.
    virtual void parseData(std::span<const std::uint8_t> body) = 0;

    const std::shared_ptr<SerialDevice>& device() const { return m_device; }

protected:
    // `name` (a literal) starts the line of a dropped over-long frame and the count lines of
    // bad frames, which are printed as `badKind`, at most one a `reportPeriod`.
    // A bridge calls connect() once its own members are made, and disconnect() in its
    // destructor, so that no body reaches a half-made or half-gone bridge.
    EscapedSerialBridge(std::shared_ptr<SerialDevice> device, std::chrono::nanoseconds sendSpacing, const char* name,
                        ConsoleLine::Kind badKind, std::chrono::milliseconds reportPeriod);

    // Where parseData reports a body it drops as bad.
    BadInputReport& badFrames() { return m_badFrames; }

    // Writes one serial frame, paced after the other writers, and reports `message` as sent.
    bool writeFrame(std::span<const std::uint8_t> frame, const CANMessage& message);
    const std::string& serialNumber() const { return m_serialNumber; }

private:
    const std::string m_overlongText; // the line of an over-long frame, fixed at construction
    BadInputReport m_badFrames;
    EscapedFrameReceiver m_receiver;
    std::mutex m_resetMutex; // around m_receiver.reset(); feeding runs on the device thread only
    std::shared_ptr<SerialDevice> m_device;
    std::string m_serialNumber;
    SendPacer m_pacer;
};

} // namespace gantrel::connectivity::uart2can
