#pragma once
// A Torvel model whose link runs to a simulated unit: the unit's device opened on the model's
// application handle, the link started and the status connected with the given software
// version. Tests read what the unit received from takeFrames.
#include "arvion/torvel/Torvel.h"
#include "support/arvion/SimulatedTorvelUnit.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace gantrel::test::arvion {

class TorvelOnSimulatedUnit
{
public:
    explicit TorvelOnSimulatedUnit(double softwareVersion = 2.21,
                                   ::gantrel::arvion::torvel::usb::USBCommunicator::Timings linkTimings = {});
    ~TorvelOnSimulatedUnit();

    ::gantrel::arvion::torvel::Torvel& torvel() { return *m_torvel; }
    SimulatedTorvelUnit& unit() { return *m_unit; }
    std::shared_ptr<SimulatedTorvelUnit> unitPointer() const { return m_unit; }

    // Every frame the unit received since the last take, in order. Everything the model queued
    // before the call is included: a marker request ([5,17], which the unit does not answer) is
    // queued behind it and awaited, and left out of the result.
    std::vector<QByteArray> takeFrames();

private:
    std::shared_ptr<SimulatedTorvelUnit> m_unit;
    std::unique_ptr<::gantrel::arvion::torvel::Torvel> m_torvel;
    std::size_t m_taken = 0;
    std::size_t m_markers = 0;
};

} // namespace gantrel::test::arvion
