// The exact bytes of every write frame the model sends, as the unit receives them over the link:
// drive configuration [3,1], remote settings [3,4], riding behaviour [3,5] and battery firmware
// chunk [16,1], for ordinary values, zeros, field maxima and values wider than their fields.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/usb/USBCommunicator.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using gantrel::arvion::torvel::usb::USBCommunicator;
using gantrel::test::arvion::TorvelOnSimulatedUnit;

namespace {

// The one frame the unit received since the last take (empty when there was not exactly one).
QByteArray onlyFrame(TorvelOnSimulatedUnit& link)
{
    const std::vector<QByteArray> frames = link.takeFrames();
    return frames.size() == 1 ? frames.front() : QByteArray();
}

TEST(TorvelWriteFramesTest, WriteFramesCarryTheseBytes)
{
    TorvelOnSimulatedUnit link(2.21);
    auto& torvel = link.torvel();

    struct Configuration
    {
        const char* name;
        std::int32_t shaftOffset, wheelDiameter, bikeMaxGearRatio, maxBikeSpeed, maxMotorRpmNoSs;
        bool remoteEnabled;
        std::int32_t defaultSupportLevel;
        bool logsEnabled;
        std::int32_t maxWattsLevel1, maxWattsLevel2, maxWattsLevel3, logsPeriod;
        bool batteryModeEnabled;
        std::int32_t controlBoardOffset, gearOffset, powerBoardOffset;
        bool v12ConnectorBoxEnabled;
        std::int32_t wheelLengthAdjustment;
        const char* hex;
    };
    const Configuration configurations[] = {
        {"ordinary", 512,
         2200,       40,
         700,        4000,
         true,       2,
         true,       150,
         250,        350,
         10,         false,
         5,          -3,
         0,          true,
         4,          "03010002f4010f000000980828bc02a00f5a025a9600fa005e010a00a5fffd05fd005a00000400000000"},
        {"zeros", 0,     0,     0,
         0,       0,     false, 0,
         false,   0,     0,     0,
         0,       false, 0,     0,
         0,       false, 0,     "03010000f4010f00000000000000000000a500a50000000000000000a5ffff000000a500000000000000"},
        {"fieldMaxima",
         0xFFFF,
         65535,
         255,
         65535,
         65535,
         true,
         255,
         true,
         65535,
         65535,
         65535,
         65535,
         true,
         127,
         -128,
         -1,
         true,
         -128,
         "0301fffff4010f000000ffffffffffffff5aff5affffffffffffffff5a00007f80ff5a00008000000000"},
        {"widerThanTheirFields",
         0x12345,
         70000,
         256,
         -1,
         65536,
         false,
         256,
         false,
         -1,
         0x10000,
         0x1FFFF,
         -32768,
         false,
         128,
         255,
         -129,
         false,
         127,
         "03014523f4010f000000701100ffff0000a500a5ffff0000ffff0080a5badc80ff7fa500007f00000000"},
    };
    for (const Configuration& c : configurations) {
        torvel.writeConfigurationData(c.shaftOffset, c.wheelDiameter, c.bikeMaxGearRatio, c.maxBikeSpeed,
                                      c.maxMotorRpmNoSs, c.remoteEnabled, c.defaultSupportLevel, c.logsEnabled,
                                      c.maxWattsLevel1, c.maxWattsLevel2, c.maxWattsLevel3, c.logsPeriod,
                                      c.batteryModeEnabled, c.controlBoardOffset, c.gearOffset, c.powerBoardOffset,
                                      c.v12ConnectorBoxEnabled, c.wheelLengthAdjustment);
        EXPECT_EQ(onlyFrame(link).toHex(), QByteArray(c.hex)) << c.name;
    }

    struct RidingBehaviour
    {
        const char* name;
        std::array<std::int32_t, 12> values; // per mode max power, support factor, ramp-up; reactivities
        const char* hex;
    };
    const RidingBehaviour ridingBehaviours[] = {
        {"ordinary",
         {100, 15, 73, 210, 35, 228, 250, 60, 109, 1, 2, 3},
         "0305490f006400e42300d2006d3c00fa00010203ffffffffffffffffffffffffffffffffffffffffffffffff"},
        {"zeros", {}, "0305000000000000000000000000000000000000ffffffffffffffffffffffffffffffffffffffffffffffff"},
        {"fieldMaxima",
         {65535, 65535, 255, 65535, 65535, 255, 65535, 65535, 255, 255, 255, 255},
         "0305ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
        {"widerThanTheirFields",
         {70000, -1, 256, 0x10000, 0x1FFFF, -1, -32768, 431, 300, 256, -1, 0x1FF},
         "030500ffff7011ffffff00002caf01008000ffffffffffffffffffffffffffffffffffffffffffffffffffff"},
    };
    for (const RidingBehaviour& r : ridingBehaviours) {
        const auto& v = r.values;
        torvel.writeRidingBehaviourData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
        EXPECT_EQ(onlyFrame(link).toHex(), QByteArray(r.hex)) << r.name;
    }

    struct Remote
    {
        const char* name;
        double softwareVersion;
        bool inverseDirection;
        std::int32_t touch;
        bool swipeEnabled;
        std::int32_t swipeTimeout;
        bool raw;
        const char* hex;
    };
    const Remote remotes[] = {
        {"percentage", 2.21, true, 555, true, 30, false, "030401fe4c045a1e38a5"},
        {"percentageOfNoTouch", 2.11, false, 0, false, 0, false, "030400ff4c04a50001a5"},
        {"percentageCutToItsRange", 2.11, true, 1500, true, 300, false, "030401fe4c045a2c64a5"},
        {"levelAboveTen", 2.10, false, 555, false, 3, false, "030400ff5301a5030000"},
        {"levelBelowTen", 2.08, false, 200, false, 3, false, "030400ff7401a5030000"},
        {"levelHalfGoesUp", 2.10, false, 25, true, 255, false, "030400ff7a015aff0000"},
        {"raw", 2.21, true, 777, false, 0, true, "030401fe0903a500005a"},
        {"rawBelowOne", 2.21, false, -5, false, 0, true, "030400ff0000a500005a"},
    };
    for (const Remote& r : remotes) {
        torvel.getStatus().setSoftwareVersion(r.softwareVersion);
        torvel.writeRemoteConfigurationData(r.inverseDirection, r.touch, r.swipeEnabled, r.swipeTimeout, r.raw);
        EXPECT_EQ(onlyFrame(link).toHex(), QByteArray(r.hex)) << r.name;
    }

    struct BatteryChunk
    {
        const char* name;
        std::int32_t number;
        const char* head; // group, item, chunk number low byte first; the 500 image bytes follow
    };
    const BatteryChunk chunks[] = {
        {"first", 0, "10010000"},
        {"ordinary", 300, "10012c01"},
        {"last16Bit", 65535, "1001ffff"},
        {"widerThanItsField", 0x12345, "10014523"},
    };
    std::array<std::uint8_t, USBCommunicator::kBatteryChunkSize> image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const QByteArray imageBytes(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
    for (const BatteryChunk& c : chunks) {
        (void)torvel.getCommunicator().writeBatteryFWChunk(c.number, image);
        EXPECT_EQ(onlyFrame(link).toHex(), (QByteArray::fromHex(c.head) + imageBytes).toHex()) << c.name;
    }
}

} // namespace
