#include "basic/controllers/quorra/QorConfigurationWriting.h"

// The page's header shows its dialogs: their type comes first.
#include "core/helpers/ui/MaterialDialog.h"

#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "basic/controllers/quorra/QorConfigurationExtraEntries.h"
#include "core/data/quorra/QuorraXMLDataFile.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "quorra/battery/Battery.h"
#include "quorra/motor/Motor.h"
#include "quorra/battery/parameters/BatteryParameter.h"
#include "quorra/parameters/Parameters.h"
#include "utility/OutputConsole.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QRegularExpression>

#include <exception>
#include <functional>
#include <mutex>

namespace gantrel::basic::controllers {

using quorra::ModuleState;
using quorra::parameters::Parameters;
using quorra::parameters::Value;

// Names specific to this file: it compiles in unity batches with other sources.
namespace {

void printWriteError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printError(text);
}

// Runs a step of the page on the UI thread, unless the page is gone by then.
void postWriteStep(const QPointer<QorConfigurationDataController>& page,
                   std::function<void(QorConfigurationDataController&)> step)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [page, step = std::move(step)] {
            if (page)
                step(*page);
        },
        Qt::QueuedConnection);
}

void printWriteLine(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printMessage(text);
}

// What one SET VALUES run ended with: its error lines and whether a module took new values.
// Filled on the run's thread, taken once the run is over.
struct ConfigurationWriteOutcome
{
    std::mutex mutex;
    QStringList errors;
    bool written = false;

    void error(const QString& text)
    {
        std::lock_guard lock(mutex);
        errors << text;
    }
    void wrote()
    {
        std::lock_guard lock(mutex);
        written = true;
    }
    std::pair<QStringList, bool> take()
    {
        std::lock_guard lock(mutex);
        std::pair<QStringList, bool> result{errors, written};
        errors.clear();
        written = false;
        return result;
    }
};

} // namespace

QorConfigurationWriteSequence& QorConfigurationWriting::writeSequence(QorConfigurationDataController& owner)
{
    if (owner.m_writeSequence)
        return *owner.m_writeSequence;
    const QPointer<QorConfigurationDataController> self(&owner);
    // The validation dialog with the failing fields, then the device's values again.
    auto invalid = [self](bool motor) {
        return [self, motor](const QString& validation) {
            postWriteStep(self, [validation, motor](QorConfigurationDataController& page) {
                printWriteError(QStringLiteral("Wrong field! Could not set values"));
                if (auto* label = page.control<QLabel>("validationLabel"))
                    label->setText(validation);
                if (page.m_validationDialog)
                    page.m_validationDialog->showDialog();
                motor ? page.readMotorConfiguration() : page.readRemoteConfiguration();
            });
        };
    };
    QorConfigurationWriteSequence::Page steps;
    auto outcome = std::make_shared<ConfigurationWriteOutcome>();
    steps.error = [outcome](const QString& text) {
        printWriteError(text);
        outcome->error(text);
    };
    steps.message = [](const QString& text) { printWriteLine(text); };
    steps.motorInvalid = invalid(true);
    steps.displayInvalid = invalid(false);
    steps.motorWritten = [self, outcome](const Parameters& after) {
        outcome->wrote();
        postWriteStep(self,
                      [after](QorConfigurationDataController& page) { page.updateMotorParameters(*after.getReader()); });
    };
    steps.displayWritten = [self, outcome](const Parameters& after) {
        outcome->wrote();
        postWriteStep(
            self, [after](QorConfigurationDataController& page) { page.updateRemoteParameters(*after.getReader()); });
    };
    steps.finished = [self, outcome] {
        postWriteStep(self, [result = outcome->take()](QorConfigurationDataController& page) {
            if (page.m_viewRoot && !page.m_writeSequence->running())
                page.m_viewRoot->unsetCursor();
            page.showWriteOutcome(result.first, result.second);
        });
    };
    owner.m_writeSequence = std::make_unique<QorConfigurationWriteSequence>(
        QorConfigurationDataController::DISPLAY_APP_CONNECTIVITY_LOCK(), std::move(steps));
    return *owner.m_writeSequence;
}

void QorConfigurationWriting::showWriteOutcome(QorConfigurationDataController& page, const QStringList& errors,
                                               bool written)
{
    using core::helpers::Utilities;
    if (!errors.isEmpty()) {
        QWidget* host = page.control<QWidget>("config_advanced_stack");
        core::helpers::popups::ErrorPopUp::show(
            host ? host : page.m_viewRoot.data(),
            Utilities::getLocalizedString(page.m_bundle, QStringLiteral("qor_config.write_error.heading"),
                                          QStringLiteral("VALUES NOT SET")),
            errors.join(QLatin1Char('\n')),
            Utilities::getLocalizedString(page.m_bundle, QStringLiteral("button.ok"), QStringLiteral("OK")));
        return;
    }
    if (written)
        printWriteLine(QStringLiteral("The values were set on the bike"));
}

void QorConfigurationWriting::btnWriteClick(QorConfigurationDataController& page)
{
    QorConfigurationWriteSequence& sequence = page.writeSequence();
    if (sequence.running()) {
        printWriteLine(QStringLiteral("Write already in progress"));
        return;
    }
    // Everything the run needs of the view is taken here, on the UI thread.
    QorConfigurationWriteSequence::Request request;
    request.motor = page.m_motor;
    request.display = page.m_display;
    request.inputs = page.configurationInputs();
    request.motorFieldsValid = page.validate(false);
    request.motorValidation = page.m_validationString;
    request.controlValid = page.validateControlConfig();
    request.controlValidation = page.m_validationString;
    // The page shows that it is busy until the run is over; the button stays usable.
    if (sequence.start(std::move(request)) && page.m_viewRoot)
        page.m_viewRoot->setCursor(Qt::BusyCursor);
}

void QorConfigurationWriting::btnSetTimeClick(QorConfigurationDataController& page)
{
    if (!page.m_battery || page.m_battery->getState() != ModuleState::APP_CONNECTED)
        return;
    try {
        quorra::parameters::Writer writer;
        writer.add(quorra::battery::parameters::BatteryParameter::BATTERY_DATE,
                   Value{quorra::parameters::Date::fromDateTime(QDateTime::currentDateTimeUtc())});
        auto set = std::make_shared<const Parameters>(std::move(writer));
        // The module's own task thread, joined before the module goes.
        quorra::QuorraModule* battery = page.m_battery.get();
        battery->runTask([battery, set] { battery->writeParameters(*set); });
    } catch (const std::exception& e) {
        printWriteError(QStringLiteral("Setting the clock failed: ") + QString::fromUtf8(e.what()));
    }
}

void QorConfigurationWriting::exportConfigurationFileClick(QorConfigurationDataController& page)
{
    if (page.validate(true)) {
        if (page.m_dialogExtraConfigInput)
            page.m_dialogExtraConfigInput->showDialog();
        return;
    }
    if (auto* label = page.control<QLabel>("validationLabel"))
        label->setText(page.m_validationString);
    if (page.m_validationDialog)
        page.m_validationDialog->showDialog();
    printWriteError(QStringLiteral("Wrong field! cannot export file"));
}

void QorConfigurationWriting::dialog_extra_config_input_accept(QorConfigurationDataController& page)
{
    if (page.m_dialogExtraConfigInput)
        page.m_dialogExtraConfigInput->close();
    auto text = [&page](const char* n) {
        auto* f = page.field(n);
        return f ? f->text() : QString();
    };
    auto on = [&page](const char* n) {
        auto* c = page.toggle(n);
        return c && c->isChecked();
    };
    auto given = [&](const char* n) -> std::optional<QString> {
        const QString t = text(n);
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    std::optional<QString> name1, value1, name2, value2;
    if (on("chkbxExtraField1Enabled")) {
        name1 = given("txtFld_extra_config_2");
        value1 = given("txtFld_extra_config_2v");
    }
    if (on("chkbxExtraField2Enabled")) {
        name2 = given("txtFld_extra_config_3");
        value2 = given("txtFld_extra_config_3v");
    }
    std::optional<int> facility;
    if (on("chkbxFacilityEnabled")) {
        static const QRegularExpression number(QStringLiteral("^[+-]?\\d{1,9}$"));
        const QString t = text("txtFld_extra_production_facility");
        if (number.match(t).hasMatch())
            facility = t.toInt();
    }
    std::optional<QString> iotMinVersion;
    if (on("chkbxIotMinVersionEnabled"))
        iotMinVersion = text("txtFld_extra_iot_min_version");
    auto* source = page.control<QComboBox>("updateSourceComboBox");
    page.saveConfigFile(source ? source->currentIndex() : 0, text("txtFld_extra_bike_name"), name1, value1, name2,
                        value2, on("chkbxKeySNEnabled"), facility, iotMinVersion);
}

void QorConfigurationWriting::dialog_extra_config_input_skip(QorConfigurationDataController& page)
{
    if (page.m_dialogExtraConfigInput)
        page.m_dialogExtraConfigInput->close();
    page.saveConfigFile(0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                        std::nullopt);
}

void QorConfigurationWriting::saveConfigFile(
    QorConfigurationDataController& page, int updateSource, const std::optional<QString>& bikeName,
    const std::optional<QString>& oemFieldName1, const std::optional<QString>& oemFieldValue1,
    const std::optional<QString>& oemFieldName2, const std::optional<QString>& oemFieldValue2, bool keySerialNumber,
    std::optional<int> productionFacility, const std::optional<QString>& iotMinVersion)
{
    auto both = [](const QString& line) {
        printWriteError(line);
        utility::OutputConsole::toStandardError(line);
    };
    if (!page.calculateGearRatios()) {
        both(QStringLiteral("Wrong gear ratio values"));
        return;
    }
    auto on = [&page](const char* n) {
        auto* c = page.toggle(n);
        return c && c->isChecked();
    };
    QorConfigurationExtraEntries::Inputs in;
    in.updateSource = updateSource;
    in.bikeName = bikeName;
    in.oemFieldName1 = oemFieldName1;
    in.oemFieldValue1 = oemFieldValue1;
    in.oemFieldName2 = oemFieldName2;
    in.oemFieldValue2 = oemFieldValue2;
    in.keySerialNumber = keySerialNumber;
    in.productionFacility = productionFacility;
    in.iotMinVersion = iotMinVersion;
    in.bikeNameFixed = on("chkbxBikeNameSetFix");
    in.facilityFixed = on("chkbxFacilitySetFix");
    in.field1Fixed = on("chkbxExtraField1SetFix");
    in.field2Fixed = on("chkbxExtraField2SetFix");
    const QMap<QString, QString> extra = QorConfigurationExtraEntries::of(in);

    std::optional<QString> file;
    try {
        file = page.chooseExportFile(core::helpers::CustomFileChooser::defaultFileName(
            QStringLiteral("Quorra"), page.m_motor ? page.m_motor->getSerialNumber().value_or(QString()) : QString(),
            QStringLiteral("xml"), QStringLiteral("configuration")));
    } catch (const std::exception&) {
        both(QStringLiteral("There was an exception opening the File Chooser"));
        return;
    }
    if (!file)
        return;
    bool exported = false;
    try {
        const Parameters motor = page.generateMotorParametersToWrite(true);
        const Parameters display = page.generateDisplayParametersToWrite(true);
        // The file writer reports its outcome on the console itself.
        exported = core::data::QuorraXMLDataFile(QFileInfo(*file).absoluteFilePath(),
                                                 QorConfigurationParameterSets::fileValues(motor),
                                                 QorConfigurationParameterSets::fileValues(display), extra)
                       .exported();
    } catch (const std::exception& e) {
        printWriteError(QStringLiteral("Something went wrong! Could not export file"));
        utility::OutputConsole::toStandardError(QStringLiteral("Configuration export failed: ")
                                                + QString::fromUtf8(e.what()));
    }
    if (!exported) {
        using core::helpers::Utilities;
        QWidget* host = page.control<QWidget>("config_advanced_stack");
        core::helpers::popups::ErrorPopUp::show(
            host ? host : page.m_viewRoot.data(),
            Utilities::getLocalizedString(page.m_bundle, QStringLiteral("qor_config.export_error.heading"),
                                          QStringLiteral("CONFIGURATION FILE NOT WRITTEN")),
            Utilities::getLocalizedString(page.m_bundle, QStringLiteral("qor_config.export_error.body"),
                                          QStringLiteral("The configuration file could not be written to %1."))
                .arg(QDir::toNativeSeparators(
                    core::data::QuorraXMLDataFile::targetPath(QFileInfo(*file).absoluteFilePath()))),
            Utilities::getLocalizedString(page.m_bundle, QStringLiteral("button.ok"), QStringLiteral("OK")));
    }
}

} // namespace gantrel::basic::controllers
