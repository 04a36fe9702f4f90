#pragma once
// The kind of a console line.

namespace gantrel::core::console {

enum class MessageType { PRINT, WARNING, ERROR };

} // namespace gantrel::core::console
