#pragma once
// What one step of a process has to say about its run: a message text, empty at first.
#include <QString>

namespace gantrel::core::process {

struct StepResult
{
    QString text = QStringLiteral("");

    bool operator==(const StepResult&) const = default;
};

} // namespace gantrel::core::process
