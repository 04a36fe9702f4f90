#include "core/helpers/quorra/QorReport.h"

#include <utility>

namespace gantrel::core::helpers {

QorReport::QorReport(ParameterSet motorParameters, ParameterSet displayParameters, TorqueSensorParameterSet tsParameters,
                     ParameterSet batteryParameters, ParameterSet rangeExtParameters, ParameterSet ioTParameters,
                     CalibrationItem avzCalibrationResult, CalibrationItem motorShaftCalibrationResult,
                     CalibrationItem minRsnTorque, CalibrationItem maxRsnTorque, CalibrationItem avgRsnTorque,
                     const QStringList &additionalEntries, const ExtraData &extraData, EventLogs eventLogs)
    : m_motorParameters(std::move(motorParameters))
    , m_displayParameters(std::move(displayParameters))
    , m_tsParameters(std::move(tsParameters))
    , m_batteryParameters(std::move(batteryParameters))
    , m_rangeExtParameters(std::move(rangeExtParameters))
    , m_ioTParameters(std::move(ioTParameters))
    , m_avzCalibrationResult(avzCalibrationResult)
    , m_motorShaftCalibrationResult(motorShaftCalibrationResult)
    , m_minRsnTorque(minRsnTorque)
    , m_maxRsnTorque(maxRsnTorque)
    , m_avgRsnTorque(avgRsnTorque)
    , m_additionalEntries(additionalEntries)
    , m_extraData(extraData)
    , m_eventLogs(std::move(eventLogs))
{
    // The list and the map are copies: Qt's implicit sharing detaches them from the caller's
    // containers as soon as either side is written.
}

} // namespace gantrel::core::helpers
