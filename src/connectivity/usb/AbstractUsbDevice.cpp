#include "connectivity/usb/AbstractUsbDevice.h"

namespace gantrel::connectivity::usb {

std::string AbstractUsbDevice::toString() const
{
    std::string out;
    appendTree(out, 0);
    return out;
}

void AbstractUsbDevice::appendTree(std::string& out, int depth) const
{
    if (depth == 0) {
        out += ' ';
    } else {
        out += '\n';
        out.append(static_cast<size_t>(4 * depth - 3), ' ');
        out += "|-- ";
    }
    out += m_data.name;
    if (!m_data.vendor.empty())
        out += " (" + m_data.vendor + ")";
    if (!m_data.serialNumber.empty())
        out += " [s/n: " + m_data.serialNumber + "]";
    for (const auto& child : m_data.connectedDevices) {
        if (auto abstractChild = std::dynamic_pointer_cast<const AbstractUsbDevice>(child))
            abstractChild->appendTree(out, depth + 1);
    }
}

} // namespace gantrel::connectivity::usb
