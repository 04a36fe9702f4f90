#pragma once
// A HID device for tests that plays the other end: reports the code under test writes are
// recorded and handed to a responder, which may queue input reports; reads return queued
// reports in order, or time out (0) after the read time-out (capped, so tests stay fast).
#include "connectivity/HidDevice.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::test {

class ScriptedHidDevice : public connectivity::HidDevice
{
public:
    // Called with each written report (report id first), under no lock; may call queueReport.
    using Responder = std::function<void(const QByteArray& report)>;

    ScriptedHidDevice();
    // A device with its own enumeration record (path, ids, product text).
    explicit ScriptedHidDevice(Info info);

    bool open() override;
    void close() override;
    bool isOpen() const override;
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    int write(std::span<const std::uint8_t> report) override;
    std::optional<std::string> getProductString() override;

    void setResponder(Responder responder);
    void queueReport(const QByteArray& report);
    // An empty read (a time-out) at this point of the input, without waiting.
    void queueTimeout();
    std::vector<QByteArray> writtenReports() const;
    // Input reports (and time-outs) queued and not read yet.
    std::size_t pendingReports() const;
    // Drops them.
    void clearInput();
    // Waits until at least `count` reports have been written.
    bool waitForWrites(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void setOpenable(bool openable);
    void setWriteFails(bool fails);
    void setReadFails(bool fails);
    void setProduct(std::optional<std::string> product);
    // Longest real wait of an empty read.
    void setMaxWait(std::chrono::milliseconds wait);
    int openCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::optional<QByteArray>> m_input; // nullopt: a time-out
    std::vector<QByteArray> m_written;
    Responder m_responder;
    bool m_open = false;
    bool m_openable = true;
    bool m_writeFails = false;
    bool m_readFails = false;
    int m_openCount = 0;
    std::optional<std::string> m_product;
    std::chrono::milliseconds m_maxWait{5};
};

} // namespace gantrel::test
