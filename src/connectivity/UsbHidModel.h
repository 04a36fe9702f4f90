#pragma once
// Holds one HID device open and moves reports to and from it: blocking reads with a time-out
// and fixed-length writes (report id 0x00, then the data padded with zeros).
//
// The model takes no lock of its own beyond publishing its fields; its user keeps the reads and
// writes of one model on one thread at a time, while connect and disconnect may come from the
// scanner's thread.
#include "connectivity/HidDevice.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace gantrel::connectivity {

class UsbHidModel
{
public:
    static constexpr std::size_t kReadBufferSize = 200;

    UsbHidModel() = default;

    void setReadTimeout(int milliseconds) noexcept { m_readTimeout.store(milliseconds); }
    void setReportLength(int bytes) noexcept { m_reportLength.store(bytes); }
    int getReadTimeout() const noexcept { return m_readTimeout.load(); }
    int getReportLength() const noexcept { return m_reportLength.load(); }

    // Disconnects a previous device, stores this one and opens it unless already open; true
    // when it is open afterwards. The device stays stored when opening fails.
    bool deviceConnect(std::shared_ptr<HidDevice> device);
    // Closes the stored device's handle and forgets it; always true.
    bool deviceDisconnect();
    std::shared_ptr<HidDevice> device() const;

    // One report, waiting at most the read time-out: its bytes, empty on time-out. Throws
    // UsbHidIOError("Cannot read from USB device!") when the read fails or no device is open.
    QByteArray deviceRead();
    // The same into `buffer` (at least kReadBufferSize bytes): the count read, 0 on time-out.
    // Does not allocate.
    std::size_t deviceRead(std::span<std::uint8_t> buffer);
    // The same, waiting at most `timeoutMs` (0: only a look at what has arrived).
    std::size_t deviceRead(std::span<std::uint8_t> buffer, int timeoutMs);

    // Writes one report of report-length bytes: 0x00, the data, zero padding. False, with
    // nothing written, when the data do not fit (more than report length - 1 bytes), no device
    // is open, or the device refuses the write.
    bool deviceWrite(std::span<const std::uint8_t> data);
    bool deviceWrite(const QByteArray& data);

private:
    mutable std::mutex m_mutex; // guards m_device
    std::shared_ptr<HidDevice> m_device;
    std::atomic<int> m_readTimeout{250};
    std::atomic<int> m_reportLength{0};
};

} // namespace gantrel::connectivity
