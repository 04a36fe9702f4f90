#pragma once
// The report of one Quorra torque-sensor calibration run: the calibrator's log, the run's
// errors (ERROR and SEVERE only), the program and user header and the bike's data. Made empty
// when a run starts and filled when it ends.
#include "core/process/ProcessError.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "core/process/quorra/qorcalibration/CalibrationLog.h"

#include <optional>
#include <vector>

namespace gantrel::core::data {

class QorCalibrationReport
{
public:
    static constexpr int VERSION = 3;

    // Stores the log (none when the run ended before the calibrator ran), a new header and the
    // bike data collected from the connected modules.
    void generate(const std::optional<helpers::qor_ms_ts_calibration::CalibrationLog>& log);
    // The same with bike data collected elsewhere (tests, other sources).
    void generate(const std::optional<helpers::qor_ms_ts_calibration::CalibrationLog>& log,
                  std::optional<QorBikeReport> bike);
    // Keeps the errors of level ERROR or SEVERE, in order; replaces an earlier list.
    void setErrorList(const std::vector<process::ProcessError>& errors);

    // {"version": 3, "calibrationLog", "Errors", "Gantrel", "Bike"}; members without a value
    // are left out.
    JsonObject toJson() const;
    QString toJsonString() const;

private:
    std::optional<helpers::qor_ms_ts_calibration::CalibrationLog> m_log;
    std::optional<std::vector<process::ProcessError>> m_errors;
    std::optional<GantrelReport> m_header;
    std::optional<QorBikeReport> m_bike;
};

} // namespace gantrel::core::data
