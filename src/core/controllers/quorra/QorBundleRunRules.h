#pragma once
// The bundle update window's view of a run as plain rules: what each updater state changes
// (a dialog in front, the stop row, which module row waits or flashes, the motor's status text,
// the result overview), the status icon of a module result, the charge sentence, and the rows of
// the result overview (images written, errors stored, the battery charge notice).
#include "core/auth/AuthRoles.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/ProcessError.h"
#include "quorra/DeviceRole.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::controllers {

class QorBundleRunRules
{
public:
    using State = process::FWUpdate::QorFWUpdater::State;
    using Result = process::FWUpdate::QorFWUpdater::FWUpdateResult;
    using UpdateLog = process::FWUpdate::QorFWUpdater::UpdateLog;

    enum class Dialog { NONE, BATTERY_NEEDED, BATTERY_CHARGE, BL_CONFIRM };
    enum class StopRow { UNCHANGED, DISABLED, BY_ROLE };
    enum class RowMode { NONE, WAITING, FLASHING };
    enum class MotorText { NONE, PRE_DOWNGRADE, POST_DOWNGRADE, WAITING_FOR_BOOTLOADER };

    struct StateAction
    {
        bool showResult = false;
        // The download bar in front of the module rows inside the flashing panel.
        bool downloading = false;
        Dialog dialog = Dialog::NONE;
        StopRow stop = StopRow::UNCHANGED;
        std::optional<quorra::DeviceRole> row;
        RowMode mode = RowMode::NONE;
        MotorText motorText = MotorText::NONE;

        friend bool operator==(const StateAction&, const StateAction&) = default;
    };

    static StateAction actionFor(State state);
    // The stop row by role: usable for the maker's two selecting roles only.
    static bool stopByRole(auth::AuthRoles role);
    static QString motorText(MotorText text, const QString& waitingText);

    struct Icon
    {
        // None: the icon keeps its visibility.
        std::optional<bool> shown;
        const char* glyph = "";
        const char* colour = "";
    };
    static Icon iconFor(Result result);

    static QString chargeSentence(int stateOfCharge);

    static inline const char* const PASSED_PAINT = "#76B72A";
    static inline const char* const FAILED_PAINT = "#D32F2F";
    static inline const char* const BLACK_PAINT = "#000000";

    // ---- result overview ------------------------------------------------------------------------
    struct LogRow
    {
        QString component;
        QString fromVersion;
        QString toVersion;
        bool succeeded = false;

        friend bool operator==(const LogRow&, const LogRow&) = default;
    };
    struct ErrorRow
    {
        QString code;
        QString level;
        QString description;

        friend bool operator==(const ErrorRow&, const ErrorRow&) = default;
    };

    // The battery version from which its state of charge is calibrated anew ("0.1.28").
    static std::int64_t batterySOCCalibrationVersion();
    static std::vector<LogRow> logRows(const std::vector<UpdateLog>& records);
    static std::vector<ErrorRow> errorRows(const std::vector<process::ProcessError>& errors);
    // A battery application written across the calibration version.
    static bool batteryNotice(const std::vector<UpdateLog>& records);
};

} // namespace gantrel::core::controllers
