#pragma once
// A CAN interface put in front of the real one for remote support. Relay mode off: transparent,
// the local users (the bike's modules) hear the bus and write to it through the relay. Relay
// mode on: the bus belongs to the remote peer; local writes are refused, received frames of the
// ids the peer listens to go to the owner, everything else is dropped. Only the owner may bind
// a host, change the mode or write for the peer; calls by anyone else change nothing.
//
// The relay is one listener object on its host for both directions. It takes the host over:
// binding a host empties that host's listener tables. Each call registers its ids on the host in
// one change of the host's table, and only the ids the relay does not hear there yet.
#include "connectivity/CANMessageListener.h"
#include "connectivity/CANif.h"
#include "connectivity/remote/RelayOwner.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

namespace gantrel::connectivity::remote {

class ParasiteCAN : public CANif, public CANMessageListener
{
public:
    ParasiteCAN(RelayOwner* owner, std::shared_ptr<CANif> host, CanConfig config);
    ~ParasiteCAN() override;

    // The ids the peer may listen to at once: the whole 11-bit identifier space of the bus
    // (a supporter who listens to every frame of it needs no more).
    static constexpr std::size_t kMaxListenedIds = 2048;

    // Owner only.
    void setCaNif(const std::shared_ptr<CANif>& host, const RelayOwner* caller);
    // Adds the ids the peer listens to, in order, while fewer than kMaxListenedIds are listened
    // to; returns how many new ids were refused for that bound (0 for a foreign caller).
    std::size_t listenTo(std::span<const std::int32_t> ids, const RelayOwner* caller);
    // Drops the ids the peer listens to; returns how many of them it did listen to (0 for a
    // foreign caller).
    std::size_t unListenTo(std::span<const std::int32_t> ids, const RelayOwner* caller);
    void exclusiveWrite(const CANMessage& message, const RelayOwner* caller);
    void exclusiveWrite(std::span<const CANMessage> messages, const RelayOwner* caller);
    void setRelayActive(bool active, const RelayOwner* caller);
    // Relay mode off, every id set emptied, every listener removed from the host and from the
    // relay; the owner is not called any more. The host stays stored.
    void destroy(const RelayOwner* caller);

    std::shared_ptr<CANif> getHost() const;
    bool isRelayActive() const { return m_relayActive.load(); }
    std::set<std::int32_t> listenedIds() const;
    std::set<std::int32_t> localIds() const;
    std::set<std::int32_t> localOutgoingIds() const;
    // Waits until every frame handed to the local listeners so far has reached them.
    using CANif::waitUntilDelivered;

    // CANif
    using CANif::addMessageListener;
    using CANif::addOutgoingMessageListener;
    using CANif::removeMessageListener;
    void addMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids) override;
    void addOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids) override;
    void dispatch(const CANMessage& message) override;
    void dispatchOutgoing(const CANMessage& message) override;
    bool writeImpl(const CANMessage& message) override;
    bool disconnect() override;
    bool isConnected() const override { return true; }
    CANInterfaceType getCanType() const override;
    CanConfig getCurrentCanConfig() const override { return m_config; }
    // The host's answer; without a host, whether it is the relay's own configuration, so that the
    // bike's system binds to a relay that waits for its first interface.
    bool supportsConfig(CanConfig config) const override;

    // CANMessageListener: every frame the host hands over, received or sent.
    void receiveCANMessage(const CANMessage& message) override;

private:
    bool isOwner(const RelayOwner* caller) const { return caller == m_owner; }
    std::shared_ptr<CANif> host() const;
    void registerOnHost(const std::shared_ptr<CANif>& host);

    RelayOwner* const m_owner;
    const CanConfig m_config;
    mutable std::mutex m_hostMutex;
    std::shared_ptr<CANif> m_host;
    std::atomic<bool> m_relayActive{false};

    mutable std::mutex m_idMutex;
    std::set<std::int32_t> m_canIds;
    std::set<std::int32_t> m_localCanIds;
    std::set<std::int32_t> m_localOutgoingIds;

    // Held shared while a frame is handed to the owner; destroy takes it exclusively, so that the
    // owner is never called once destroy has returned.
    std::shared_mutex m_ownerMutex;
    bool m_ownerLive = true;
};

} // namespace gantrel::connectivity::remote
