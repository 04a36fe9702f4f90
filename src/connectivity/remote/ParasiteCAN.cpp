#include "connectivity/remote/ParasiteCAN.h"

namespace gantrel::connectivity::remote {

ParasiteCAN::ParasiteCAN(RelayOwner* owner, std::shared_ptr<CANif> host, CanConfig config)
    : m_owner(owner), m_config(config)
{
    if (host)
        setCaNif(host, owner);
}

ParasiteCAN::~ParasiteCAN()
{
    // The host holds the relay by raw pointer: leave it before going.
    if (const auto host = this->host()) {
        host->removeMessageListener(this);
        host->removeOutgoingMessageListener(this);
    }
}

std::shared_ptr<CANif> ParasiteCAN::getHost() const
{
    return host();
}

std::shared_ptr<CANif> ParasiteCAN::host() const
{
    std::lock_guard lock(m_hostMutex);
    return m_host;
}

std::set<std::int32_t> ParasiteCAN::listenedIds() const
{
    std::lock_guard lock(m_idMutex);
    return m_canIds;
}

std::set<std::int32_t> ParasiteCAN::localIds() const
{
    std::lock_guard lock(m_idMutex);
    return m_localCanIds;
}

std::set<std::int32_t> ParasiteCAN::localOutgoingIds() const
{
    std::lock_guard lock(m_idMutex);
    return m_localOutgoingIds;
}

void ParasiteCAN::setCaNif(const std::shared_ptr<CANif>& host, const RelayOwner* caller)
{
    if (!isOwner(caller) || host.get() == this)
        return;
    const auto current = this->host();
    if (current == host)
        return;
    if (current)
        current->removeAllListeners();
    {
        std::lock_guard lock(m_hostMutex);
        m_host = host;
    }
    if (!host)
        return;
    host->removeAllListeners();
    registerOnHost(host);
}

void ParasiteCAN::registerOnHost(const std::shared_ptr<CANif>& host)
{
    std::vector<std::int32_t> peer;
    std::vector<std::int32_t> local;
    std::vector<std::int32_t> outgoing;
    {
        std::lock_guard lock(m_idMutex);
        peer.assign(m_canIds.begin(), m_canIds.end());
        local.assign(m_localCanIds.begin(), m_localCanIds.end());
        outgoing.assign(m_localOutgoingIds.begin(), m_localOutgoingIds.end());
    }
    // An empty list would mean the catch-all list on the host.
    peer.insert(peer.end(), local.begin(), local.end());
    if (!peer.empty())
        host->addMessageListener(this, peer);
    if (!outgoing.empty())
        host->addOutgoingMessageListener(this, outgoing);
}

std::size_t ParasiteCAN::listenTo(std::span<const std::int32_t> ids, const RelayOwner* caller)
{
    if (!isOwner(caller))
        return 0;
    std::vector<std::int32_t> fresh; // new ids the relay does not hear on the host yet
    std::size_t refused = 0;
    {
        std::lock_guard lock(m_idMutex);
        for (const std::int32_t id : ids) {
            if (m_canIds.contains(id))
                continue;
            if (m_canIds.size() >= kMaxListenedIds) {
                ++refused;
                continue;
            }
            m_canIds.insert(id);
            if (!m_localCanIds.contains(id))
                fresh.push_back(id);
        }
    }
    if (!fresh.empty())
        if (const auto host = this->host())
            host->addMessageListener(this, fresh);
    return refused;
}

std::size_t ParasiteCAN::unListenTo(std::span<const std::int32_t> ids, const RelayOwner* caller)
{
    if (!isOwner(caller))
        return 0;
    std::vector<std::int32_t> drop;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_idMutex);
        for (std::int32_t id : ids) {
            if (m_canIds.erase(id) == 0)
                continue;
            ++dropped;
            // A local listener of the id keeps hearing it.
            if (!m_localCanIds.contains(id))
                drop.push_back(id);
        }
    }
    if (!drop.empty())
        if (const auto host = this->host())
            host->removeMessageListener(this, drop);
    return dropped;
}

void ParasiteCAN::exclusiveWrite(const CANMessage& message, const RelayOwner* caller)
{
    if (!isOwner(caller))
        return;
    if (const auto host = this->host())
        host->writeImpl(message);
}

void ParasiteCAN::exclusiveWrite(std::span<const CANMessage> messages, const RelayOwner* caller)
{
    if (!isOwner(caller))
        return;
    for (const CANMessage& message : messages) {
        if (const auto host = this->host())
            host->writeImpl(message);
    }
}

void ParasiteCAN::setRelayActive(bool active, const RelayOwner* caller)
{
    if (isOwner(caller))
        m_relayActive.store(active);
}

void ParasiteCAN::destroy(const RelayOwner* caller)
{
    if (!isOwner(caller))
        return;
    m_relayActive.store(false);
    {
        std::lock_guard lock(m_idMutex);
        m_canIds.clear();
        m_localCanIds.clear();
        m_localOutgoingIds.clear();
    }
    if (const auto host = this->host())
        host->removeAllListeners();
    removeAllListeners();
    std::unique_lock owner(m_ownerMutex);
    m_ownerLive = false;
}

void ParasiteCAN::addMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    CANif::addMessageListener(listener, ids);
    const std::vector<std::int32_t> list = ids.empty() ? std::vector<std::int32_t>{ALL_IDS}
                                                       : std::vector<std::int32_t>(ids.begin(), ids.end());
    {
        std::lock_guard lock(m_idMutex);
        m_localCanIds.insert(list.begin(), list.end());
    }
    if (const auto host = this->host())
        host->addMessageListener(this, list);
}

void ParasiteCAN::addOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    CANif::addOutgoingMessageListener(listener, ids);
    const std::vector<std::int32_t> list = ids.empty() ? std::vector<std::int32_t>{ALL_IDS}
                                                       : std::vector<std::int32_t>(ids.begin(), ids.end());
    {
        std::lock_guard lock(m_idMutex);
        m_localOutgoingIds.insert(list.begin(), list.end());
    }
    if (const auto host = this->host())
        host->addOutgoingMessageListener(this, list);
}

void ParasiteCAN::receiveCANMessage(const CANMessage& message)
{
    dispatch(message);
}

void ParasiteCAN::dispatch(const CANMessage& message)
{
    if (!m_relayActive.load()) {
        CANif::dispatch(message);
        return;
    }
    bool listened = false;
    {
        std::lock_guard lock(m_idMutex);
        listened = m_canIds.contains(message.getId());
    }
    if (!listened)
        return;
    std::shared_lock owner(m_ownerMutex);
    if (m_ownerLive)
        m_owner->accept(message);
}

void ParasiteCAN::dispatchOutgoing(const CANMessage& message)
{
    if (!m_relayActive.load())
        CANif::dispatchOutgoing(message);
}

bool ParasiteCAN::writeImpl(const CANMessage& message)
{
    if (m_relayActive.load())
        return false;
    const auto host = this->host();
    if (!host || !host->writeImpl(message))
        return false;
    dispatchOutgoing(message);
    return true;
}

bool ParasiteCAN::disconnect()
{
    if (m_relayActive.load())
        return false;
    const auto host = this->host();
    return host && host->disconnect();
}

CANInterfaceType ParasiteCAN::getCanType() const
{
    const auto host = this->host();
    return host ? host->getCanType() : CANInterfaceType::NA;
}

bool ParasiteCAN::supportsConfig(CanConfig config) const
{
    const auto host = this->host();
    return host ? host->supportsConfig(config) : config == m_config;
}

} // namespace gantrel::connectivity::remote
