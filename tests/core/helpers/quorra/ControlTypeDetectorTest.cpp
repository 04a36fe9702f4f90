#include "core/helpers/quorra/ControlTypeDetector.h"

#include <gtest/gtest.h>

using gantrel::core::helpers::ControlTypeDetector;
using ControlType = gantrel::quorra::display::Display::ControlType;

namespace {

struct Case
{
    const char *serial;
    ControlType expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << '"' << c.serial << '"';
}

class ControlTypeDetectorTest : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(ControlTypeDetectorTest, DerivesTheRemoteFromItsSerialNumber)
{
    EXPECT_EQ(ControlTypeDetector::detectBySerialNumber(QString::fromUtf8(GetParam().serial)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Serials, ControlTypeDetectorTest,
                         testing::Values(
                             // 3 digits, the digit 0, the article, the running number
                             Case{"123"
                                  "0"
                                  "13102"
                                  "0016820",
                                  ControlType::ROAD},
                             Case{"123"
                                  "0"
                                  "13102"
                                  "0016821",
                                  ControlType::ROAD_NEW},
                             Case{"123"
                                  "0"
                                  "13103"
                                  "0000001",
                                  ControlType::ROAD},
                             Case{"123"
                                  "0"
                                  "13103"
                                  "9999999",
                                  ControlType::ROAD_NEW},
                             Case{"123"
                                  "0"
                                  "13101"
                                  "0000000",
                                  ControlType::RING},
                             Case{"123"
                                  "0"
                                  "53101"
                                  "0000000",
                                  ControlType::MODE},
                             Case{"123"
                                  "0"
                                  "13104"
                                  "0000000",
                                  ControlType::NA},
                             Case{"  1230131010000000 ", ControlType::RING},
                             Case{"\t1230131010000000\n", ControlType::RING},
                             Case{"1231131010000000", ControlType::NA},  // 1 instead of 0 in the fourth place
                             Case{"123013101000000", ControlType::NA},   // 15 digits
                             Case{"12301310100000000", ControlType::NA}, // 17 digits
                             Case{"123013101000000A", ControlType::NA}, Case{"1230 31010000000", ControlType::NA},
                             Case{"", ControlType::NA}, Case{"   ", ControlType::NA}));
