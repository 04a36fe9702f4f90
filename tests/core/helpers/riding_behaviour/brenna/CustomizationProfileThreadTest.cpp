#include "arvion/torvel/Torvel.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using gantrel::arvion::torvel::Torvel;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using gantrel::arvion::torvel::properties::RidingBehaviourData;
using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::riding_behaviour::CustomizationProfile;

// The unit's answers replace its record on the reader thread while the customizer writes a
// profile (reading the record's reactivity) and builds profiles from the record.
TEST(CustomizationProfileThreadTest, WritesWhileTheUnitsRecordIsReplaced)
{
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    auto& record = unit.getRidingBehaviourData();
    record.update({RidingBehaviourData::Mode{100, 15, 73, 1}, RidingBehaviourData::Mode{210, 35, 228, 2},
                   RidingBehaviourData::Mode{250, 60, 109, 3}});
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        for (int i = 0; !stop.load(); ++i) {
            const int r = i % 100;
            record.update({RidingBehaviourData::Mode{100, 15, 73, r}, RidingBehaviourData::Mode{210, 35, 228, r},
                           RidingBehaviourData::Mode{250, 60, 109, r}});
        }
    });
    std::size_t written = 0;
    for (int i = 0; i < 500; ++i) {
        CustomizationProfile::MODERATE().writeToTorvel(unit, AuthRoles::BASIC);
        const CustomizationProfile fromUnit(record, true);
        EXPECT_TRUE(fromUnit.hasEqualvalues(CustomizationProfile::MODERATE()));
    }
    stop = true;
    reader.join();
    // Every write reached the unit as one riding-behaviour frame.
    for (const QByteArray& frame : link.takeFrames())
        written += frame.size() == Torvel::kRidingBehaviourRequestSize && frame.at(0) == 3 && frame.at(1) == 5;
    EXPECT_EQ(written, 500U);
}
