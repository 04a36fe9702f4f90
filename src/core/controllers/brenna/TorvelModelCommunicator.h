#pragma once
// The heart-beat link of the main window over the Torvel unit model's USB link: each payload
// goes to the unit as one [6,7] frame, written past the link's send queue. Throws when the
// unit's application device is not connected, so the heart-beat loop ends.
#include "core/controllers/brenna/TorvelUsbCommunicator.h"

#include <memory>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::controllers {

class TorvelModelCommunicator : public TorvelUsbCommunicator
{
public:
    explicit TorvelModelCommunicator(std::shared_ptr<arvion::torvel::Torvel> torvel);

    void sendHeartBeat(const QByteArray& payload) override;

private:
    std::shared_ptr<arvion::torvel::Torvel> m_torvel;
};

} // namespace gantrel::core::controllers
