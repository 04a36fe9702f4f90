// The software version read from the application device's USB product text, including the
// unit's one-character minor versions of 10 and more.
#include "arvion/torvel/Torvel.h"

#include <gtest/gtest.h>

namespace {

using gantrel::arvion::torvel::Torvel;

TEST(TorvelParseProductVersion, ReadsTheVersionAfterTheLastV)
{
    struct Case
    {
        const char* product;
        double version;
    };
    const Case cases[] = {
        {"Arvion Torvel v2.21", 2.21},
        {"Arvion Torvel v2.E", 2.21},  // 'E' is 48 + 21
        {"Arvion Torvel v2.<", 2.12},  // '<' is 48 + 12
        {"Arvion Torvel v2.:", 2.10},  // ':' is 48 + 10
        {"Arvion Torvel v2.5b", 2.05}, // a digit with more after it is one digit
        {"Arvion Torvel v2.5", 2.5},
        {"Arvion Torvel v2.0", 2.0},
        {"Torvel v1.9.3", 1.09},
        {"v 2.11 ", 2.11},
        {"2.21", 2.21}, // no v: the whole text
        {"Arvion Torvel v3", 3.0},
        {"Arvion Torvel vers2.11", 0.0}, // the last v is in "vers"
        {"Arvion Torvel", 0.0},          // "el" after the v
        {"Arvion Torvel v2.", 0.0},      // empty second piece
        {"Arvion Torvel vx.E", 0.0},     // first piece not a number
        {"Arvion Torvel v2.#", 0.0},     // below '0': no number
        {"Arvion Torvel v", 0.0},
        {"", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Torvel::parseProductForVersion(QString::fromUtf8(c.product)), c.version) << c.product;
}

} // namespace
