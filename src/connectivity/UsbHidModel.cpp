#include "connectivity/UsbHidModel.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/UsbHidIOError.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace gantrel::connectivity {

namespace {

constexpr const char* kReadError = "Cannot read from USB device!";
constexpr std::size_t kStackReport = 512;

} // namespace

bool UsbHidModel::deviceConnect(std::shared_ptr<HidDevice> device)
{
    deviceDisconnect();
    {
        std::lock_guard lock(m_mutex);
        m_device = device;
    }
    ConsoleLine::message() << "CONNECTED";
    if (!device)
        return false;
    return device->isOpen() || device->open();
}

bool UsbHidModel::deviceDisconnect()
{
    std::shared_ptr<HidDevice> device;
    {
        std::lock_guard lock(m_mutex);
        device = std::move(m_device);
        m_device.reset();
    }
    if (device && device->isOpen())
        device->close();
    return true;
}

std::shared_ptr<HidDevice> UsbHidModel::device() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

std::size_t UsbHidModel::deviceRead(std::span<std::uint8_t> buffer)
{
    return deviceRead(buffer, m_readTimeout.load());
}

std::size_t UsbHidModel::deviceRead(std::span<std::uint8_t> buffer, int timeoutMs)
{
    const auto current = device();
    if (!current)
        throw UsbHidIOError(kReadError);
    const std::size_t length = std::min(buffer.size(), kReadBufferSize);
    const int n = current->read(buffer.first(length), timeoutMs);
    if (n < 0)
        throw UsbHidIOError(kReadError);
    return static_cast<std::size_t>(n);
}

QByteArray UsbHidModel::deviceRead()
{
    std::array<std::uint8_t, kReadBufferSize> buffer{};
    const std::size_t n = deviceRead(buffer);
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(n));
}

bool UsbHidModel::deviceWrite(std::span<const std::uint8_t> data)
{
    const int reportLength = m_reportLength.load();
    // The report id takes the first byte, so report length - 1 bytes of data fit.
    if (reportLength < 1 || data.size() > static_cast<std::size_t>(reportLength - 1))
        return false;
    const auto current = device();
    if (!current || !current->isOpen())
        return false;
    // Left uninitialised: every byte of the report is written below (id, data, zero padding),
    // so a write does not clear the whole buffer first.
    std::array<std::uint8_t, kStackReport> stackReport;
    std::vector<std::uint8_t> heapReport;
    std::span<std::uint8_t> report;
    if (static_cast<std::size_t>(reportLength) <= stackReport.size()) {
        report = std::span<std::uint8_t>(stackReport.data(), static_cast<std::size_t>(reportLength));
    } else {
        heapReport.resize(static_cast<std::size_t>(reportLength));
        report = heapReport;
    }
    report[0] = 0x00;
    const auto padding = std::copy(data.begin(), data.end(), report.begin() + 1);
    std::fill(padding, report.end(), std::uint8_t{0});
    return current->write(report) >= 0;
}

bool UsbHidModel::deviceWrite(const QByteArray& data)
{
    return deviceWrite(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                     static_cast<std::size_t>(data.size())));
}

} // namespace gantrel::connectivity
