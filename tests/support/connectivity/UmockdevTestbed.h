#pragma once

#include <string>

namespace gantrel::test {

// Runs a test inside a umockdev testbed, where libudev sees the devices of a recorded file
// instead of the machine's own. The test process re-runs itself under "umockdev-run".
class UmockdevTestbed
{
public:
    // True inside the testbed (the re-run child).
    static bool active();

    // Re-runs the current gtest test under umockdev-run with the given device file and returns
    // the child's exit code (0 = the test passed inside the testbed). Output is forwarded.
    static int rerunCurrentTest(const std::string& deviceFile);

    // Removes a device (a /sys path as written in the device file) from the running testbed,
    // as if it had been unplugged.
    static void unplug(const std::string& sysPath);
};

} // namespace gantrel::test
