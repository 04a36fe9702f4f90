#pragma once
// Application notices and their receivers. Notices are always delivered on the UI thread.

namespace gantrel::core {

// In ordinal order.
enum class NotificationType {
    GANTREL_UPDATE_AVAILABLE,
    FIRMWARE_UPDATE_AVAILABLE,
    GANTREL_UPDATE_NOT_REACHABLE,
    FIRMWARE_UPDATE_NOT_REACHABLE,
};

class Notifiable
{
public:
    virtual ~Notifiable() = default;
    virtual void notify(NotificationType type, bool value) = 0;
};

} // namespace gantrel::core
