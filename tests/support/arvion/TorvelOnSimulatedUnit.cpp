/*
 * Ties a model to a simulated unit over the model's own send queue and hands a test the received
 * frames in slices. The constructor starts the link before it marks the status connected. Each
 * take then queues a marker, blocks until the unit has it, and returns what came in since the last
 * take.
 */
#include "support/arvion/TorvelOnSimulatedUnit.h"

#include <stdexcept>

namespace gantrel::test::arvion {

namespace {

bool isMarker(const QByteArray& frame)
{
    return frame.size() >= 2 && frame.at(0) == 5 && frame.at(1) == 17;
}

} // namespace

TorvelOnSimulatedUnit::TorvelOnSimulatedUnit(double softwareVersion,
                                             ::gantrel::arvion::torvel::usb::USBCommunicator::Timings linkTimings)
    : m_unit(std::make_shared<SimulatedTorvelUnit>())
    , m_torvel(std::make_unique<::gantrel::arvion::torvel::Torvel>(::gantrel::arvion::torvel::Torvel::Timings{},
                                                                   linkTimings))
{
    if (!m_torvel->startUSBCommunication(m_unit))
        throw std::runtime_error("the simulated unit did not open");
    m_torvel->getStatus().setBrainUSBConnected(true, softwareVersion);
}

TorvelOnSimulatedUnit::~TorvelOnSimulatedUnit()
{
    m_torvel.reset();
}

std::vector<QByteArray> TorvelOnSimulatedUnit::takeFrames()
{
    (void)m_torvel->getCommunicator().updateSendQueue(QByteArray("\x05\x11", 2));
    ++m_markers;
    // Waits on the running total, as the unit keeps earlier markers: the third take waits for
    // three.
    if (!m_unit->waitForFrames(5, 17, m_markers))
        throw std::runtime_error("the simulated unit did not receive the marker request");
    const std::vector<QByteArray> all = m_unit->receivedFrames();
    std::vector<QByteArray> out;
    for (std::size_t i = m_taken; i < all.size(); ++i)
        if (!isMarker(all[i]))
            out.push_back(all[i]);
    // Counts the markers too, so the next take starts behind this one.
    m_taken = all.size();
    return out;
}

} // namespace gantrel::test::arvion
