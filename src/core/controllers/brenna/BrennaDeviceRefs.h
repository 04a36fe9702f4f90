#pragma once
// The Brenna device a controller reads: the Torvel unit. A controller that reads it derives from
// this class publicly, so that the Brenna main-window duties find it at the controller's
// initialize and fill it; the reference stays a protected member of the controller.

#include <memory>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::controllers {

class BreMainDuties;

class BrennaDeviceRefs
{
protected:
    BrennaDeviceRefs() = default;
    ~BrennaDeviceRefs() = default;

    std::shared_ptr<arvion::torvel::Torvel> m_torvel;

private:
    friend class BreMainDuties;
};

} // namespace gantrel::core::controllers
