#pragma once
// The editions of the tool, in ordinal order.

namespace gantrel::core {

enum class GantrelVariant { BASIC, ADVANCED, SERVICE, PRODUCTION, SUPERUSER };

} // namespace gantrel::core
