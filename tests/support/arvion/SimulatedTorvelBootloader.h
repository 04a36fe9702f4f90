#pragma once
// The Torvel unit's USB HID bootloader for tests: a HID device under the bootloader's product
// id that asks for an upload with 'C' when it is opened, takes 37-byte block packets (SOH,
// number, complement, 32 data bytes, CRC-16/XMODEM high and low), answers each with
// [ACK|NAK|CAN, number, complement], answers EOT with ACK or NAK, and keeps the image it got,
// so a test compares it byte for byte with what it sent (the last block filled with 0xFF).
//
// Faults are set before the upload: NAKs of one block, a mismatched ACK, a cancel, a block never
// answered or answered with a bare ACK byte, NAKs of the EOT, and no start request at all.
// Answers are queued while the tool's write is under way, so the tool reads them at once.
//
// Each open starts a new session (as the unit restarting into its bootloader would); what a
// session received stays readable after the device is closed, until the next open.
//
// Plug it with plugInto (FakeUsbBus::plugHid of its info()) and hand out the object itself as
// the HidDevice of its path (the scanner's makeHidDevice). Thread-safe.
#include "connectivity/HidDevice.h"
#include "support/connectivity/ScriptedHidDevice.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace gantrel::test {
class FakeUsbBus;
}

namespace gantrel::test::arvion {

class SimulatedTorvelBootloader : public connectivity::HidDevice
{
public:
    struct Faults
    {
        // 'C' reports queued each time the device is opened; 0: the bootloader never asks.
        int startRequests = 1;
        // The block the block faults apply to, counted from 1 in the order received (block 256
        // carries number 0).
        std::size_t faultyBlock = 1;
        // NAKs to that block before it is acknowledged.
        int naks = 0;
        // The first answer to that block is an ACK carrying the next block's number.
        bool mismatchedAck = false;
        // That block is answered with CAN.
        bool cancel = false;
        // That block is never answered.
        bool silent = false;
        // That block is answered with a lone ACK byte, without block number and complement.
        bool bareAck = false;
        // NAKs to EOT before the ACK.
        int eotNaks = 0;
    };

    explicit SimulatedTorvelBootloader(std::string path = "/dev/hidraw-torvel-bl");

    // Applies to what arrives from now on.
    void setFaults(const Faults& faults);

    void plugInto(FakeUsbBus& bus) const;
    void unplugFrom(FakeUsbBus& bus) const;

    // The image kept so far: the data of every accepted block, in order.
    QByteArray image() const;
    // True once an EOT was acknowledged.
    bool finished() const;
    // Every block packet received (37 bytes, without report id), repeats included, while
    // packets are kept (the default); packetCount counts them in any case.
    std::vector<QByteArray> packets() const;
    std::size_t packetCount() const;
    void setKeepPackets(bool keep);
    int eotCount() const;
    // Reports written to the device (report id first), packets and EOTs alike.
    std::size_t writeCount() const { return m_port.writtenReports().size(); }
    // `image` as the bootloader keeps it: filled up with 0xFF to whole 32-byte blocks.
    static QByteArray padded(const QByteArray& image);

    bool open() override;
    void close() override;
    bool isOpen() const override;
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    int write(std::span<const std::uint8_t> report) override;
    std::optional<std::string> getProductString() override;

private:
    void handleReport(const QByteArray& report);
    void handlePacket(const char* packet);
    void answer(std::uint8_t code, std::uint8_t number);

    ScriptedHidDevice m_port;
    mutable std::mutex m_mutex;
    Faults m_faults;
    QByteArray m_image;
    std::vector<QByteArray> m_packets;
    bool m_keepPackets = true;
    std::size_t m_packetCount = 0;
    // Block answers by code and number, made once (queued copies share them).
    std::vector<QByteArray> m_answers;
    std::uint8_t m_expected = 1;
    std::size_t m_accepted = 0;
    int m_naksSent = 0;
    bool m_mismatchSent = false;
    int m_eots = 0;
    bool m_finished = false;
};

} // namespace gantrel::test::arvion
