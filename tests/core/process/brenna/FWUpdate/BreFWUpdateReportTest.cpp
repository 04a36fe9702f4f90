// The Torvel update report as another reader sees it: Python's json and uuid read the text and
// its id, versions keep their shortest decimal form, an error appears under its global code.
#include "core/process/brenna/FWUpdate/BreFWUpdateReport.h"
#include "core/process/brenna/FWUpdate/FWUpdateError.h"
#include "support/connectivity/SpawnedProcess.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using gantrel::core::process::ProcessContext;
using gantrel::core::process::ProcessError;
using gantrel::core::process::FWUpdate::BreFWUpdateReport;
using gantrel::core::process::FWUpdate::FWUpdateError;
using gantrel::test::SpawnedProcess;

// Python reads the report and prints what a reader would take from it.
QString readWithPython(const QString& json, const QString& id)
{
    const char* script = "import json, sys, uuid\n"
                         "data = sys.stdin.read().split('\\n', 1)\n"
                         "uuid.UUID(data[0][:36])\n"
                         "assert data[0][36] == '-' and data[0][37:].isdigit()\n"
                         "r = json.loads(data[1])\n"
                         "out = [r['Version']]\n"
                         "for e in r['Results']: out += [e['fromVersion'], e['toVersion'], str(e['Succeeded'])]\n"
                         "for e in r.get('Errors', []): out += [e['Code'], e['Level'], e['Description']]\n"
                         "out.append('Errors' in r)\n"
                         "print('|'.join(str(x) for x in out))\n";
    const auto result = SpawnedProcess::run(QStringLiteral("python3"),
                                            {QStringLiteral("-c"), QString::fromLatin1(script)}, 20s,
                                            (id + "\n" + json).toUtf8());
    if (result.exitCode != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(result.errors);
    return QString::fromUtf8(result.output).trimmed();
}

TEST(BreFWUpdateReportTest, ReadersSeeVersionsOutcomeAndError)
{
    struct Case
    {
        double from;
        double to;
        std::optional<FWUpdateError::E> error;
        QString expected;
    };
    const Case cases[] = {
        {2.12, 2.21, std::nullopt, "1.0|2.12|2.21|True|False"},
        {0.0, 2.2, std::nullopt, "1.0|0.0|2.2|True|False"},
        {2.21, 0.0, FWUpdateError::E::DIFFERENT_TORVEL_DETECTED,
         "1.0|2.21||False|334008|ERROR|Detected different Torvel during the update|True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        BreFWUpdateReport report;
        BreFWUpdateReport::UpdateLog entry;
        entry.fromVersion = BreFWUpdateReport::versionText(c.from);
        entry.toVersion = c.error ? QString() : BreFWUpdateReport::versionText(c.to);
        entry.succeeded = !c.error;
        report.results = std::vector<BreFWUpdateReport::UpdateLog>{entry};
        if (c.error)
            report.errors = std::vector<ProcessError>{FWUpdateError(*c.error)};
        EXPECT_EQ(readWithPython(report.toJSONString(), report.getReportId()), c.expected);
    }
}

TEST(BreFWUpdateReportTest, ErrorDescriptionsComeFromTheBundleOfTheirConstruction)
{
    const auto bundleOf = [](QString text) {
        return [text] {
            return [text](const QString& key) -> std::optional<QString> {
                if (key == QStringLiteral("online_update.error_desc_8"))
                    return text;
                return std::nullopt;
            };
        };
    };
    ProcessContext::Providers german;
    german.coreBundle = bundleOf(QStringLiteral("Bitte erneut versuchen"));
    ProcessContext::install(german);
    const FWUpdateError made(FWUpdateError::E::DIFFERENT_TORVEL_DETECTED);
    ProcessContext::Providers english;
    english.coreBundle = bundleOf(QStringLiteral("Please try again"));
    ProcessContext::install(english);
    EXPECT_EQ(made.getLocalizedDescription(), QStringLiteral("Bitte erneut versuchen"));
    EXPECT_EQ(FWUpdateError(FWUpdateError::E::DIFFERENT_TORVEL_DETECTED).getLocalizedDescription(),
              QStringLiteral("Please try again"));
    // A key the bundle lacks: the English description, else the text form.
    EXPECT_EQ(FWUpdateError(FWUpdateError::E::INTERRUPTED).getLocalizedDescription(),
              QStringLiteral("The update was interrupted.\nPlease try again!"));
    EXPECT_EQ(FWUpdateError(FWUpdateError::E::LOST_TORVEL_CONNECTION).getLocalizedDescription(),
              QStringLiteral("Error 334009: Lost connection to Torvel"));
    ProcessContext::resetForTesting();
}

TEST(BreFWUpdateReportTest, ErrorDescriptionsFallBackToTheTextForm)
{
    EXPECT_EQ(FWUpdateError(FWUpdateError::E::LOST_TORVEL_CONNECTION).getLocalizedDescription(),
              QStringLiteral("Error 334009: Lost connection to Torvel"));
    EXPECT_EQ(FWUpdateError(FWUpdateError::E::OPERATIONAL_STATE_TIMEOUT).getMessage(),
              FWUpdateError(FWUpdateError::E::OPERATION_TIMEOUT).getMessage());
}

} // namespace
