#pragma once
// The data the Quorra system overview page gathers for the PDF system report. Immutable: the
// parameter sets are shared with the caller as they are, the list of entries and the map of
// extra values are copied, so later changes on the caller's side do not reach the report.
#include "quorra/eventlog/Log.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace gantrel::quorra::parameters {
class Parameters;
}
namespace gantrel::quorra::torquesensor {
class TSParametersMS;
}

namespace gantrel::core::helpers {

class QorReport
{
public:
    using ParameterSet = std::shared_ptr<const quorra::parameters::Parameters>;
    using TorqueSensorParameterSet = std::shared_ptr<const quorra::torquesensor::TSParametersMS>;
    // A calibration item; reports this system builds never carry one.
    using CalibrationItem = std::optional<double>;
    // An extra value the overview page read: a whole or a floating number.
    using ExtraValue = std::variant<std::int64_t, double>;
    using ExtraData = QHash<QString, ExtraValue>;
    using EventLogs = std::optional<QList<quorra::eventlog::Log>>;

    QorReport(ParameterSet motorParameters, ParameterSet displayParameters, TorqueSensorParameterSet tsParameters,
              ParameterSet batteryParameters, ParameterSet rangeExtParameters, ParameterSet ioTParameters,
              CalibrationItem avzCalibrationResult, CalibrationItem motorShaftCalibrationResult,
              CalibrationItem minRsnTorque, CalibrationItem maxRsnTorque, CalibrationItem avgRsnTorque,
              const QStringList &additionalEntries, const ExtraData &extraData, EventLogs eventLogs);

    const ParameterSet &getMotorParameters() const { return m_motorParameters; }
    const ParameterSet &getDisplayParameters() const { return m_displayParameters; }
    const TorqueSensorParameterSet &getTsParameters() const { return m_tsParameters; }
    const ParameterSet &getBatteryParameters() const { return m_batteryParameters; }
    const ParameterSet &getRangeExtParameters() const { return m_rangeExtParameters; }
    const ParameterSet &getIoTParameters() const { return m_ioTParameters; }
    CalibrationItem getAvzCalibrationResult() const { return m_avzCalibrationResult; }
    CalibrationItem getMotorShaftCalibrationResult() const { return m_motorShaftCalibrationResult; }
    CalibrationItem getMinRsnTorque() const { return m_minRsnTorque; }
    CalibrationItem getMaxRsnTorque() const { return m_maxRsnTorque; }
    CalibrationItem getAvgRsnTorque() const { return m_avgRsnTorque; }
    const QStringList &getAdditionalEntries() const { return m_additionalEntries; }
    const ExtraData &getExtraData() const { return m_extraData; }
    const EventLogs &getEventLogs() const { return m_eventLogs; }

private:
    ParameterSet m_motorParameters;
    ParameterSet m_displayParameters;
    TorqueSensorParameterSet m_tsParameters;
    ParameterSet m_batteryParameters;
    ParameterSet m_rangeExtParameters;
    ParameterSet m_ioTParameters;
    CalibrationItem m_avzCalibrationResult;
    CalibrationItem m_motorShaftCalibrationResult;
    CalibrationItem m_minRsnTorque;
    CalibrationItem m_maxRsnTorque;
    CalibrationItem m_avgRsnTorque;
    QStringList m_additionalEntries;
    ExtraData m_extraData;
    EventLogs m_eventLogs;
};

} // namespace gantrel::core::helpers
