#include "core/process/FWUpdate/FWUpdaterSupport.h"

#include "utility/OutputConsole.h"

#include <array>

namespace gantrel::core::process::FWUpdate {

namespace {

constexpr std::array<std::string_view, 7> kResultNames{"NA",      "PENDING", "ONGOING", "SKIPPED",
                                                       "STOPPED", "PASSED",  "FAILED"};

} // namespace

QString FWUpdaterSupport::constantName(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString FWUpdaterSupport::resultName(std::size_t ordinal)
{
    return constantName(kResultNames[ordinal]);
}

QString FWUpdaterSupport::what(const std::exception& e)
{
    const QString message = QString::fromLocal8Bit(e.what());
    return message.isEmpty() ? QStringLiteral("null") : message;
}

void FWUpdaterSupport::printErrors(const std::shared_ptr<utility::OutputConsole>& console,
                                   const std::vector<ProcessError>& errors)
{
    for (const ProcessError& error : errors) {
        const QString text = error.toString();
        if (console)
            console->printError(text);
        utility::OutputConsole::toStandardOutput(text);
    }
}

} // namespace gantrel::core::process::FWUpdate
