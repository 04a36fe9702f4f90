// The display's DFU package at its unpacking caps.
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"

#include "support/utility/ZipCapCases.h"

#include <gtest/gtest.h>

namespace {

using gantrel::core::process::FWUpdate::QorFWUpdater;

// 32 entries, 16 MiB an entry and 32 MiB in all give the init packet and the image; one entry or
// one byte more gives nothing, whatever the headers declare.
TEST(DisplayPackageLimitsTest, PackageExactlyAtItsCapsIsReadAndOneOverYieldsNothing)
{
    const QByteArray init("init packet");
    const QByteArray image("display image");
    const std::vector<gantrel::test::ZipBombEntry> needed{{"app.dat", init}, {"app.bin", image}};
    // The caps a display package is promised, stated here rather than read from the reader.
    constexpr gantrel::utility::ZipperLimits caps{16ull << 20, 32ull << 20, 32};
    for (const auto& c : gantrel::test::zipCapCases(caps, needed, QStringLiteral("pad.txt"))) {
        SCOPED_TRACE(c.name);
        const std::map<QString, QByteArray> parts = QorFWUpdater::parseZipFile(gantrel::test::zipBomb(c.entries));
        if (c.accepted) {
            EXPECT_EQ(parts, (std::map<QString, QByteArray>{{"initPacket", init}, {"firmware", image}}));
        } else {
            EXPECT_TRUE(parts.empty()) << parts.size() << " parts";
        }
    }
}

} // namespace
