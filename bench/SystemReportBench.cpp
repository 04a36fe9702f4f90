// Generation of a full Quorra system report (every block, a 200-record event log) written to a
// PDF file: time per report in milliseconds (goal on record: under 300 ms). Beside it, on the
// same PDF layer, a whole Brenna diagnosis report with a 500-fault memory (goal: at most 1.5
// times the Quorra report's time per page); both report their page count.
// bench-links: gantrel_core_brenna gantrel_core_quorra
#include "core/ServiceGantrelApp.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/data/brenna/DiagnosisReportSample.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/helpers/Preferences.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using gantrel::core::data::QorDiagnosisReportPDFFile;
using gantrel::core::data::QorReportLogRecord;
using gantrel::core::data::QorReportReadings;

// Builds `count` records numbered from 1, so a count of 200 gives firmware texts 2.4.1 to 2.4.200;
// zero or a negative count gives an empty log.
std::vector<QorReportLogRecord> eventLog(int count)
{
    std::vector<QorReportLogRecord> logs;
    for (int i = 1; i <= count; ++i) {
        QorReportLogRecord rec;
        // Odd numbers take the first code and even ones the second, so neighbouring records always
        // differ and 200 records hold 100 of each.
        rec.codeText = i % 2 ? QStringLiteral("  2105") : QStringLiteral("  2301");
        rec.severity = gantrel::quorra::EventSeverity::WARNING;
        rec.moduleType = gantrel::quorra::ModuleType::MOTOR_G4;
        // One second apart: record 1 lies 1,000 ms after the base and record 200 lies 200,000 ms
        // after it. The LL suffix keeps the sum in 64 bits.
        rec.timeMs = 1766001540123LL + i * 1000LL;
        rec.fwVersion = QStringLiteral("2.4.%1").arg(i);
        rec.hwVersion = 2;
        rec.deviceStatus = gantrel::quorra::DeviceStatus::NORMAL;
        rec.telemetry = {{"Voltage", "48.1 V"}, {"Current", "2.5 A"}, {"Speed", "25.0 km/h"}, {"Temp", "31.0"}};
        logs.push_back(rec);
    }
    return logs;
}

// The page tree's count (the files carry no outline, whose entries would count too).
double pageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Latin-1 maps each byte to one character, so the PDF's binary streams cannot break the
    // search. Only the first match is used; a file without one counts as 0 pages, like a file that
    // cannot be opened.
    const auto match = QRegularExpression("/Count (\\d+)").match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

void BM_SystemReportWith200Events(benchmark::State& state)
{
    QTemporaryDir dir;
    // The store file lies in `dir`, which is deleted on return, so the path is set back at the end
    // of the function while the directory still exists.
    gantrel::core::helpers::Preferences::setStoreFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    gantrel::core::ServiceGantrelApp::getCoreBundle();
    QorReportReadings readings;
    readings.motor.serialNumber = QStringLiteral("M123456789");
    readings.motor.maxWatt = {250, 350, 500};
    gantrel::core::helpers::QorLiveData live;
    live.setMotorStatus(QStringLiteral("NORMAL"));
    live.setTemperatureTs(QStringLiteral("25.0"));
    // Built once, before the loop, so that creating the 200 records and the report object stays
    // out of the measured time.
    QorDiagnosisReportPDFFile report(readings, {{"MotorOdometer", 1234.5}}, eventLog(200),
                                     std::make_shared<gantrel::core::settings::Settings>(QStringLiteral("x")));
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state)
        report.exportSystemReportPDF(path, QStringLiteral("Bench run"), live);
    // Read after the loop, so the parsing is not timed. Each pass exports to the same path, and
    // dividing the time by this counter gives the time per page.
    state.counters["pages"] = pageCount(path);
    gantrel::core::helpers::Preferences::setStoreFileForTesting(QString());
}
BENCHMARK(BM_SystemReportWith200Events)->Unit(benchmark::kMillisecond);

void BM_DiagnosisReportWith500Faults(benchmark::State& state)
{
    namespace sample = gantrel::test::diagnosis_report;
    QTemporaryDir dir;
    gantrel::core::helpers::Preferences::setStoreFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    gantrel::core::ServiceGantrelApp::getCoreBundle();
    auto in = sample::fullInputs();
    // Drops the sample's own faults so that the memory holds exactly the 500 added below, 250 with
    // each of the two codes.
    in.faultMemory.clear();
    for (int i = 1; i <= 500; ++i)
        in.faultMemory.push_back(sample::fault(i, i % 2 ? 1 : 74));
    gantrel::core::data::DiagnosisReportPDFFile report(
        std::make_shared<gantrel::core::settings::Settings>(QStringLiteral("x")));
    const auto live = sample::fullLiveData();
    const auto bundle = sample::pageBundle();
    const QString path = dir.filePath(QStringLiteral("diagnosis.pdf"));
    for (auto _ : state)
        report.exportDiagnosisDetailsPDF(path, QStringLiteral("Bench run"), in, live, bundle);
    state.counters["pages"] = pageCount(path);
    gantrel::core::helpers::Preferences::setStoreFileForTesting(QString());
}
BENCHMARK(BM_DiagnosisReportWith500Faults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left besides the program
    // name is an error and ends the run before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
