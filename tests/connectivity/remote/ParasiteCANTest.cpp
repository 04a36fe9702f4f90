// The CAN relay in front of a loopback interface: where a received frame goes for each relay
// mode and id set, writes in relay mode, owner-only operations, re-targeting, un-listening.
#include "connectivity/remote/ParasiteCAN.h"

#include "support/connectivity/LoopbackCANif.h"
#include "support/connectivity/RecordingListener.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using gantrel::connectivity::CANInterfaceType;
using gantrel::connectivity::CANMessage;
using gantrel::connectivity::CanConfig;
using gantrel::connectivity::remote::ParasiteCAN;
using gantrel::connectivity::remote::RelayOwner;
using gantrel::test::LoopbackCANif;
using gantrel::test::RecordingListener;
using gantrel::test::eventually;

namespace {

class RecordingOwner : public RelayOwner
{
public:
    bool accept(const CANMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(message);
        return true;
    }
    bool accept(std::span<const std::uint8_t>) override { return true; }
    std::vector<CANMessage> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<CANMessage> m_frames;
};

// A relay owned by `owner` in front of the tool end of a loopback bus; `bike` plays the bus.
struct Relay
{
    std::shared_ptr<LoopbackCANif> host;
    std::shared_ptr<LoopbackCANif> bike;
    RecordingOwner owner;
    std::shared_ptr<ParasiteCAN> relay;

    Relay()
    {
        std::tie(host, bike) = LoopbackCANif::createPair();
        relay = std::make_shared<ParasiteCAN>(&owner, host, CanConfig::CLASSIC);
    }

    // Sends the frame from the bike and waits until both the host and the relay delivered it.
    void fromBike(const CANMessage& message)
    {
        bike->writeImpl(message);
        ASSERT_TRUE(host->waitUntilDelivered(5s));
        ASSERT_TRUE(relay->waitUntilDelivered(5s));
    }
};

constexpr std::int32_t kId = 0x312;

// A host that counts the relay's registrations: calls and ids per call.
class CountingHost : public LoopbackCANif
{
public:
    using LoopbackCANif::LoopbackCANif;
    using CANif::addMessageListener;
    void addMessageListener(gantrel::connectivity::CANMessageListener* listener, std::span<const std::int32_t> ids) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(ids.size());
        }
        LoopbackCANif::addMessageListener(listener, ids);
    }
    // The number of ids of each registration call since the last take.
    std::vector<std::size_t> takeCalls()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::size_t> m_calls;
};

std::vector<std::int32_t> idRange(std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        ids[static_cast<std::size_t>(i)] = first + i;
    return ids;
}

// A relay in front of a counting host, with a bike end on the same bus.
struct CountedRelay
{
    std::shared_ptr<gantrel::test::LoopbackBus> bus = gantrel::test::LoopbackBus::create();
    std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>(bus);
    std::shared_ptr<LoopbackCANif> bike = std::make_shared<LoopbackCANif>(bus);
    RecordingOwner owner;
    std::shared_ptr<ParasiteCAN> relay = std::make_shared<ParasiteCAN>(&owner, host, CanConfig::CLASSIC);
};

} // namespace

TEST(ParasiteCANTest, WhereAReceivedFrameGoes)
{
    enum class To { Nobody, Local, Owner };
    struct Case
    {
        bool relayActive;
        bool peerListens;
        bool localListens;
        To to;
    };
    const std::vector<Case> cases = {
        {false, false, false, To::Nobody}, {false, true, false, To::Nobody}, {false, false, true, To::Local},
        {false, true, true, To::Local},    {true, false, false, To::Nobody}, {true, true, false, To::Owner},
        {true, false, true, To::Nobody},   {true, true, true, To::Owner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "relay " << c.relayActive << " peer " << c.peerListens << " local "
                                        << c.localListens);
        Relay r;
        RecordingListener local;
        const std::int32_t ids[] = {kId};
        if (c.peerListens)
            r.relay->listenTo(ids, &r.owner);
        if (c.localListens)
            r.relay->addMessageListener(&local, {kId});
        r.relay->setRelayActive(c.relayActive, &r.owner);
        r.fromBike(CANMessage(kId, {0x31, 0x80, 0x01}));
        EXPECT_EQ(local.count(), c.to == To::Local ? 1u : 0u);
        EXPECT_EQ(r.owner.frames().size(), c.to == To::Owner ? 1u : 0u);
        r.relay->removeMessageListener(&local);
    }
}

TEST(ParasiteCANTest, RelayModeRefusesLocalWritesButNotTheOwners)
{
    Relay r;
    RecordingListener bikeSide;
    r.bike->addMessageListener(&bikeSide);
    RecordingListener sent;
    r.relay->addOutgoingMessageListener(&sent, {0x100});

    EXPECT_TRUE(r.relay->writeImpl(CANMessage(0x100, {0x01})));
    EXPECT_TRUE(bikeSide.waitForCount(1));
    EXPECT_TRUE(sent.waitForCount(1));

    r.relay->setRelayActive(true, &r.owner);
    EXPECT_FALSE(r.relay->writeImpl(CANMessage(0x100, {0x02})));
    EXPECT_FALSE(r.relay->disconnect());
    EXPECT_TRUE(r.host->isConnected());
    r.relay->exclusiveWrite(CANMessage(0x100, {0x03}), &r.owner);
    const std::vector<CANMessage> list{CANMessage(0x101, {0x04}), CANMessage(0x102, {0x05})};
    r.relay->exclusiveWrite(list, &r.owner);
    const auto frames = bikeSide.waitFor(4);
    ASSERT_EQ(frames.size(), 4u);
    std::multiset<std::uint8_t> firstBytes; // the bike's listener hears them on two threads
    for (const CANMessage& frame : frames)
        firstBytes.insert(frame.getData()[0]);
    EXPECT_EQ(firstBytes, (std::multiset<std::uint8_t>{0x01, 0x03, 0x04, 0x05}));
    ASSERT_TRUE(r.relay->waitUntilDelivered(5s));
    EXPECT_EQ(sent.count(), 1u); // neither the refused nor the owner's frames reach local sent-frame listeners
    r.bike->removeMessageListener(&bikeSide);
    r.relay->removeOutgoingMessageListener(&sent);
}

TEST(ParasiteCANTest, AForeignCallerChangesNothing)
{
    Relay r;
    RecordingOwner stranger;
    const std::int32_t ids[] = {kId};
    r.relay->listenTo(ids, &r.owner);
    auto [otherHost, otherBike] = LoopbackCANif::createPair();

    r.relay->setRelayActive(true, &stranger);
    r.relay->listenTo(std::vector<std::int32_t>{0x200}, &stranger);
    r.relay->unListenTo(ids, &stranger);
    r.relay->setCaNif(otherHost, &stranger);
    r.relay->destroy(&stranger);
    RecordingListener bikeSide;
    r.bike->addMessageListener(&bikeSide);
    r.relay->exclusiveWrite(CANMessage(0x100, {0x01}), &stranger);

    EXPECT_FALSE(r.relay->isRelayActive());
    EXPECT_EQ(r.relay->listenedIds(), std::set<std::int32_t>{kId});
    EXPECT_EQ(r.relay->getHost(), r.host);
    // The owner's write is seen; the stranger's, sent before it, never was.
    r.relay->exclusiveWrite(CANMessage(0x100, {0x02}), &r.owner);
    const auto frames = bikeSide.waitFor(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getData()[0], 0x02);
    r.bike->removeMessageListener(&bikeSide);
}

TEST(ParasiteCANTest, UnListeningKeepsTheIdsLocalListenersAskedFor)
{
    Relay r;
    RecordingListener local;
    r.relay->addMessageListener(&local, {kId});
    const std::int32_t ids[] = {kId, 0x313};
    r.relay->listenTo(ids, &r.owner);
    // It counts the ids the peer did listen to: a second un-listen of them finds none.
    EXPECT_EQ(r.relay->unListenTo(ids, &r.owner), 2u);
    EXPECT_EQ(r.relay->unListenTo(ids, &r.owner), 0u);
    EXPECT_TRUE(r.relay->listenedIds().empty());
    r.fromBike(CANMessage(kId, {0x01}));
    EXPECT_EQ(local.count(), 1u);
    // 0x313 had only the peer: its registration on the host is gone (relay mode on proves it).
    r.relay->listenTo(std::vector<std::int32_t>{0x313}, &r.owner);
    r.relay->unListenTo(std::vector<std::int32_t>{0x313}, &r.owner);
    r.relay->setRelayActive(true, &r.owner);
    r.fromBike(CANMessage(0x313, {0x02}));
    EXPECT_TRUE(r.owner.frames().empty());
    r.relay->removeMessageListener(&local);
}

TEST(ParasiteCANTest, ANewHostTakesTheRegistrationsAndTheOldOneKeepsNone)
{
    Relay r;
    RecordingListener local;
    r.relay->addMessageListener(&local, {kId});
    RecordingListener stranger; // another user of the old interface
    r.host->addMessageListener(&stranger, {0x400});
    r.relay->setCaNif(r.host, &r.owner); // the current host: nothing changes
    r.fromBike(CANMessage(0x400, {0x01}));
    EXPECT_EQ(stranger.count(), 1u);

    auto [newHost, newBike] = LoopbackCANif::createPair();
    r.relay->setCaNif(newHost, &r.owner);
    r.fromBike(CANMessage(kId, {0x02}));
    r.fromBike(CANMessage(0x400, {0x03}));
    EXPECT_EQ(local.count(), 0u);
    EXPECT_EQ(stranger.count(), 1u);
    newBike->writeImpl(CANMessage(kId, {0x04}));
    EXPECT_TRUE(local.waitForCount(1));
    EXPECT_EQ(r.relay->getCanType(), CANInterfaceType::TCP_CAN);
    r.relay->removeMessageListener(&local);
    r.host->removeMessageListener(&stranger);
}

TEST(ParasiteCANTest, WithoutAHostItStaysConnectedAndTakesItsOwnConfiguration)
{
    RecordingOwner owner;
    ParasiteCAN relay(&owner, nullptr, CanConfig::CLASSIC);
    EXPECT_TRUE(relay.isConnected());
    EXPECT_FALSE(relay.writeImpl(CANMessage(0x100, {0x01})));
    EXPECT_FALSE(relay.disconnect());
    EXPECT_EQ(relay.getCanType(), CANInterfaceType::NA);
    // The Quorra system binds only interfaces that support its configuration.
    EXPECT_TRUE(relay.supportsConfig(CanConfig::CLASSIC));
    EXPECT_FALSE(relay.supportsConfig(CanConfig::FD));
}

TEST(ParasiteCANTest, DestroyEndsDeliveryToTheOwner)
{
    Relay r;
    const std::int32_t ids[] = {kId};
    r.relay->listenTo(ids, &r.owner);
    r.relay->setRelayActive(true, &r.owner);
    r.fromBike(CANMessage(kId, {0x01}));
    EXPECT_EQ(r.owner.frames().size(), 1u);
    r.relay->destroy(&r.owner);
    EXPECT_FALSE(r.relay->isRelayActive());
    EXPECT_TRUE(r.relay->listenedIds().empty());
    EXPECT_EQ(r.relay->getHost(), r.host);
    r.relay->setRelayActive(true, &r.owner);
    r.fromBike(CANMessage(kId, {0x02}));
    EXPECT_EQ(r.owner.frames().size(), 1u);
}

// Each listen is one registration on the host with only the ids the relay does not hear there
// yet (neither for the peer nor for a local listener); a listen of known ids registers nothing.
TEST(ParasiteCANTest, AListenIsOneRegistrationOfItsNewIds)
{
    CountedRelay r;
    RecordingListener local;
    r.relay->addMessageListener(&local, {0x300});
    r.host->takeCalls();
    struct Step
    {
        const char* name;
        std::vector<std::int32_t> ids;
        std::vector<std::size_t> calls;
    };
    const std::vector<Step> steps = {
        {"256 new ids", idRange(0x100, 256), {256}},
        {"the same again", idRange(0x100, 256), {}},
        {"half known", idRange(0x180, 256), {128}},
        {"one a local listener has", {0x300, 0x301, 0x301}, {1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(r.relay->listenTo(step.ids, &r.owner), 0u);
        EXPECT_EQ(r.host->takeCalls(), step.calls);
    }
    EXPECT_EQ(r.relay->listenedIds().size(), 0x180u + 2u);
    // The registrations are real: in relay mode the bike's frames of listened ids reach the owner.
    r.relay->setRelayActive(true, &r.owner);
    for (const std::int32_t id : {0x100, 0x27F, 0x300, 0x301, 0x280})
        r.bike->writeImpl(CANMessage(id, {0x01}));
    ASSERT_TRUE(r.host->waitUntilDelivered());
    std::set<std::int32_t> heard;
    for (const CANMessage& frame : r.owner.frames())
        heard.insert(frame.getId());
    EXPECT_EQ(heard, (std::set<std::int32_t>{0x100, 0x27F, 0x300, 0x301}));
    r.relay->removeMessageListener(&local);
}

// Listens beyond kMaxListenedIds are refused and counted; every 16-bit id in frames of 1023 (the
// most a relay frame carries) costs one registration per frame that still had room.
TEST(ParasiteCANTest, ListensBeyondTheBoundAreRefusedAndCounted)
{
    CountedRelay r;
    const std::size_t bound = ParasiteCAN::kMaxListenedIds;
    const std::vector<std::int32_t> all = idRange(0, 0x10000);
    std::size_t refused = 0;
    for (std::size_t at = 0; at < all.size(); at += 1023) {
        const std::size_t n = std::min<std::size_t>(1023, all.size() - at);
        refused += r.relay->listenTo(std::span<const std::int32_t>(all).subspan(at, n), &r.owner);
    }
    EXPECT_EQ(refused, all.size() - bound);
    EXPECT_EQ(r.relay->listenedIds().size(), bound);
    EXPECT_EQ(r.host->takeCalls(), (std::vector<std::size_t>{1023, 1023, 2}));
    // Known ids are not refused; un-listening makes room again.
    EXPECT_EQ(r.relay->listenTo(idRange(0, 10), &r.owner), 0u);
    EXPECT_EQ(r.relay->listenTo(idRange(0x1000, 10), &r.owner), 10u);
    r.relay->unListenTo(idRange(0, 4), &r.owner);
    EXPECT_EQ(r.relay->listenTo(idRange(0x1000, 10), &r.owner), 6u);
    EXPECT_EQ(r.host->takeCalls(), (std::vector<std::size_t>{4}));
    EXPECT_EQ(r.relay->listenedIds().size(), bound);
    // A foreign caller is refused nothing: it changes nothing at all.
    RecordingOwner stranger;
    EXPECT_EQ(r.relay->listenTo(idRange(0x2000, 10), &stranger), 0u);
}
