#pragma once
// The part of a module's live-value key that does not depend on the value type: the frame that
// carries the value (if any) and its nominal interval. A module listens to that frame only
// while it has at least one subscriber under the key.
#include "quorra/QorCANMessage.h"

#include <chrono>
#include <optional>

namespace gantrel::quorra {

class PropertyBase
{
public:
    explicit PropertyBase(std::optional<QorCANMessage::CANID> canId)
        : m_canId(canId)
        , m_updateInterval(canId ? std::chrono::milliseconds(QorCANMessage::row(*canId).periodMs)
                                 : std::chrono::milliseconds(0))
    {
    }
    virtual ~PropertyBase() = default;
    PropertyBase(const PropertyBase &) = delete;
    PropertyBase &operator=(const PropertyBase &) = delete;

    // The frame's entry, or nothing for keys that no single frame carries.
    std::optional<QorCANMessage::CANID> getCanId() const { return m_canId; }
    std::chrono::milliseconds getUpdateInterval() const { return m_updateInterval; }

private:
    const std::optional<QorCANMessage::CANID> m_canId;
    const std::chrono::milliseconds m_updateInterval;
};

} // namespace gantrel::quorra
