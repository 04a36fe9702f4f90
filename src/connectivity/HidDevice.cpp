#include "connectivity/HidDevice.h"

#include <hidapi.h>

#include <climits>
#include <cwchar>

namespace gantrel::connectivity {

namespace {

hid_device* handleOf(void* handle)
{
    return static_cast<hid_device*>(handle);
}

// hidapi is initialised once per process, on first use.
bool ensureHidapi()
{
    static const bool ok = hid_init() == 0;
    return ok;
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

HidDevice::HidDevice(Info info) : m_info(std::move(info)) {}

HidDevice::~HidDevice()
{
    std::lock_guard lock(m_mutex);
    if (m_handle)
        hid_close(handleOf(m_handle));
    m_handle = nullptr;
}

bool HidDevice::open()
{
    std::lock_guard lock(m_mutex);
    if (m_handle)
        return true;
    if (!ensureHidapi() || m_info.path.empty())
        return false;
    m_handle = hid_open_path(m_info.path.c_str());
    return m_handle != nullptr;
}

void HidDevice::close()
{
    std::lock_guard lock(m_mutex);
    if (m_handle)
        hid_close(handleOf(m_handle));
    m_handle = nullptr;
}

bool HidDevice::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}

int HidDevice::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::lock_guard lock(m_mutex);
    if (!m_handle)
        return -1;
    return hid_read_timeout(handleOf(m_handle), buffer.data(), buffer.size(), timeoutMs);
}

int HidDevice::write(std::span<const std::uint8_t> report)
{
    std::lock_guard lock(m_mutex);
    if (!m_handle)
        return -1;
    return hid_write(handleOf(m_handle), report.data(), report.size());
}

std::optional<std::string> HidDevice::getProductString()
{
    std::lock_guard lock(m_mutex);
    if (!m_handle)
        return std::nullopt;
    wchar_t text[256] = {};
    if (hid_get_product_string(handleOf(m_handle), text, sizeof text / sizeof text[0]) != 0 || text[0] == 0)
        return std::nullopt;
    return narrow(text);
}

} // namespace gantrel::connectivity
