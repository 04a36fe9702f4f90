#pragma once
// The Torvel unit's USB HID bootloader for tests: a HID device under the bootloader's product
// id that asks for an upload with 'C' when it is opened, takes 37-byte block packets (SOH,
// number, complement, 32 data bytes, CRC-16/XMODEM high and low), answers each with
// [ACK|NAK|CAN, number, complement], answers EOT with ACK or NAK, and keeps the image it got,
// so a test compares it byte for byte with what it sent (the last block filled with 0xFF).
//
// Faults are set before the upload: NAKs of one block, a mismatched ACK, a cancel, a block never
// answered, answered with a bare ACK byte or with an unknown code, NAKs of the EOT, and no start
// request at all.
// Answers are queued while the tool's write is under way, so the tool reads them at once.
//
// Whatever the check, a block past the end of the application flash (496 KiB) is answered
// with CAN, and the bootloader, still running, asks for a new upload with 'C'.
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
        // 0 to 255: after its NAKs, that block is answered with [code, number, complement] on
        // every try, a code that is neither ACK, NAK nor CAN (0x00, as a confused bootloader).
        int otherCode = -1;
        // NAKs to EOT before the ACK.
        int eotNaks = 0;
    };

    explicit SimulatedTorvelBootloader(std::string path = "/dev/hidraw-torvel-bl");

    // Applies to what arrives from now on.
    void setFaults(const Faults& faults);

    // The check a real bootloader makes before it starts what it received (off by default, so
    // that protocol tests may send any bytes). At EOT the image must open with the vector table
    // of the unit's controller: an initial stack pointer, word-aligned, inside the controller's
    // RAM (0x20000000, 128 KiB), and a reset handler in Thumb code inside the image as it lies
    // in the application flash (from 0x08004000, behind the bootloader); and the image must fit
    // that flash (496 KiB). A refused image is answered with CAN, and the bootloader, still
    // running, asks for a new upload with 'C'.
    void setChecksImage(bool on);
    static bool isStartableImage(const QByteArray& image);
    // A deterministic image of `size` bytes (at least 9) that passes the check.
    static QByteArray startableImage(qsizetype size);
    // Deterministic bytes whose blocks all differ (xorshift from the seed), for images of tests.
    static QByteArray noise(qsizetype size, std::uint32_t seed = 0x2545F491u);
    static constexpr std::uint32_t kRamStart = 0x20000000;
    static constexpr std::uint32_t kRamSize = 128 * 1024;
    static constexpr std::uint32_t kApplicationStart = 0x08004000;
    static constexpr std::uint32_t kApplicationSize = 496 * 1024;
    // EOTs answered with CAN because the image failed the check.
    int refusedCount() const;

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
    // The application flash as received: room for a whole application is taken once, so that
    // accepting a block only copies its bytes.
    std::vector<char> m_image;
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
    bool m_checksImage = false;
    int m_refused = 0;
};

} // namespace gantrel::test::arvion
