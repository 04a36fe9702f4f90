// Reports from the Torvel unit's HID link: any sequence of reports is received as a transfer
// or refused, without reading past a report or writing past the 1024-byte receive buffer; a
// received transfer is handed over as its whole blocks only.
// The input is a series of reports, each a length byte (0: an empty read) and that many bytes.
// fuzz-links: gantrel_connectivity gantrel_test_support_connectivity
#include "connectivity/UsbHidModel.h"
#include "connectivity/xmodem/XmodemModel.h"
#include "fuzz/SilentConsole.h"
#include "support/connectivity/ScriptedHidDevice.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

class SizeCheckingObserver : public gantrel::connectivity::XmodemObserver
{
public:
    void handleData(std::span<const std::uint8_t> data) override
    {
        // Whole blocks of one transfer (none when the unit ended it at once), never more than
        // the receive buffer holds.
        using Link = gantrel::connectivity::xmodem::XmodemModel;
        if (data.size() > Link::kReceiveCapacity || data.size() % Link::kBlockSize != 0)
            __builtin_trap();
        // Every byte handed over is read, so a sanitizer sees a read past the transfer.
        volatile std::uint8_t sum = 0;
        for (const std::uint8_t b : data)
            sum = static_cast<std::uint8_t>(sum + b);
        (void)sum;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace gantrel;
    gantrel::fuzz::SilentConsole::install();

    auto device = std::make_shared<test::ScriptedHidDevice>();
    device->setMaxWait(std::chrono::milliseconds(0));
    connectivity::UsbHidModel model;
    model.setReportLength(38);
    model.setReadTimeout(0);
    if (!model.deviceConnect(device))
        return 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t length = std::min<std::size_t>(data[i], size - i - 1);
        ++i;
        if (length == 0)
            device->queueTimeout();
        else
            device->queueReport(QByteArray(reinterpret_cast<const char *>(data + i), static_cast<qsizetype>(length)));
        i += length;
    }
    SizeCheckingObserver observer;
    connectivity::xmodem::XmodemModel link(model, observer);
    try {
        while (link.receiveTransfer()) {
        }
    } catch (const std::exception &) {
        // a device failure ends the link, as on a real unit
    }
    model.deviceDisconnect();
    return 0;
}
