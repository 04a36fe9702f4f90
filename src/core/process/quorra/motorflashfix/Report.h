#pragma once
// The report of one Quorra motor flash-fix run: the drive unit, the motor's versions, flash
// states, wheel lengths and maximum speeds before and after, whether an update was attempted
// or declined, the run's errors, the embedded update report, header and bike data. A plain value;
// it notes its creation time, from which the record store takes its timestamp.
#include "core/process/quorra/FWUpdate/QorFWUpdateReport.h"
#include "core/process/ProcessError.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "quorra/motor/FlashState.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::process::motorflashfix {

class Report
{
public:
    static inline const QString VERSION = QStringLiteral("2.0");

    Report(QString driveUnitIdentifier, QString initialMotorVersion, QString finalMotorVersion,
           quorra::motor::FlashState initialFlashState, quorra::motor::FlashState finalFlashState, bool flashErased,
           bool userDeclinedUpdate, bool updateAttempted, std::optional<std::int32_t> initialWheelLength,
           std::optional<std::int32_t> initialWheelLengthOEM, std::optional<double> initialMaxSpeed,
           std::optional<double> initialMaxSpeedOEM, std::optional<std::int32_t> finalWheelLength,
           std::optional<std::int32_t> finalWheelLengthOEM, std::optional<double> finalMaxSpeed,
           std::optional<double> finalMaxSpeedOEM, std::optional<std::vector<ProcessError>> errors,
           std::optional<FWUpdate::QorFWUpdateReport> updateReport, std::optional<data::GantrelReport> header,
           std::optional<data::QorBikeReport> bike);

    const QString& getDriveUnitIdentifier() const { return m_driveUnitIdentifier; }
    quorra::motor::FlashState getFinalFlashState() const { return m_finalFlashState; }
    // Milliseconds since the Unix epoch at construction.
    std::int64_t getCreationTime() const { return m_creationTime; }
    // Tests and the record store's rebuild: a report with a chosen creation time.
    void setCreationTimeForTesting(std::int64_t epochMs) { m_creationTime = epochMs; }

    data::JsonObject toJson() const;
    QString toJSONString() const;

private:
    QString m_driveUnitIdentifier;
    QString m_initialMotorVersion;
    QString m_finalMotorVersion;
    quorra::motor::FlashState m_initialFlashState;
    quorra::motor::FlashState m_finalFlashState;
    bool m_flashErased;
    bool m_userDeclinedUpdate;
    bool m_updateAttempted;
    std::optional<std::int32_t> m_initialWheelLength;
    std::optional<std::int32_t> m_initialWheelLengthOEM;
    std::optional<double> m_initialMaxSpeed;
    std::optional<double> m_initialMaxSpeedOEM;
    std::optional<std::int32_t> m_finalWheelLength;
    std::optional<std::int32_t> m_finalWheelLengthOEM;
    std::optional<double> m_finalMaxSpeed;
    std::optional<double> m_finalMaxSpeedOEM;
    std::optional<std::vector<ProcessError>> m_errors;
    std::optional<FWUpdate::QorFWUpdateReport> m_updateReport;
    std::optional<data::GantrelReport> m_header;
    std::optional<data::QorBikeReport> m_bike;
    std::int64_t m_creationTime;
};

} // namespace gantrel::core::process::motorflashfix
