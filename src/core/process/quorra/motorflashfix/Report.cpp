#include "core/process/quorra/motorflashfix/Report.h"

#include "core/process/ProcessErrorJson.h"

#include <QDateTime>

namespace gantrel::core::process::motorflashfix {

using data::JsonArray;
using data::JsonObject;
using data::JsonValue;

Report::Report(QString driveUnitIdentifier, QString initialMotorVersion, QString finalMotorVersion,
               quorra::motor::FlashState initialFlashState, quorra::motor::FlashState finalFlashState, bool flashErased,
               bool userDeclinedUpdate, bool updateAttempted, std::optional<std::int32_t> initialWheelLength,
               std::optional<std::int32_t> initialWheelLengthOEM, std::optional<double> initialMaxSpeed,
               std::optional<double> initialMaxSpeedOEM, std::optional<std::int32_t> finalWheelLength,
               std::optional<std::int32_t> finalWheelLengthOEM, std::optional<double> finalMaxSpeed,
               std::optional<double> finalMaxSpeedOEM, std::optional<std::vector<ProcessError>> errors,
               std::optional<FWUpdate::QorFWUpdateReport> updateReport, std::optional<data::GantrelReport> header,
               std::optional<data::QorBikeReport> bike)
    : m_driveUnitIdentifier(std::move(driveUnitIdentifier))
    , m_initialMotorVersion(std::move(initialMotorVersion))
    , m_finalMotorVersion(std::move(finalMotorVersion))
    , m_initialFlashState(initialFlashState)
    , m_finalFlashState(finalFlashState)
    , m_flashErased(flashErased)
    , m_userDeclinedUpdate(userDeclinedUpdate)
    , m_updateAttempted(updateAttempted)
    , m_initialWheelLength(initialWheelLength)
    , m_initialWheelLengthOEM(initialWheelLengthOEM)
    , m_initialMaxSpeed(initialMaxSpeed)
    , m_initialMaxSpeedOEM(initialMaxSpeedOEM)
    , m_finalWheelLength(finalWheelLength)
    , m_finalWheelLengthOEM(finalWheelLengthOEM)
    , m_finalMaxSpeed(finalMaxSpeed)
    , m_finalMaxSpeedOEM(finalMaxSpeedOEM)
    , m_errors(std::move(errors))
    , m_updateReport(std::move(updateReport))
    , m_header(std::move(header))
    , m_bike(std::move(bike))
    , m_creationTime(QDateTime::currentMSecsSinceEpoch())
{
}

namespace {

// A null text (absent identifier or version) is written as JSON null.
JsonValue text(const QString& s)
{
    return s.isNull() ? JsonValue() : JsonValue(s);
}

} // namespace

JsonObject Report::toJson() const
{
    JsonObject json;
    json.insert(QStringLiteral("Version"), VERSION);
    json.insert(QStringLiteral("DriveUnitIdentifier"), text(m_driveUnitIdentifier));
    json.insert(QStringLiteral("InitialMotorVersion"), text(m_initialMotorVersion));
    json.insert(QStringLiteral("FinalMotorVersion"), text(m_finalMotorVersion));
    json.insert(QStringLiteral("InitialFlashState"), quorra::motor::toString(m_initialFlashState));
    json.insert(QStringLiteral("FinalFlashState"), quorra::motor::toString(m_finalFlashState));
    json.insert(QStringLiteral("FlashErased"), m_flashErased);
    json.insert(QStringLiteral("updateAttempted"), m_updateAttempted);
    json.insert(QStringLiteral("UserDeclinedUpdate"), m_userDeclinedUpdate);
    json.insert(QStringLiteral("InitialWheelLength"), JsonValue::of(m_initialWheelLength));
    json.insert(QStringLiteral("InitialWheelLengthOEM"), JsonValue::of(m_initialWheelLengthOEM));
    json.insert(QStringLiteral("InitialMaxSpeed"), JsonValue::of(m_initialMaxSpeed));
    json.insert(QStringLiteral("InitialMaxSpeedOEM"), JsonValue::of(m_initialMaxSpeedOEM));
    json.insert(QStringLiteral("FinalWheelLength"), JsonValue::of(m_finalWheelLength));
    json.insert(QStringLiteral("FinalWheelLengthOEM"), JsonValue::of(m_finalWheelLengthOEM));
    json.insert(QStringLiteral("FinalMaxSpeed"), JsonValue::of(m_finalMaxSpeed));
    json.insert(QStringLiteral("FinalMaxSpeedOEM"), JsonValue::of(m_finalMaxSpeedOEM));
    if (m_errors && !m_errors->empty())
        json.insert(QStringLiteral("Errors"), ProcessErrorJson::list(*m_errors, true));
    if (m_updateReport)
        json.insert(QStringLiteral("UpdateReport"), m_updateReport->toJson());
    if (m_header)
        json.insert(QStringLiteral("Gantrel"), m_header->toJson());
    if (m_bike)
        json.insert(QStringLiteral("Bike"), m_bike->toJson());
    return json;
}

QString Report::toJSONString() const
{
    return JsonValue(toJson()).toJsonString();
}

} // namespace gantrel::core::process::motorflashfix
