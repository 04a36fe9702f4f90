#pragma once
// The unit's log memory: the logs it sent (only their numbers are kept), the number it
// announced and the share received so far.

#include "utility/Observable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>

namespace gantrel::arvion::torvel::properties {

class LogMemory : public utility::Observable
{
public:
    struct Log
    {
        std::int32_t number = 0;
    };
    static constexpr std::size_t kCountPayloadSize = 2;
    static constexpr std::size_t kLogPayloadSize = 44;

    // Answer [7,4]; false (nothing stored) when short.
    bool decodeNumberOfLogs(std::span<const std::uint8_t> payload);
    // Answer [7,5] or [7,6]: the number at 42; false (nothing filed) when short.
    bool decodeLog(std::span<const std::uint8_t> payload);

    // Files the log under its number. With a known count the progress becomes received /
    // announced (at most 1.0) and "changed" fires; before any count it stays 0 and nothing fires.
    void addLog(const Log& log);
    // Takes the announced count, resets the progress, fires "changed" and reports the count on
    // the console. The map stays.
    void setNumberOfLogs(std::int32_t count);
    // Count 0 and progress 0 without an event; the map stays.
    void reset();

    std::map<std::int32_t, Log> getLogs() const;
    std::int32_t getNumberOfLogs() const;
    double getProgress() const { return m_progress.load(); }

private:
    mutable std::mutex m_mutex;
    std::map<std::int32_t, Log> m_logs;
    std::int32_t m_numberOfLogs = 0;
    std::atomic<double> m_progress{0.0};
};

} // namespace gantrel::arvion::torvel::properties
