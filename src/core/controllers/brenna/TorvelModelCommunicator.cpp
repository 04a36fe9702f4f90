#include "core/controllers/brenna/TorvelModelCommunicator.h"

#include "arvion/torvel/Torvel.h"

#include <stdexcept>

namespace gantrel::core::controllers {

TorvelModelCommunicator::TorvelModelCommunicator(std::shared_ptr<arvion::torvel::Torvel> torvel)
    : m_torvel(std::move(torvel))
{
}

void TorvelModelCommunicator::sendHeartBeat(const QByteArray& payload)
{
    if (!m_torvel || !m_torvel->isConnected() || !m_torvel->getCommunicator().isRunning())
        throw std::runtime_error("Torvel not connected");
    m_torvel->getCommunicator().sendHeartBeat(payload);
}

} // namespace gantrel::core::controllers
