#pragma once
// The kind of a console line.

namespace gantrel::core::console {

// DEBUG: a line of the debug output, shown in a muted style whatever its level.
enum class MessageType { PRINT, WARNING, ERROR, DEBUG };

} // namespace gantrel::core::console
