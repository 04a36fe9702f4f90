#pragma once
// A live-value key carrying values of type T. Keys are process-wide constants of a module's key
// table (a key must outlive every module it is used with); the subscribers and the last value
// under a key belong to the module that publishes them (utility::ModuleProperties), so two
// modules using the same key never see each other's values.
#include "quorra/PropertyBase.h"

#include <optional>

namespace gantrel::quorra {

template <typename T>
class Property : public PropertyBase
{
public:
    explicit Property(std::optional<QorCANMessage::CANID> canId = std::nullopt) : PropertyBase(canId) {}
};

} // namespace gantrel::quorra
