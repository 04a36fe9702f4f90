#pragma once
// The reading of the Kovanta components' event logs as the system hands it on: every connected
// logging module's records in one list, with progress.
#include <functional>
#include <memory>
#include <vector>

namespace gantrel::kovanta {
class KovantaSystem;
}

namespace gantrel::kovanta::eventlog {

class BikeLog;

class LogReader
{
public:
    using Progress = std::function<void(double fraction)>;
    using Records = std::vector<std::shared_ptr<const BikeLog>>;
    // The decoded records of one block, as soon as that block is decoded and no later copy put it
    // in question.
    using BlockConsumer = std::function<void(const Records &block)>;

    virtual ~LogReader() = default;

    // Blocks the calling worker; an interruption of that worker raises utility::InterruptedError.
    virtual Records readAllLogs(const Progress &progress, const BlockConsumer &blockConsumer) = 0;
};

// The reader over the system's logging modules (called at the end of the system's constructor).
std::unique_ptr<LogReader> makeLogReader(KovantaSystem &system);

} // namespace gantrel::kovanta::eventlog
