#pragma once
// The enumeration value of the Quorra parameters: the shared type-tagged constant.
#include "utility/EnumValue.h"

namespace gantrel::quorra::parameters {

using EnumValue = utility::EnumValue;

} // namespace gantrel::quorra::parameters
