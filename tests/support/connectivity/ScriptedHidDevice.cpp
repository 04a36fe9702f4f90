#include "support/connectivity/ScriptedHidDevice.h"

#include <algorithm>

namespace gantrel::test {

ScriptedHidDevice::ScriptedHidDevice()
    : HidDevice(Info{"/scripted/hid", 0x10C4, 0x1001, "SN1", "maker", "Scripted unit"})
{
}

ScriptedHidDevice::ScriptedHidDevice(Info info) : HidDevice(std::move(info))
{
    m_product = this->info().product;
}

std::size_t ScriptedHidDevice::pendingReports() const
{
    std::lock_guard lock(m_mutex);
    return m_input.size();
}

void ScriptedHidDevice::clearInput()
{
    std::lock_guard lock(m_mutex);
    m_input.clear();
}

bool ScriptedHidDevice::open()
{
    std::lock_guard lock(m_mutex);
    if (!m_open && m_openable) {
        m_open = true;
        ++m_openCount;
    }
    return m_open;
}

void ScriptedHidDevice::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
}

bool ScriptedHidDevice::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

int ScriptedHidDevice::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto wait = std::min(std::chrono::milliseconds(std::max(timeoutMs, 0)), m_maxWait);
    m_changed.wait_for(lock, wait, [&] { return !m_input.empty() || !m_open || m_readFails; });
    if (!m_open || m_readFails)
        return -1;
    if (m_input.empty())
        return 0;
    const std::optional<QByteArray> next = std::move(m_input.front());
    m_input.pop_front();
    if (!next)
        return 0;
    const std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(next->size()));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(next->constData()), n, buffer.begin());
    return static_cast<int>(n);
}

int ScriptedHidDevice::write(std::span<const std::uint8_t> report)
{
    const QByteArray bytes(reinterpret_cast<const char*>(report.data()), static_cast<qsizetype>(report.size()));
    Responder responder;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open || m_writeFails)
            return -1;
        m_written.push_back(bytes);
        responder = m_responder;
    }
    m_changed.notify_all();
    if (responder)
        responder(bytes);
    return static_cast<int>(report.size());
}

std::optional<std::string> ScriptedHidDevice::getProductString()
{
    std::lock_guard lock(m_mutex);
    return m_product;
}

void ScriptedHidDevice::setOpenable(bool openable)
{
    std::lock_guard lock(m_mutex);
    m_openable = openable;
}

void ScriptedHidDevice::setWriteFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_writeFails = fails;
}

void ScriptedHidDevice::setProduct(std::optional<std::string> product)
{
    std::lock_guard lock(m_mutex);
    m_product = std::move(product);
}

void ScriptedHidDevice::setMaxWait(std::chrono::milliseconds wait)
{
    std::lock_guard lock(m_mutex);
    m_maxWait = wait;
}

int ScriptedHidDevice::openCount() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

void ScriptedHidDevice::setResponder(Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void ScriptedHidDevice::queueReport(const QByteArray& report)
{
    {
        std::lock_guard lock(m_mutex);
        m_input.emplace_back(report);
    }
    m_changed.notify_all();
}

void ScriptedHidDevice::queueTimeout()
{
    {
        std::lock_guard lock(m_mutex);
        m_input.emplace_back(std::nullopt);
    }
    m_changed.notify_all();
}

std::vector<QByteArray> ScriptedHidDevice::writtenReports() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

bool ScriptedHidDevice::waitForWrites(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_written.size() >= count; });
}

void ScriptedHidDevice::setReadFails(bool fails)
{
    {
        std::lock_guard lock(m_mutex);
        m_readFails = fails;
    }
    m_changed.notify_all();
}

} // namespace gantrel::test
