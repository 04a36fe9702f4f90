#pragma once
// The levels of a process's own log lines.
namespace gantrel::core::process {

enum class LOG_LEVEL { ERROR, WARNING, INFO };

} // namespace gantrel::core::process
