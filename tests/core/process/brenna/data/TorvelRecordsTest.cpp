// The unit's records reach the Brenna bike block as report objects, in their own order and
// with their own null policy, without their text being parsed again.
#include "core/process/brenna/data/TorvelRecords.h"

#include "arvion/torvel/properties/LiveData.h"
#include "arvion/torvel/properties/RemoteOEMData.h"
#include "arvion/torvel/properties/SystemInfoData.h"

#include <gtest/gtest.h>

#include <vector>

using gantrel::core::data::TorvelRecords;
namespace props = gantrel::arvion::torvel::properties;

TEST(TorvelRecordsObjects, RecordMembersBecomeTheSameJson)
{
    props::SystemInfoData system;
    std::vector<std::uint8_t> payload(40, 0);
    payload[0] = 2;
    payload[1] = 2;
    payload[29] = 2;
    payload[20] = 0x0A;
    payload[21] = 0x1F;
    payload[38] = 0xFF;
    payload[39] = 0x01;
    ASSERT_TRUE(system.decode(payload));
    const auto object = TorvelRecords::objectOf(system.jsonMembers());
    EXPECT_EQ(object.size(), 23u);
    EXPECT_EQ(object.toJsonString(), system.toJson());
    EXPECT_EQ(object.value(QStringLiteral("battery_hardware_version")).toText(), QStringLiteral("0A 1F"));
    EXPECT_EQ(object.value(QStringLiteral("remote_detected")).type(), gantrel::core::data::JsonValue::Type::Bool);

    const props::LiveData live;
    EXPECT_TRUE(TorvelRecords::objectOf(live.jsonMembers()).empty());
    const props::RemoteOEMData remote;
    EXPECT_EQ(TorvelRecords::objectOf(remote.jsonMembers()).toJsonString(), QStringLiteral("{\"bike_name\":null}"));
}
