#pragma once
// Reads the event logs of every logging module of a Kovanta bike in one run: each module's
// layout, then its block states, then the FULL and ACTIVE blocks, each split into 32-byte
// records and decoded (the last slot first). A block's records go on once the module's next
// block was read (after its last block, once the link was quiet): a late copy showing up there
// may put the block in question, and it is then read again first. Progress goes 0.0, +0.01 per module, +0.02 per
// module with a layout, then the blocks share the rest; a second run while one is under way
// gets nothing at once.
#include "kovanta/DeviceRole.h"
#include "kovanta/eventlog/ComponentLogReader.h"
#include "kovanta/eventlog/LogReader.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace gantrel::kovanta::eventlog {

class EventLogReader : public LogReader
{
public:
    struct Timings
    {
        std::chrono::milliseconds blockPause{20}; // before each block and after each failed attempt
        int blockAttempts = 10;
        ComponentLogReader::Timings transfer;
    };

    // Readers for the battery, drive unit, VCU, connector bracket and torque sensor, in that order.
    explicit EventLogReader(KovantaSystem &system);
    EventLogReader(KovantaSystem &system, Timings timings);

    Records readAllLogs(const Progress &progress, const BlockConsumer &blockConsumer) override;
    // The decoded records of one block, the last slot first; a slot that fails is dropped.
    static Records parseBlockLogs(const LogBlockInfo &block, const QByteArray &bytes, DeviceRole role);

    bool isReading() const { return m_reading.load(); }

private:
    std::vector<std::pair<DeviceRole, std::unique_ptr<ComponentLogReader>>> m_readers;
    const Timings m_timings;
    std::atomic<bool> m_reading{false};
};

} // namespace gantrel::kovanta::eventlog
