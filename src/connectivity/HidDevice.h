#pragma once
// A HID device as the HID enumeration reports it, with its open handle (hidapi). The handle
// belongs to this object, so every holder of the same device sees whether it is open; the
// scanner closes a lost device's handle, after which reads and writes fail.
//
// Thread-safe: the handle is guarded, so a close from the scanner's thread waits for a read
// in progress on the link's thread. The I/O operations are virtual so that tests can stand in
// a scripted device.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace gantrel::connectivity {

class HidDevice
{
public:
    // What hid_enumerate reports about a device (strings converted to UTF-8).
    struct Info
    {
        std::string path;
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        // Every member has an initializer, so a partial brace list ({path, vendor, product})
        // leaves the rest empty without a missing-initializer warning.
        std::string serialNumber{};
        std::string manufacturer{};
        std::string product{};
        std::uint16_t releaseNumber = 0;
        std::uint16_t usagePage = 0;
        std::uint16_t usage = 0;
        int interfaceNumber = -1;
    };

    explicit HidDevice(Info info);
    // Closes the handle when open.
    virtual ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    const Info& info() const noexcept { return m_info; }
    const std::string& getPath() const noexcept { return m_info.path; }
    std::uint16_t getVendorId() const noexcept { return m_info.vendorId; }
    std::uint16_t getProductId() const noexcept { return m_info.productId; }

    // Opens the device by its path unless open; true when open afterwards.
    virtual bool open();
    virtual void close();
    virtual bool isOpen() const;
    // One input report into `buffer`, waiting at most timeoutMs: bytes read, 0 on time-out,
    // -1 on error (including not open).
    virtual int read(std::span<std::uint8_t> buffer, int timeoutMs);
    // One output report, report id first: bytes written, -1 on error (including not open).
    virtual int write(std::span<const std::uint8_t> report);
    // The product string the open device reports, or nothing.
    virtual std::optional<std::string> getProductString();

private:
    Info m_info;
    mutable std::mutex m_mutex;
    void* m_handle = nullptr; // hid_device*
};

} // namespace gantrel::connectivity
