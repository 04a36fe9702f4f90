// Answers of the Torvel unit's HID bootloader to a firmware upload: whatever it answers, the
// upload reads no byte past an answer, reports progress within [0, 1] and ends with exactly one
// updateFinished. The input's first byte is the image length in bytes (0 to 255); then comes
// a series of answers, each a length byte (0: an empty read) and that many bytes. Once the
// answers run out the upload is stopped, so no input waits for a watchdog.
// fuzz-links: gantrel_arvion gantrel_connectivity
#include "arvion/firmwareupdate/USBFirmwareUpdater.h"
#include "connectivity/HidDevice.h"
#include "connectivity/UsbHidModel.h"
#include "fuzz/SilentConsole.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace {

using gantrel::arvion::firmwareupdate::USBFirmwareUpdater;

// Plays the answers in order; calls `exhausted` at the first read after the last one.
class AnswerSequence : public gantrel::connectivity::HidDevice
{
public:
    AnswerSequence(std::span<const std::uint8_t> input, std::function<void()> exhausted)
        : HidDevice(Info{"/fuzz/bootloader", 0x10C4, 0x1000}), m_input(input), m_exhausted(std::move(exhausted))
    {
    }
    bool open() override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    int read(std::span<std::uint8_t> buffer, int) override
    {
        if (m_at >= m_input.size()) {
            m_exhausted();
            return 0;
        }
        const std::size_t length = std::min<std::size_t>(m_input[m_at], m_input.size() - m_at - 1);
        ++m_at;
        const std::size_t n = std::min(length, buffer.size());
        std::copy_n(m_input.begin() + static_cast<std::ptrdiff_t>(m_at), n, buffer.begin());
        m_at += length;
        return static_cast<int>(n);
    }
    int write(std::span<const std::uint8_t> report) override { return static_cast<int>(report.size()); }

private:
    std::span<const std::uint8_t> m_input;
    std::function<void()> m_exhausted;
    std::size_t m_at = 0;
};

class CheckingListener : public gantrel::utility::ProgressNotifier
{
public:
    void updateProgress(double fraction) override
    {
        if (!(fraction >= 0.0 && fraction <= 1.0) || finished != 0)
            __builtin_trap();
    }
    void updateFinished(bool) override { ++finished; }
    int finished = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace gantrel;
    fuzz::SilentConsole::install();
    if (size == 0)
        return 0;
    const QByteArray image(static_cast<qsizetype>(data[0]), '\x5A');
    USBFirmwareUpdater *running = nullptr;
    auto device = std::make_shared<AnswerSequence>(std::span<const std::uint8_t>(data + 1, size - 1),
                                                   [&running] { running->requestStop(); });
    connectivity::UsbHidModel model;
    model.setReportLength(38);
    model.setReadTimeout(0);
    if (!model.deviceConnect(device))
        return 0;
    const auto listener = std::make_shared<CheckingListener>();
    // Time never ends an input: the watchdog is far away and a silence resends at once.
    USBFirmwareUpdater updater(model, image, listener,
                               {std::chrono::hours(1), std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    running = &updater;
    updater.run();
    if (listener->finished != 1 || updater.state() != 0)
        __builtin_trap();
    model.deviceDisconnect();
    return 0;
}
