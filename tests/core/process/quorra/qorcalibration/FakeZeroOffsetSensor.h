#pragma once
// A scripted torque sensor for the zero-offset calibrator: a table that reads back what was
// last written, sampling windows from a script (delivered from a bus-like thread while the
// window is open) and heart-beats from a thread of their own while the sensor is connected.
#include "core/process/quorra/qorcalibration/ZeroOffsetSensor.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::core::test {

using helpers::qor_ms_ts_calibration::DTCLog;

class FakeZeroOffsetSensor : public helpers::qor_ms_ts_calibration::ZeroOffsetSensor
{
public:
    struct Window
    {
        double filteredAverage = 0.0;
        double peakToPeak = 4.0;
        double temperature = 20.0;
        bool withStatus = true;
        bool withSamples = true;
    };

    FakeZeroOffsetSensor()
        : m_heartBeats([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                // Delivered under its own lock, so that once a removal returns the consumer is
                // never called again, as the module guarantees.
                std::lock_guard delivery(m_delivery);
                std::function<void()> c;
                {
                    std::lock_guard lock(m_mutex);
                    if (m_connected)
                        c = m_heartBeat;
                }
                if (c)
                    c();
            }
        })
    {
    }
    ~FakeZeroOffsetSensor() override
    {
        m_heartBeats.request_stop();
        m_heartBeats.join();
    }

    // --- script ------------------------------------------------------------------------------
    std::atomic<bool> connected{true};
    quorra::ModuleType type = quorra::ModuleType::TORQUE_SENSOR;
    DTCLog table;
    int failingReads = 0;        // the first n reads fail
    bool dropAfterWrite = false; // leaves application mode and stops beating on a write
    std::vector<Window> windows; // one per sampling window, the last one repeats
    // Called on the calibrating thread once a window's samples are in, before the window's
    // time runs (index from 0); set before the run starts.
    std::function<void(int)> onWindowOpened;

    // --- what happened -----------------------------------------------------------------------
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> subscriptions{0};
    std::atomic<int> windowsOpened{0};

    bool isAppConnected() const override { return connected; }
    std::optional<quorra::ModuleType> moduleType() const override { return type; }

    std::optional<DTCLog> readDtc() override
    {
        std::lock_guard lock(m_mutex);
        if (reads++ < failingReads)
            return std::nullopt;
        return table;
    }

    void writeDtc(const std::array<float, DTCLog::LutSize>& values) override
    {
        std::lock_guard lock(m_mutex);
        ++writes;
        for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
            table.dtcLutValues[i] = values[i];
        table.dtcInhibit = true;
        ++table.dtcCounter;
        if (dropAfterWrite) {
            connected = false;
            m_connected = false;
        }
    }

    void subscribeHeartBeat(const void*, std::function<void()> consumer) override
    {
        std::lock_guard lock(m_mutex);
        ++subscriptions;
        m_heartBeat = std::move(consumer);
        m_connected = connected;
    }
    void subscribeStatus(const void*, std::function<void(double)> consumer) override
    {
        ++subscriptions;
        m_status = std::move(consumer);
    }
    void subscribeRsn(const void*, std::function<void(const quorra::torquesensor::RSN&)> consumer) override
    {
        ++subscriptions;
        const int index = windowsOpened++;
        const Window w = windows.empty() ? Window{} : windows[std::min<std::size_t>(index, windows.size() - 1)];
        // Deliver the window from another thread, as the bus does.
        auto status = m_status;
        std::thread([w, status, consumer] {
            const double half = w.peakToPeak / 2;
            for (int i = 0; i < 10 && w.withSamples; ++i) {
                const double f = w.filteredAverage + (i % 2 ? half : -half);
                consumer(quorra::torquesensor::RSN(f + 0.3, f, 0.0));
            }
            for (int i = 0; i < 3 && w.withStatus; ++i)
                status(w.temperature);
        }).join();
        if (onWindowOpened)
            onWindowOpened(index);
    }
    void removeSampleSubscribers(const void*) override {}
    void removeMonitorSubscribers(const void*) override
    {
        std::lock_guard delivery(m_delivery);
        std::lock_guard lock(m_mutex);
        m_heartBeat = nullptr;
        ++monitorStops;
    }
    std::atomic<int> monitorStops{0};

private:
    std::mutex m_delivery;
    std::mutex m_mutex;
    bool m_connected = true;
    std::function<void()> m_heartBeat;
    std::function<void(double)> m_status;
    std::jthread m_heartBeats;
};

} // namespace gantrel::core::test
