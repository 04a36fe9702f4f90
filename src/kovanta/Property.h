#pragma once
// A Kovanta live-value key carrying values of type T (a ModuleState, a HeartBeat, the
// Parameters of a completed read, a decoded frame record). Keys are process-wide constants of
// a module class's property table and must outlive every module they are used with; the
// subscribers under a key belong to the module that publishes them, so two modules using the
// same key never see each other's values.
#include "kovanta/PropertyBase.h"

namespace gantrel::kovanta {

template <typename T>
class Property : public PropertyBase
{
public:
    using ValueType = T;
    using PropertyBase::PropertyBase;
};

} // namespace gantrel::kovanta
