// The calibration log and report as JSON, read back by Python's json module.
#include "core/process/ProcessContext.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/qorcalibration/QorCalibrationReport.h"
#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"
#include "quorra/torquesensor/RSN.h"

#include "core/process/PythonJsonCheck.h"

#include <gtest/gtest.h>

using namespace gantrel::core::helpers::qor_ms_ts_calibration;
using gantrel::core::data::JsonValue;
using gantrel::core::data::QorCalibrationReport;
using gantrel::core::process::ProcessError;
using gantrel::core::process::qorcalibration::QorTSCalibrationError;
using gantrel::core::test::expectJsonHolds;

namespace {

QString text(const CalibrationLog& log)
{
    return JsonValue(log.toJson()).toJsonString();
}

CalibrationLog fullLog()
{
    CalibrationLog log;
    log.result = CalibrationResult::FAILED_AVERAGE_HIGH;
    log.attempt = 4;
    log.calibrationAttempted = true;
    DTCLog dtc;
    dtc.dtcCounter = 5000000000LL; // beyond 32 bits
    dtc.dtcInhibit = true;
    dtc.dtcLutValues[0] = static_cast<double>(-1.1234567f);
    dtc.dtcLutValues[21] = 25.0;
    log.dtcBefore = dtc;
    log.dtcAfter = dtc;
    RsnLog rsn = *RsnLog::of({{1.0, 0.47, 3.0}, {1.0, 0.47, 3.0}}, {21.0});
    log.rsnBefore = rsn;
    log.rsnAfter = *RsnLog::of({{1.0, -0.47, 3.0}}, {-0.47});
    return log;
}

} // namespace

TEST(QorCalibrationReportTest, LogKeysValueFormsAndAbsentRecords)
{
    CalibrationLog notConnected;
    notConnected.result = CalibrationResult::SENSOR_NOT_CONNECTED;
    CalibrationLog good = fullLog();
    good.result = CalibrationResult::SUCCESS;
    good.attempt = 1;
    good.calibrationAttempted = false;
    good.dtcAfter.reset();
    good.rsnAfter.reset();
    const QString full = text(fullLog());

    EXPECT_TRUE(text(notConnected).contains("\"p2pThreshold\":20.0")) << "doubles keep their decimal point";
    EXPECT_TRUE(text(notConnected).contains("\"zeroThreshold\":1.0"));
    EXPECT_TRUE(full.contains("\"dtcCounter\":5000000000"));
    expectJsonHolds({
        {text(notConnected), "j == {'calibrateWithBTC': True, 'p2pThreshold': 20.0, 'zeroThreshold': 1.0, 'maxAttempts': 4, "
                             "'result': 'SENSOR_NOT_CONNECTED', 'attempt': 1, 'calibrationAttempted': False}"},
        {text(good), "set(j) >= {'dtcBefore', 'rsnBefore'} and not {'dtcAfter', 'rsnAfter'} & set(j) "
                     "and j['result'] == 'SUCCESS'"},
        {full, "len(j) == 11 and len(j['dtcBefore']) == 24 and len(j['rsnBefore']) == 11"},
        {full, "j['dtcBefore']['dtcCounter'] == 5000000000 and type(j['dtcBefore']['dtcCounter']) is int"},
        {full, "j['dtcAfter']['dtcLutValue21'] == 25.0 and type(j['dtcAfter']['dtcLutValue21']) is float"},
        {full, "j['rsnBefore']['averageFilteredTorque'] == 0.4 and j['rsnAfter']['averageFilteredTorque'] == -0.4"},
        {full, "j['rsnAfter']['temperature'] == -0.4 and j['rsnBefore']['sampleSize'] == 2"},
        {full, "j['dtcBefore']['dtcLutValue0'] == " + QString::number(static_cast<double>(-1.1234567f), 'g', 17)},
    });
}

TEST(QorCalibrationReportTest, ReportKeepsFailuresOnlyAndLeavesOutWhatIsMissing)
{
    gantrel::core::process::ProcessContext::resetForTesting();
    gantrel::core::process::QuorraProcessContext::resetForTesting();
    const QorTSCalibrationError failure(QorTSCalibrationError::E::AVERAGE_RSN_HIGH);
    const ProcessError warning(3, gantrel::core::process::ProcessCode::QOR_TORQUE_CALIBRATION_BASIC, 0,
                               ProcessError::ErrorLevel::WARNING, "just a warning");

    QorCalibrationReport warningsOnly;
    warningsOnly.setErrorList({warning});
    QorCalibrationReport empty;
    QorCalibrationReport filled;
    filled.setErrorList({warning, failure});
    filled.generate(fullLog(), std::nullopt);

    expectJsonHolds({
        {empty.toJsonString(), "j == {'version': 3}"},
        {warningsOnly.toJsonString(), "j == {'version': 3}"},
        {filled.toJsonString(), "j['Errors'] == [{'Code': '272014', 'Level': 'ERROR', 'Description': "
                                "'Average RSN is high'}] and j['calibrationLog']['attempt'] == 4"},
        {filled.toJsonString(), "type(j['version']) is int and 'Gantrel' in j and 'Bike' not in j"},
    });
}
