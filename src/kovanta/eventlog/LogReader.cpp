#include "kovanta/eventlog/LogReader.h"

namespace gantrel::kovanta::eventlog {

namespace {

// The reader while no event-log protocol is wired in: there are no records to read.
class NoLogReader : public LogReader
{
public:
    Records readAllLogs(const Progress &) override { return {}; }
};

} // namespace

std::unique_ptr<LogReader> makeLogReader(KovantaSystem &)
{
    return std::make_unique<NoLogReader>();
}

} // namespace gantrel::kovanta::eventlog
