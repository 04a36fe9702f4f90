#include "core/controllers/quorra/QorBundleRunRules.h"

#include "quorra/FirmwareArticle.h"
#include "quorra/VersionUtil.h"

namespace gantrel::core::controllers {

using quorra::DeviceRole;

QorBundleRunRules::StateAction QorBundleRunRules::actionFor(State state)
{
    StateAction a;
    const auto waiting = [&](DeviceRole role) {
        a.stop = StopRow::BY_ROLE;
        a.row = role;
        a.mode = RowMode::WAITING;
    };
    const auto flashing = [&](DeviceRole role) {
        a.stop = StopRow::DISABLED;
        a.row = role;
        a.mode = RowMode::FLASHING;
    };
    switch (state) {
    case State::IDLE:
        a.showResult = true;
        break;
    case State::DOWNLOADING_BUNDLE:
        a.downloading = true;
        break;
    case State::PERFORMING_PRE_DOWNGRADE_ACTIONS:
    case State::PERFORMING_POST_DOWNGRADE_ACTIONS:
        a.stop = StopRow::DISABLED;
        a.row = DeviceRole::MOTOR;
        a.mode = RowMode::WAITING;
        a.motorText = state == State::PERFORMING_PRE_DOWNGRADE_ACTIONS ? MotorText::PRE_DOWNGRADE
                                                                       : MotorText::POST_DOWNGRADE;
        break;
    case State::WAITING_BATTERY_DETECTION:
        a.dialog = Dialog::BATTERY_NEEDED;
        break;
    case State::WAITING_BATTERY_SOC:
        a.dialog = Dialog::BATTERY_CHARGE;
        break;
    case State::WAITING_FLASH_BL_CONFIRMATION:
        a.dialog = Dialog::BL_CONFIRM;
        break;
    case State::WAITING_DISPLAY_BOOTLOADER:
        waiting(DeviceRole::DISPLAY);
        break;
    case State::WAITING_MOTOR_BOOTLOADER:
        waiting(DeviceRole::MOTOR);
        a.motorText = MotorText::WAITING_FOR_BOOTLOADER;
        break;
    case State::WAITING_TS_BOOTLOADER:
        waiting(DeviceRole::TS);
        break;
    case State::WAITING_RE_BOOTLOADER:
        waiting(DeviceRole::RANGE_EXTENDER);
        break;
    case State::WAITING_BATTERY_BOOTLOADER:
        waiting(DeviceRole::BATTERY);
        break;
    case State::FLASHING_DISPLAY_FIRMWARE:
        flashing(DeviceRole::DISPLAY);
        break;
    case State::FLASHING_MOTOR_FIRMWARE:
        flashing(DeviceRole::MOTOR);
        break;
    case State::FLASHING_TS_FIRMWARE:
        flashing(DeviceRole::TS);
        break;
    case State::FLASHING_RE_FIRMWARE:
        flashing(DeviceRole::RANGE_EXTENDER);
        break;
    case State::FLASHING_BATTERY_FIRMWARE:
        flashing(DeviceRole::BATTERY);
        break;
    case State::START:
    case State::FINISHED_WITH_ERROR:
    case State::FINISHED_SUCCESSFULLY:
    case State::FINISHED:
    case State::EXITED_BY_USER:
        break;
    }
    return a;
}

bool QorBundleRunRules::stopByRole(auth::AuthRoles role)
{
    return role == auth::AuthRoles::VELKO_SUPERUSER || role == auth::AuthRoles::VELKO_PRODUCTION;
}

QString QorBundleRunRules::motorText(MotorText text, const QString& waitingText)
{
    switch (text) {
    case MotorText::PRE_DOWNGRADE:
        return QStringLiteral("Performing pre-downgrade actions please wait...");
    case MotorText::POST_DOWNGRADE:
        return QStringLiteral("Performing post-downgrade actions please wait...");
    case MotorText::WAITING_FOR_BOOTLOADER:
        return waitingText;
    case MotorText::NONE:
        break;
    }
    return QString();
}

QorBundleRunRules::Icon QorBundleRunRules::iconFor(Result result)
{
    switch (result) {
    case Result::PENDING:
        return {true, "HOURGLASS_EMPTY_O", BLACK_PAINT};
    case Result::ONGOING:
        return {false, "RADIO_BUTTON_CHECKED", BLACK_PAINT};
    case Result::STOPPED:
        return {true, "ERROR", BLACK_PAINT};
    case Result::PASSED:
        return {true, "DONE_O", PASSED_PAINT};
    case Result::FAILED:
        return {true, "CANCEL", FAILED_PAINT};
    case Result::NA:
    case Result::SKIPPED:
        break;
    }
    return {std::nullopt, "RADIO_BUTTON_UNCHECKED", BLACK_PAINT};
}

QString QorBundleRunRules::chargeSentence(int stateOfCharge)
{
    return QStringLiteral("The connected battery has ") + QString::number(stateOfCharge)
           + QStringLiteral("% of charge left, please recharge your battery and retry later.");
}

std::int64_t QorBundleRunRules::batterySOCCalibrationVersion()
{
    static const std::int64_t version = static_cast<std::int64_t>(quorra::VersionUtil::constructVersion(
        quorra::ModuleType::VESSA430_S, quorra::FirmwareType::APP, QStringLiteral("0.1.28")));
    return version;
}

std::vector<QorBundleRunRules::LogRow> QorBundleRunRules::logRows(const std::vector<UpdateLog>& records)
{
    std::vector<LogRow> rows;
    rows.reserve(records.size());
    for (const UpdateLog& r : records) {
        const quorra::FirmwareArticle article = r.getArticle();
        QString component = quorra::toString(quorra::ModuleTypes::role(article.getModuleType()));
        if (article.getFirmwareType() == quorra::FirmwareType::BOOTLOADER)
            component += QStringLiteral(" Bootloader");
        rows.push_back({component, r.getFromText(), r.getToText(), r.isSucceeded()});
    }
    return rows;
}

std::vector<QorBundleRunRules::ErrorRow> QorBundleRunRules::errorRows(const std::vector<process::ProcessError>& errors)
{
    std::vector<ErrorRow> rows;
    rows.reserve(errors.size());
    for (const process::ProcessError& e : errors) {
        const QString code = e.getGlobalCode().isNull() ? QStringLiteral("null") : e.getGlobalCode();
        const QString level = e.getLevel() == process::ProcessError::ErrorLevel::WARNING ? QStringLiteral("Warning")
                                                                                         : QStringLiteral("Error");
        rows.push_back({code, level, e.getMessage().isNull() ? QStringLiteral("null") : e.getMessage()});
    }
    return rows;
}

bool QorBundleRunRules::batteryNotice(const std::vector<UpdateLog>& records)
{
    const std::int64_t calibration = batterySOCCalibrationVersion();
    for (const UpdateLog& r : records) {
        if (r.getArticle() != quorra::FirmwareArticle::VESSA430_S_APP)
            continue;
        const auto& from = r.getFromVersion();
        const auto& to = r.getToVersion();
        if (from && to && *from < calibration && *to >= calibration)
            return true;
    }
    return false;
}

} // namespace gantrel::core::controllers
