#pragma once
// The two collections of the Brenna diagnosis page: the unit's fault memory and its battery
// (BMS) error memory. Each subscribes to the record, sends the read request, and gathers what
// arrives on the link's decoder threads until everything announced is in, the unit has been
// silent for the record's silence limit, the unit has gone, or the page's stop came.
//
// Threads: a collection blocks (the fault count request, the polling sleeps), so it runs on a
// task of the shared pool, never on the UI thread. The subscribers run on the decoder threads;
// what they write (items, time of the last item, announced count) is locked or atomic.
#include "arvion/torvel/properties/BMSError.h"
#include "arvion/torvel/properties/Fault.h"

#include <QList>

#include <chrono>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::basic::controllers {

class DiagnosisTaskContext;

class TorvelFaultCollection
{
public:
    struct Timings
    {
        // Between two checks of a running collection.
        std::chrono::milliseconds poll{500};
        // Silence after the request or the last item that ends a collection.
        std::chrono::milliseconds faultSilence{2001};
        std::chrono::milliseconds batterySilence{4001};
    };

    TorvelFaultCollection() = delete;

    // Every fault received, in no particular order (a later fault of the same number replaces
    // the earlier one). Prints "Reading Faults", the count line on standard output and
    // "Finished Reading Faults".
    static QList<arvion::torvel::properties::Fault> readFaults(arvion::torvel::Torvel& torvel,
                                                               DiagnosisTaskContext& context, const Timings& timings);
    // One row per battery error number (a later row of the same number replaces the earlier one).
    static QList<arvion::torvel::properties::BMSErrorRowPerFlag>
    readBatteryFaults(arvion::torvel::Torvel& torvel, DiagnosisTaskContext& context, const Timings& timings);
};

} // namespace gantrel::basic::controllers
