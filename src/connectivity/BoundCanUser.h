#pragma once
// A device-model root bound to one CAN interface at a time, which the technician may choose in
// the CAN set-up dialog: the interface it is bound to now, and binding it to another.
#include <memory>

namespace gantrel::connectivity {

class CANif;

class BoundCanUser
{
public:
    virtual ~BoundCanUser() = default;

    // Binds the user to the interface (nullptr: none); an interface it cannot run on changes nothing.
    virtual void forceSetCANInterface(const std::shared_ptr<CANif>& interface) = 0;
    // The interface bound now, or nullptr.
    virtual std::shared_ptr<CANif> getCANIf() const = 0;
};

} // namespace gantrel::connectivity
