#pragma once
// One progress or result call an update window received from an updater, so that a recording
// caller keeps both kinds in the order they came.
#include <gtest/gtest.h>

#include <ostream>

namespace gantrel::core::process::FWUpdate::test {

struct DeviceEvent
{
    bool isResult = false;
    double value = 0; // the fraction; 1 or 0 for a result

    static DeviceEvent progress(double fraction) { return {false, fraction}; }
    static DeviceEvent result(bool success) { return {true, success ? 1.0 : 0.0}; }
    friend bool operator==(const DeviceEvent&, const DeviceEvent&) = default;
    friend void PrintTo(const DeviceEvent& e, std::ostream* os)
    {
        if (e.isResult)
            *os << (e.value != 0 ? "result(true)" : "result(false)");
        else
            *os << "progress(" << ::testing::PrintToString(e.value) << ")";
    }
};

} // namespace gantrel::core::process::FWUpdate::test
