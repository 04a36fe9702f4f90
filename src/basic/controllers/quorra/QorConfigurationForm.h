#pragma once
// The checked fields of the Quorra configuration page: attaches the field rules to the page's
// text fields, examines the fields a role may change before a write or an export, checks the
// chosen remote control against the display and builds the gear-ratio set. Works on the page's
// view on the UI thread.
#include "core/auth/AuthRoles.h"
#include "core/helpers/quorra/QorGearRatio.h"
#include "quorra/ModuleType.h"
#include "quorra/display/Display.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

namespace gantrel::core::controllers {
class BaseController;
}

namespace gantrel::basic::controllers {

class QorConfigurationForm
{
public:
    // Packed motor firmware version from which the gear fields exist.
    static constexpr std::uint64_t GEAR_SET_VERSION = 0x010780FF;
    static constexpr int PIVRA_MIN_HARDWARE_VERSION = 8;

    // The page must outlive the form; its view must be bound.
    explicit QorConfigurationForm(core::controllers::BaseController& page);

    // Attaches every field rule and the listeners that re-check dependent fields. Once per view.
    void initValidators();

    // Examines the fields the page's role may change (gear fields by firmware and purpose),
    // appends one line per invalid field to `lines` and marks the fields; true when none failed.
    bool validate(bool forExport, std::uint64_t motorFirmwareVersion, QString& lines) const;

    // Whether the chosen remote control suits the display; false appends the reason to `lines`.
    static bool controlCheck(quorra::display::Display::ControlType chosen, std::optional<quorra::ModuleType> displayType,
                             int displayHardwareVersion, std::uint64_t displayFirmwareVersion, QString& lines);

    // The gear-ratio set of the gearing fields; none when they make no usable set.
    std::optional<core::helpers::QorGearRatio> gearRatios() const;

    // Runs the field's rules (marking it) and answers whether it passed.
    bool check(const char* fieldName) const;

private:
    QLineEdit* field(const char* name) const;
    QString text(const char* name) const;
    quorra::motor::GearHubType hubType() const;
    bool imperial() const;

    core::controllers::BaseController& m_page;
};

} // namespace gantrel::basic::controllers
