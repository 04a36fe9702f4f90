// The workbench: the program's own main window, started by the BASIC edition's real start-up as
// the chosen role, with a family's whole simulated bike attached over the TCP CAN simulator, so
// every page can be tried and screenshotted without a bike. It brings its own made-up key
// material and needs no deployment file. Test support: built with the tests, never shipped.
// With --remote-session it also starts the local remote-support test service, points the
// program's remote.* deployment settings at it and runs a session through the about window.
//
//   gantrel_workbench [--role ROLE] [--family quorra|brenna|kovanta] [--faults F1,F2,...]
//                     [--screenshot DIR [--every-page]] [--language en|de|zh]
//                     [--report-after-connect] [--timeout SECONDS] [--calibration-walk] [--update-windows]
//                     [--untranslated] [--drop-walk] [--remote-session]
#include "basic/BasicEdition.h"
#include "basic/controllers/kovanta/KovantaLiveDataBox.h"
#include "core/ServiceGantrelApp.h"
#include "core/Page.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/MainController.h"
#include "core/controllers/SettingsController.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/Preferences.h"
#include "core/settings/Settings.h"
#include "support/workbench/CalibrationWalk.h"
#include "support/workbench/RemoteSessionWalk.h"
#include "support/workbench/SimulatedBikeFamilies.h"
#include "support/workbench/UntranslatedTexts.h"
#include "support/workbench/WorkbenchMainController.h"
#include "support/workbench/WorkbenchSupporter.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "utility/Secrets.h"
#include "utility/OutputConsole.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QCommandLineParser>
#include <QDialog>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QSet>

#include <functional>

#include <memory>
#include <optional>

using gantrel::core::Page;
using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::test::workbench::SimulatedBikeFamilies;
using gantrel::test::workbench::SimulatedBikeFamily;
using gantrel::utility::OutputConsole;

namespace {

// Looks the name up in the role table without regard to letter case, so "basic" and "BASIC" give
// the same role. The table's name is passed with its length because it is not taken to end in a
// zero byte. An unknown or empty name that matches no row gives nullopt, which main() turns into
// an error with status 2.
std::optional<AuthRoles> roleNamed(const QString& name)
{
    for (const auto& row : gantrel::core::auth::kAuthRolesTable)
        if (name.compare(QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())), Qt::CaseInsensitive)
            == 0)
            return row.value;
    return std::nullopt;
}

// Reads the same table that roleNamed() searches, so the names offered in the help text and in the
// error message are the ones the option accepts.
QString roleNames()
{
    QStringList names;
    for (const auto& row : gantrel::core::auth::kAuthRolesTable)
        names.append(QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
    return names.join(QStringLiteral(", "));
}

// A free loopback port for the single-instance guard, so the workbench runs beside the program.
quint16 freePort()
{
    // Listening on port 0 lets the system choose an unused port. The probe is a local object, so
    // its destructor closes the port again before the caller gets the number, and the instance
    // guard can then bind it. If listening fails the result is 0.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Builds the text that main() puts into the description shown by --help. It makes a throwaway
// object of each family just to ask for its fault lines.
QString faultsHelp()
{
    QString text = QStringLiteral("Faults of the simulated bikes (--faults, comma-separated):");
    for (const QString& name : SimulatedBikeFamilies::names()) {
        // A name can be listed without a simulated bike behind it; make() then returns null and
        // the family is left out of the help, while main() answers a request for it with status 3.
        const auto family = SimulatedBikeFamilies::make(name);
        if (!family)
            continue;
        text += QStringLiteral("\n  ") + name + QLatin1Char(':');
        for (const QString& line : family->faultHelp())
            text += QStringLiteral("\n    ") + line;
    }
    return text;
}

// Prints the message and hands the status back, so that main() can write "return fail(...)". It
// ends nothing by itself: the timer callbacks, which cannot return a status, must set `status` and
// call QApplication::exit() or quit() on their own.
int fail(const QString& text, int status)
{
    OutputConsole::toStandardError(QStringLiteral("gantrel_workbench: ") + text);
    return status;
}

// The success follow-up of the screenshots: offered, with the entry page's texts.
class ShownFollowUp : public gantrel::core::helpers::Action
{
public:
    using Action::Action;
    bool shouldRun() const override { return true; }
};

// Opens one update window as the program does (its view in a dialog with the main window's
// style sheet), brings each pane to the front by the state that shows it, hands it to `atPane`
// (when given) and saves each as DIR/<prefix>-<n>-<state>.png (when DIR is given). False when a
// picture cannot be saved.
template <class Controller, class State>
bool shootUpdateWindow(Controller& controller, const QString& view, const std::vector<std::pair<State, QString>>& states,
                       const QString& dir, const QString& prefix, const std::function<void(const QString&)>& atPane)
{
    // The main window may be missing, in which case the dialog has no parent and an empty style
    // sheet.
    QMainWindow* stage = ServiceGantrelApp::getPrimaryStage();
    QDialog window(stage);
    window.setStyleSheet(stage ? stage->styleSheet() : QString());
    // The layout belongs to the dialog and makes the loaded view the dialog's child, so both go
    // when `window` leaves scope. The controller belongs to the caller and has to outlive this
    // call, since the view was loaded with a pointer to it.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ServiceGantrelApp::getLoader()->load(view, &controller, ServiceGantrelApp::getCoreBundle()));
    // Width and height are raised separately to the minimum: a hint of 300 by 450 becomes 320 by
    // 450. The size is fixed once, before the first state is set, so a window's pictures all have
    // the same size whichever pane is in front.
    window.setFixedSize(window.sizeHint().expandedTo(QSize(320, 200)));
    window.show();
    controller.onLayOut();
    bool saved = true;
    int n = 0;
    for (const auto& [state, name] : states) {
        // The state change selects the pane, and the pending events must run before anything looks
        // at it; without them the text check and the picture could still meet the previous pane's
        // layout.
        controller.handleUpdateState(state);
        QCoreApplication::processEvents();
        if (atPane)
            atPane(QStringLiteral("%1-%2").arg(prefix, name));
        // Without a folder only `atPane` sees the panes. The counter below is then left alone, as
        // it numbers picture files and starts at 1.
        if (dir.isEmpty())
            continue;
        // With the prefix "workbench-quorra-basic-en-unit" the first state gives
        // "workbench-quorra-basic-en-unit-1-start.png" and the second
        // "workbench-quorra-basic-en-unit-2-download.png".
        const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png").arg(prefix).arg(++n).arg(name));
        if (!window.grab().save(path)) {
            // A picture that cannot be saved is reported and remembered, but the loop goes on, so
            // the remaining panes are still shown and tried. The caller turns the false result
            // into the exit status.
            fail(QStringLiteral("the screenshot could not be saved: ") + path, 1);
            saved = false;
        }
    }
    return saved;
}

// Both Torvel update windows, every pane.
bool shootUpdateWindows(const QString& dir, const QString& prefix, const std::function<void(const QString&)>& atPane = {})
{
    using gantrel::core::controllers::BatteryFirmwareUpdateController;
    using gantrel::core::controllers::FirmwareUpdateController;
    using Unit = FirmwareUpdateController::State;
    using Battery = BatteryFirmwareUpdateController::State;
    // Takes the follow-up's texts from the core bundle the program is using, so they appear in the
    // language of the run like the rest of the window.
    const auto text = [](const char* key) {
        return gantrel::core::helpers::Utilities::getLocalizedString(ServiceGantrelApp::getCoreBundle(),
                                                                     QString::fromLatin1(key), QString());
    };
    FirmwareUpdateController unit({});
    // The follow-up is set before the window is built and before the success state is reached. Its
    // callback is empty: the pane can show the offer, but carrying it out starts no calibration.
    unit.setOnSucessAction(std::make_shared<ShownFollowUp>(text("firmware_update.go_calibrate"),
                                                           text("firmware_update.go_calibrate_hint"), [] {}));
    bool saved = shootUpdateWindow(unit, FirmwareUpdateController::VIEW,
                                   std::vector<std::pair<Unit, QString>>{{Unit::IDLE, "start"},
                                                                         {Unit::DOWNLOADING, "download"},
                                                                         {Unit::WAITING_BOOTLOADER, "bootloader"},
                                                                         {Unit::MOTOR_CALIBRATION, "wait"},
                                                                         {Unit::FINISHED_WITH_ERROR, "fail"},
                                                                         {Unit::FINISHED_SUCCESSFULLY, "success"}},
                                   dir, prefix + QStringLiteral("-unit"), atPane);
    BatteryFirmwareUpdateController battery;
    // The call stands to the left of "&& saved" on purpose. The other way round, a failed picture
    // of the unit window would short-circuit the expression and the battery window would not be
    // opened at all.
    saved = shootUpdateWindow(
                battery, BatteryFirmwareUpdateController::VIEW,
                std::vector<std::pair<Battery, QString>>{{Battery::IDLE, "start"},
                                                         {Battery::DETECTING_BATTERY_TYPE_VIA_BOOTLOADER, "bootloader"},
                                                         {Battery::USER_ACTION_CONNECT, "connect"},
                                                         {Battery::USER_ACTION_NO_DISCONNECT_250X, "nodisconnect250x"},
                                                         {Battery::USER_ACTION_NO_DISCONNECT_250, "nodisconnect250"},
                                                         {Battery::SENDING_FIRMWARE, "sending"},
                                                         {Battery::FLASHING_FIRMWARE, "wait"},
                                                         {Battery::EXITED_BY_USER, "fail"},
                                                         {Battery::FINISHED_SUCCESSFULLY, "success"}},
                dir, prefix + QStringLiteral("-battery"), atPane)
            && saved;
    return saved;
}

// Adds settings to the run's private deployment file (never to the user's own), written whole
// under a temporary name, and makes the program read it again.
bool addDeploymentSettings(const QList<std::pair<QString, QString>>& settings, QString& error)
{
    // Appends the settings to whatever file Secrets currently points at, which is why main() calls
    // this only after family->prepare(). On failure it returns false with the reason in `error`,
    // and the program's settings are not read again.
    auto& secrets = gantrel::utility::Secrets::instance();
    const QString path = secrets.filePath();
    // This comparison is what protects the user's own deployment file. If the run still uses the
    // default path, nothing is read or written.
    if (path == gantrel::utility::Secrets::defaultFilePath()) {
        error = QStringLiteral("the family brings no deployment file of its own for the remote-support settings");
        return false;
    }
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the deployment file could not be read: ") + current.errorString();
        return false;
    }
    QByteArray text = current.readAll();
    current.close();
    // Closes an unfinished last line before adding to it. A file ending in "a=1" without a line
    // break would otherwise continue as "a=1b=2" and spoil both settings. An empty file needs no
    // break.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
    // Keys and values are written as they stand, one "key=value" pair a line, so neither may
    // contain a line break.
    for (const auto& [key, value] : settings)
        text.append(key.toUtf8() + '=' + value.toUtf8() + '\n');
    QSaveFile file(path);
    // The steps run in this order and stop at the first that fails. Permissions are narrowed to
    // the owner before the content is written, so the settings are not readable by others in the
    // meantime. A short write counts as a failure, and the existing file is replaced only by
    // commit(); until then it keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit()) {
        error = QStringLiteral("the deployment file could not be written: ") + file.errorString();
        return false;
    }
    // The settings are held in memory, so writing the file alone would not reach the running
    // program.
    secrets.reload();
    return true;
}

} // namespace

// Checks the command line, prepares the family's bike and the private settings, then hands control
// to BasicEdition::run(), which blocks until the program ends. Everything that happens in between
// is driven by the `watch` timer, whose callbacks use this function's locals by reference. A bad
// command line gives status 2, a failed preparation or run 1, a family without a simulated bike 3.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Gantrel's main window as the chosen role with a simulated bike on the TCP CAN simulator.\n")
        + faultsHelp());
    parser.addHelpOption();
    // An option with a default value returns it from parser.value() when it is not given. Role,
    // family and timeout therefore go through the same checks below whether typed or not.
    const QCommandLineOption roleOption(QStringLiteral("role"),
                                        QStringLiteral("The user role (") + roleNames() + QStringLiteral(")."),
                                        QStringLiteral("ROLE"), QStringLiteral("BASIC"));
    const QCommandLineOption familyOption(QStringLiteral("family"),
                                          QStringLiteral("The simulated bike's family (")
                                              + SimulatedBikeFamilies::names().join('|') + QStringLiteral(")."),
                                          QStringLiteral("FAMILY"), QStringLiteral("quorra"));
    const QCommandLineOption faultsOption(QStringLiteral("faults"),
                                          QStringLiteral("Faults the simulated bike plays (listed above)."),
                                          QStringLiteral("F1,F2,..."));
    const QCommandLineOption shotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Once the bike is connected, save the window as DIR/workbench-<family>-<role>.png."),
        QStringLiteral("DIR"));
    const QCommandLineOption reportOption(
        QStringLiteral("report-after-connect"),
        QStringLiteral("Once every module is connected and the first page shows, print what the "
                       "program sees and quit (status 1 when that does not happen in time)."));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Seconds --report-after-connect waits (60)."),
                                           QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption everyPageOption(
        QStringLiteral("every-page"),
        QStringLiteral("With --screenshot: then show each page of the side menu in turn (the live "
                       "data started) and save it as "
                       "DIR/workbench-<family>-<role>-<language>-<n>.png, then quit."));
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("Run in this language with preferences of its own (the user's are left "
                       "alone)."),
        QStringLiteral("LANGUAGE"));
    const QCommandLineOption calibrationWalkOption(
        QStringLiteral("calibration-walk"),
        QStringLiteral("With --screenshot, the Brenna family and --faults new-software (older software is not offered the "
                       "calibration): run a torque calibration through its page and window, save every screen as "
                       "DIR/calibration-<n>-<screen>.png, then quit."));
    const QCommandLineOption windowsOption(
        QStringLiteral("update-windows"),
        QStringLiteral("With --screenshot: then open the Torvel unit and battery update "
                       "windows, bring each pane to the front and save it as "
                       "DIR/workbench-<family>-<role>-<language>-unit|battery-<n>-<pane>.png, "
                       "then quit."));
    const QCommandLineOption untranslatedOption(
        QStringLiteral("untranslated"),
        QStringLiteral(
            "Show each page of the side menu in turn as --every-page does (with or without --screenshot), then "
            "the settings, about and CAN set-up windows and each pane of the Torvel update windows, and print each visible text that is the English text of "
            "a bundle key with a different German text as \"untranslated <where>: <text>\"; "
            "at the end \"compared <texts> watched <English texts>\", then quit."));
    const QCommandLineOption dropWalkOption(
        QStringLiteral("drop-walk"),
        QStringLiteral("With --screenshot: then show each page of the side menu in turn (the live data started), save it "
                       "with the bike there, after the bike's simulator connection was dropped, and once the bike is back, "
                       "as DIR/workbench-<family>-<role>-<language>-<n>-connected|dropped|back.png, then quit."));
    const QCommandLineOption languageSwitchOption(
        QStringLiteral("language-switch"),
        QStringLiteral("With --screenshot: then read the event log on its page, save the window, change the language to "
                       "German in the settings, save it again as DIR/workbench-<family>-<role>-logs-en|de.png, print the "
                       "records listed before and after, then quit (preferences of its own)."));
    const QCommandLineOption remoteSessionOption(
        QStringLiteral("remote-session"),
        QStringLiteral("With the Quorra family and the role BASIC or DEALER: start the local remote-support test service "
                       "(certificates made for the run), point the remote.* deployment settings at it, then open the "
                       "about window, open its remote-support panel, register, accept the test supporter's request, "
                       "chat, let the supporter read the torque sensor's serial number and hardware revision through "
                       "the session, close the window and quit; with --screenshot each step is saved as "
                       "DIR/workbench-quorra-<role>-<language>-remote-<n>-<step>.png."));
    parser.addOptions({roleOption, familyOption, faultsOption, shotOption, everyPageOption, languageOption,
                       reportOption, timeoutOption, calibrationWalkOption, windowsOption, untranslatedOption,
                       dropWalkOption, languageSwitchOption, remoteSessionOption});
    // process() ends the program itself for --help and for options it does not know, so the code
    // below runs only with a well-formed command line.
    parser.process(app);

    const auto role = roleNamed(parser.value(roleOption));
    if (!role)
        return fail(
            QStringLiteral("unknown role \"") + parser.value(roleOption) + QStringLiteral("\" (") + roleNames() + ')', 2);
    // Lower case here serves both the lookup and the file names: "Quorra" is accepted and appears
    // as "quorra" in the names of the pictures.
    const QString familyName = parser.value(familyOption).toLower();
    if (!SimulatedBikeFamilies::isKnown(familyName))
        return fail(QStringLiteral("unknown family \"") + parser.value(familyOption) + QStringLiteral("\""), 2);
    // A known name is no promise of a bike. isKnown() sorts out misspelt names with status 2, and
    // the null result here gets its own status 3.
    const std::unique_ptr<SimulatedBikeFamily> family = SimulatedBikeFamilies::make(familyName);
    if (!family)
        return fail(QStringLiteral("the ") + familyName.left(1).toUpper() + familyName.mid(1)
                        + QStringLiteral(" family has no simulated bike yet"),
                    3);
    // Empty parts are dropped, so "a,,b" gives two faults and a missing option gives an empty
    // list. checkFaults() answers with a message, and an empty message means the list is accepted.
    const QStringList faults = parser.value(faultsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const QString problem = family->checkFaults(faults); !problem.isEmpty())
        return fail(problem, 2);
    // toInt() clears the flag for text such as "60s" or "abc", and zero and negative numbers are
    // refused as well, so the wait further down has a real length.
    bool secondsOk = false;
    const int timeoutSeconds = parser.value(timeoutOption).toInt(&secondsOk);
    if (!secondsOk || timeoutSeconds <= 0)
        return fail(QStringLiteral("--timeout wants a number of seconds"), 2);
    const bool remoteSession = parser.isSet(remoteSessionOption);
    if (remoteSession && familyName != QLatin1String("quorra"))
        return fail(QStringLiteral("--remote-session relays the Quorra bike: use --family quorra"), 2);
    if (remoteSession && *role != AuthRoles::BASIC && *role != AuthRoles::DEALER)
        return fail(QStringLiteral("--remote-session wants the role BASIC or DEALER (the about window opens its "
                                   "remote-support panel for those only)"),
                    2);
    // `error` is shared by the preparation here and by attach() in the timer callback later, so it
    // must live as long as main() does.
    QString error;
    if (!family->prepare(faults, error))
        return fail(error, 1);
    // The supporter reads the torque sensor's serial number and hardware revision.
    using TsItem = gantrel::quorra::torquesensor::TSParametersMS::TSParCmdReq;
    // The list holds one byte for each item to be read, the low byte of its id, in the order
    // serial number, then hardware revision.
    QByteArray readCodes;
    readCodes.append(static_cast<char>(TsItem::SERIAL_NUMBER.id()))
        .append(static_cast<char>(TsItem::HARDWARE_REVISION.id()));
    // The object is made in every run but started only for --remote-session. It stands in main()'s
    // scope because the session walk uses it while the program runs.
    gantrel::test::workbench::WorkbenchSupporter supporter(readCodes);
    // The order matters: the supporter's settings are asked for only after start() has succeeded,
    // and they are added to the file only after prepare() above. A failure of either ends the run
    // before the main window opens.
    if (remoteSession && (!supporter.start(error) || !addDeploymentSettings(supporter.deploymentSettings(), error)))
        return fail(error, 1);

    const QString shotDir = parser.value(shotOption);
    const bool untranslated = parser.isSet(untranslatedOption);
    // The text check walks the same pages as --every-page, so it switches that walk on. The next
    // test asks for the option itself and not for `everyPage`, which is why --untranslated can run
    // without a picture folder.
    const bool everyPage = parser.isSet(everyPageOption) || untranslated;
    if (parser.isSet(everyPageOption) && shotDir.isEmpty())
        return fail(QStringLiteral("--every-page wants --screenshot DIR"), 2);
    const bool dropWalk = parser.isSet(dropWalkOption);
    if (dropWalk && shotDir.isEmpty())
        return fail(QStringLiteral("--drop-walk wants --screenshot DIR"), 2);
    const bool updateWindows = parser.isSet(windowsOption);
    if (updateWindows && shotDir.isEmpty())
        return fail(QStringLiteral("--update-windows wants --screenshot DIR"), 2);
    const bool languageSwitch = parser.isSet(languageSwitchOption);
    if (languageSwitch && shotDir.isEmpty())
        return fail(QStringLiteral("--language-switch wants --screenshot DIR"), 2);
    // A language of its own (or a switch of it) runs on a temporary preference store, so the
    // technician's settings stay as they are.
    QTemporaryDir preferencesDir;
    // The language switch needs a known starting point, so it falls back to "en" when no language
    // is given. In the other modes an empty value means that the user's own preferences stay in
    // use.
    const QString language = languageSwitch && parser.value(languageOption).isEmpty() ? QStringLiteral("en")
                                                                                      : parser.value(languageOption);
    if (!language.isEmpty()) {
        if (!preferencesDir.isValid())
            return fail(QStringLiteral("no temporary folder for the preferences"), 1);
        // The store has to be redirected before the first access to a node, or the language would
        // be written to the user's preferences. All of this comes before BasicEdition::run(), so
        // the program starts with the chosen language already stored.
        gantrel::core::helpers::Preferences::setStoreFileForTesting(
            preferencesDir.filePath(QStringLiteral("preferences.ini")));
        auto node = gantrel::core::helpers::Preferences::userNode(gantrel::core::helpers::Preferences::SERVICE_NODE);
        node.put(gantrel::core::settings::Settings::LANGUAGE, language);
        if (!node.flush())
            return fail(QStringLiteral("the temporary preferences could not be written"), 1);
    }
    const bool reportAndQuit = parser.isSet(reportOption);
    const QString roleName = parser.value(roleOption).toLower();

    // Once the main window is up the bike is attached; then the window is watched until the
    // bike is settled (screenshot, report).
    auto* watch = new QTimer(&app);
    watch->setInterval(100);
    bool attached = false;
    bool settled = false;
    QElapsedTimer clock;
    clock.start();
    // Kept apart from the event loop's exit code, because QApplication::quit() ends with 0 even
    // after a picture failed. The last line of main() lets a non-zero value here win.
    int status = 0;
    // Each tick does at most one stage: wait for a visible main window, attach the bike, wait
    // until it is settled, then start what was asked for. The modes are tested in a fixed order
    // and the first match returns, so of several given together only one runs. The exception is
    // --update-windows, which the page walk takes over at its end.
    QObject::connect(watch, &QTimer::timeout, &app, [&] {
        const auto main = ServiceGantrelApp::getMainController();
        QMainWindow* stage = ServiceGantrelApp::getPrimaryStage();
        if (!main || !stage || !stage->isVisible())
            return;
        if (!attached) {
            // Set before the call, so attach() is tried once and not again on the next tick, even
            // when it fails.
            attached = true;
            if (!family->attach(*main, error)) {
                fail(error, 1);
                status = 1;
                QApplication::exit(1);
            }
            return;
        }
        // The watch keeps ticking while a walk or the open program runs. This flag makes those
        // ticks do nothing, so a walk is not started a second time, and a bike that is later
        // dropped on purpose does not bring the waiting stage back.
        if (settled)
            return;
        if (!family->isSettled(*main)) {
            // The limit applies only to --report-after-connect; other modes wait as long as it
            // takes. The clock was started before the program's start-up, so that time counts too.
            // The factor is a long long so that large values do not overflow int: 60 seconds give
            // 60000 ms.
            if (reportAndQuit && clock.elapsed() > timeoutSeconds * 1000LL) {
                // The report is printed on a timeout as well, to show how far the bike had got.
                for (const QString& line : family->report(*main))
                    OutputConsole::toStandardOutput(line);
                fail(QStringLiteral("the simulated bike did not settle in time"), 1);
                status = 1;
                QApplication::exit(1);
            }
            return;
        }
        settled = true;
        if (!shotDir.isEmpty()) {
            const QString path = QDir(shotDir).filePath(QStringLiteral("workbench-%1-%2.png").arg(familyName, roleName));
            if (!stage->grab().save(path))
                fail(QStringLiteral("the screenshot could not be saved: ") + path, 1);
        }
        // Both callbacks fetch the main controller anew at each call and cope with there being
        // none: the first then says "not settled", the second gives an empty report.
        if (remoteSession) {
            const QString prefix = QStringLiteral("workbench-%1-%2-%3")
                                       .arg(familyName, roleName, language.isEmpty() ? QStringLiteral("en") : language);
            (new gantrel::test::workbench::RemoteSessionWalk(
                 supporter, shotDir, prefix,
                 [&family] {
                     const auto controller = ServiceGantrelApp::getMainController();
                     return controller && family->isSettled(*controller);
                 },
                 [&family] {
                     const auto controller = ServiceGantrelApp::getMainController();
                     return controller ? family->report(*controller) : QStringList();
                 },
                 &app))
                ->start();
            return;
        }
        // Without a picture folder the calibration walk is passed over and the tests below decide
        // what happens.
        if (parser.isSet(calibrationWalkOption) && !shotDir.isEmpty()) {
            (new gantrel::test::workbench::CalibrationWalk(shotDir, &app))->start();
            return;
        }
        if (languageSwitch) {
            // The log page read, then the language changed in the settings window, half a second a step.
            auto* walk = new QTimer(&app);
            walk->setInterval(500);
            // The counter and the page found are shared with the timer's callback, because this
            // callback returns long before the first step. For the same reason the other values
            // are captured by copy; only `status`, a local of main(), is captured by reference.
            auto step = std::make_shared<int>(0);
            auto logPage = std::make_shared<std::shared_ptr<gantrel::core::Page>>();
            QObject::connect(walk, &QTimer::timeout, &app, [=, &status]() mutable {
                const auto controller = ServiceGantrelApp::getMainController();
                QMainWindow* window = ServiceGantrelApp::getPrimaryStage();
                if (!controller || !window)
                    return;
                // Keeps a status that is already set: after a failed picture, stop(0) still ends
                // the run with 1.
                const auto stop = [&](int code) {
                    walk->stop();
                    status = status ? status : code;
                    QApplication::exit(status);
                };
                const auto shot = [&](const QString& lang) {
                    const QString path = QDir(shotDir).filePath(
                        QStringLiteral("workbench-%1-%2-logs-%3.png").arg(familyName, roleName, lang));
                    if (!window->grab().save(path)) {
                        fail(QStringLiteral("the screenshot could not be saved: ") + path, 1);
                        status = 1;
                    }
                };
                // Asked for again at each use, since the page has no view until it has been
                // loaded. `child` passes the null on, and the casts on its result then give null
                // too.
                const auto view = [&]() -> QWidget* { return *logPage ? (*logPage)->loadedView() : nullptr; };
                const auto child = [&](const char* name) -> QWidget* {
                    return view() ? view()->findChild<QWidget*>(QLatin1String(name)) : nullptr;
                };
                // A missing list or model is printed as -1, so it can be told from an empty list,
                // which gives 0.
                const auto report = [&](const char* when) {
                    auto* list = qobject_cast<QAbstractItemView*>(child("logsListView"));
                    auto* counter = qobject_cast<QLabel*>(child("logCounterLbl"));
                    auto* heading = qobject_cast<QLabel*>(child("titleLabel"));
                    OutputConsole::toStandardOutput(QStringLiteral("records %1 %2")
                                                        .arg(QLatin1String(when))
                                                        .arg(list && list->model() ? list->model()->rowCount() : -1));
                    OutputConsole::toStandardOutput(
                        QStringLiteral("counter %1 %2").arg(QLatin1String(when), counter ? counter->text() : QString()));
                    OutputConsole::toStandardOutput(
                        QStringLiteral("heading %1 %2").arg(QLatin1String(when), heading ? heading->text() : QString()));
                };
                ++*step;
                // At half a second a step, 240 steps allow about two minutes for finding the page,
                // sliding to it and reading the log. Ticks without a controller or window return
                // earlier and are not counted.
                if (*step > 240) {
                    fail(QStringLiteral("the event log was not read in time"), 1);
                    stop(1);
                    return;
                }
                if (!*logPage) {
                    // The page is recognised by the end of its controller's class name, which
                    // leaves the part in front of it free. If several pages match, the last one is
                    // kept.
                    for (const auto& page : controller->getPages(controller->role(), controller->getLoadedSystem()))
                        if (page->controllerClass().endsWith(QLatin1String("LogMemoryController")))
                            *logPage = page;
                    if (!*logPage) {
                        fail(QStringLiteral("the role sees no event-log page in this family"), 2);
                        stop(2);
                        return;
                    }
                }
                if (controller->getActivePage() != *logPage || controller->isAnimationRunning()) {
                    controller->loadPage(*logPage); // ignored while a slide runs: asked again next step
                    return;
                }
                auto* read = qobject_cast<QAbstractButton*>(child("btnReadLogs"));
                auto* list = qobject_cast<QAbstractItemView*>(child("logsListView"));
                if (!read || !list || !list->model())
                    return;
                // Rows in the list are the sign that reading has begun. The button is pressed
                // once, when it is first found enabled, and a property on the button itself
                // remembers this; without it each step with a still empty list could start another
                // read. A log without a single record therefore ends at the step limit.
                if (list->model()->rowCount() == 0) {
                    if (read->isEnabled() && !read->property("workbenchClicked").toBool()) {
                        read->setProperty("workbenchClicked", true);
                        read->click();
                    }
                    return;
                }
                if (!read->isEnabled())
                    return; // still reading
                report("before");
                shot(QStringLiteral("en"));
                // The settings view is loaded and driven directly, without being shown as a
                // window. The controller is declared before the view, so the view, which was
                // loaded with a pointer to it, is destroyed first.
                auto settings = std::make_shared<gantrel::core::controllers::SettingsController>();
                std::unique_ptr<QWidget> root(ServiceGantrelApp::getLoader()->load(
                    settings->getViewResourcePath(), settings.get(), controller->getBundle()));
                settings->onLayOut();
                // The entry is chosen by its stored code and not by its visible text, which may
                // differ with the language. If there is no such combo box the step is left out.
                if (auto* combo = root->findChild<QComboBox*>(QStringLiteral("cbLanguage")))
                    combo->setCurrentIndex(combo->findData(QStringLiteral("de")));
                settings->clickonSave();
                QElapsedTimer settle;
                settle.start();
                // Lets the program work off its events for a second, so that the window can take
                // on the new language before the second report and picture. This callback is still
                // running, so nothing would be redrawn otherwise.
                while (settle.elapsed() < 1000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                report("after");
                shot(QStringLiteral("de"));
                stop(0);
            });
            walk->start();
            return;
        }
        if (dropWalk) {
            // Each page with the bike, without it (its simulator connection dropped) and with it
            // back: one step a second, a page taking fifteen.
            const int pages = static_cast<int>(main->getPages(main->role(), main->getLoadedSystem()).size());
            const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
            auto* walk = new QTimer(&app);
            walk->setInterval(1000);
            auto tick = std::make_shared<int>(0);
            QObject::connect(walk, &QTimer::timeout, &app, [=, &app, &status, &family]() mutable {
                const auto controller = ServiceGantrelApp::getMainController();
                QMainWindow* window = ServiceGantrelApp::getPrimaryStage();
                if (!controller || !window)
                    return;
                // One counter holds both the page and its step. Tick 17 is page index 1 at step 2,
                // and its pictures carry the number 2. With three pages, tick 45 gives index 3,
                // which is past the end and stops the walk.
                const int page = *tick / 15;
                const int step = *tick % 15;
                // Advanced before the step is carried out, so a step that fails is reported once
                // and the walk moves on.
                ++*tick;
                const auto save = [&](const char* phase) {
                    const QString path = QDir(shotDir).filePath(QStringLiteral("workbench-%1-%2-%3-%4-%5.png")
                                                                    .arg(familyName, roleName, lang)
                                                                    .arg(page + 1)
                                                                    .arg(QLatin1String(phase)));
                    if (!window->grab().save(path)) {
                        fail(QStringLiteral("the screenshot could not be saved: ") + path, 1);
                        status = 1;
                    }
                };
                if (page >= pages) {
                    walk->stop();
                    QApplication::quit();
                    return;
                }
                QString problem;
                // The gaps between the steps are waiting time: three seconds from pressing start
                // to the first picture, four from dropping the bike to the second and four from
                // its return to the third. Moving a case changes how long the page has to react.
                switch (step) {
                case 0:
                    controller->loadPagesAndShow(page);
                    break;
                case 1: {
                    // The list is fetched again because the page shown in step 0 is looked up by
                    // index. A shorter list or a page without a view simply means that no button
                    // is pressed.
                    const auto shown = controller->getPages(controller->role(), controller->getLoadedSystem());
                    if (page < static_cast<int>(shown.size()) && shown[page]->loadedView())
                        for (const char* name : {"btnStart"})
                            if (auto* start = shown[page]->loadedView()->findChild<QAbstractButton*>(QLatin1String(name));
                                start && start->isEnabled())
                                start->click();
                    break;
                }
                case 4:
                    save("connected");
                    break;
                case 5:
                    if (!family->dropBike()) {
                        fail(QStringLiteral("the bike could not be taken off the bus"), 1);
                        status = 1;
                    }
                    break;
                case 9:
                    save("dropped");
                    break;
                case 10:
                    // A bike that does not come back sets the status but does not end the walk, so
                    // the "back" picture is still taken and the next pages still follow.
                    if (!family->returnBike(problem)) {
                        fail(problem, 1);
                        status = 1;
                    }
                    break;
                case 14:
                    save("back");
                    break;
                default:
                    break;
                }
            });
            walk->start();
            return;
        }
        if (everyPage) {
            // One page after the other, each given a few seconds to read what it shows.
            const int pages = static_cast<int>(main->getPages(main->role(), main->getLoadedSystem()).size());
            const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
            // Both bundles are read straight from the program's resources, so the comparison is
            // English against German whatever language the run uses. The object is shared by the
            // page walk and the window checks, so its count of compared texts runs through to the
            // final line.
            auto texts = std::make_shared<gantrel::test::workbench::UntranslatedTexts>(
                gantrel::core::helpers::MessageBundle::fromFile(QStringLiteral(":/core/assets/Bundles_en.properties"),
                                                                "en"),
                gantrel::core::helpers::MessageBundle::fromFile(QStringLiteral(":/core/assets/Bundles_de.properties"),
                                                                "de"));
            // The views' own texts, from the sources the program's views are built from.
            QStringList uiFiles;
            for (const char* component : {"core", "basic"}) {
                // The path is built in from the source folder at compile time, so the source tree
                // must be there at run time. From a folder that does not exist entryList() returns
                // nothing, and no view texts are watched.
                const QDir views(
                    QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/%1/assets/views").arg(QLatin1String(component)));
                for (const QString& name : views.entryList({QStringLiteral("*.ui")}, QDir::Files))
                    uiFiles << views.filePath(name);
            }
            texts->watchViewTexts(uiFiles);
            // The Kovanta live-data boxes show the bus definition's frame, field and value names,
            // the about window the role by its fixed name ("Basic", "Superuser"), the console's
            // debug lines what the developers read, the profile chooser the names of stored
            // profiles and the remote-type chooser and the type fields the products' names.
            texts->skipBelow([](const QWidget* w) {
                // A live-data name needs both the prefix and an underscore; a widget with the
                // prefix alone is still checked. Console text is skipped only for the kind
                // "debug", so its other lines count. The last test takes any name of the form
                // "lbl...Type", for example "lblMotorType".
                return (w->objectName().startsWith(gantrel::basic::controllers::KovantaLiveDataBox::OBJECT_NAME_PREFIX)
                        && w->objectName().contains(QLatin1Char('_')))
                       || w->objectName() == QLatin1String("lblRole")
                       || (w->objectName() == QLatin1String("consoleText")
                           && w->property("consoleKind").toString() == QLatin1String("debug"))
                       || w->objectName() == QLatin1String("velkoProfilesComboBox")
                       || w->objectName() == QLatin1String("remoteControlTypeComboBox")
                       || (w->objectName().startsWith(QLatin1String("lbl"))
                           && w->objectName().endsWith(QLatin1String("Type")));
            });
            // Every visible window's English texts, once each per page.
            const auto listUntranslated = [texts](const QString& where) {
                // A fresh set for each call: a line found in two windows at once is printed once,
                // but the same line on the next page is printed again under that page's name.
                QSet<QString> seen;
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (const QString& line : texts->find(top))
                        if (!seen.contains(line)) {
                            seen.insert(line);
                            OutputConsole::toStandardOutput(QStringLiteral("untranslated ") + where
                                                            + QStringLiteral(": ") + line);
                        }
            };
            auto* walk = new QTimer(&app);
            walk->setInterval(3000);
            auto next = std::make_shared<int>(0);
            // Each tick first records the page shown by the tick before and then shows the next,
            // so a page has three seconds to fill. `next` is thus both the index of the page to
            // show and the number, from 1, of the one on screen. With two pages, the first tick
            // shows index 0, the second records page 1 and shows index 1, the third records page 2
            // and finishes.
            QObject::connect(walk, &QTimer::timeout, &app, [=, &app, &status]() mutable {
                const auto controller = ServiceGantrelApp::getMainController();
                QMainWindow* window = ServiceGantrelApp::getPrimaryStage();
                if (!controller || !window)
                    return;
                if (*next > 0 && untranslated)
                    listUntranslated(QStringLiteral("page %1").arg(*next));
                if (*next > 0 && !shotDir.isEmpty()) {
                    const QString path = QDir(shotDir).filePath(
                        QStringLiteral("workbench-%1-%2-%3-%4.png").arg(familyName, roleName, lang).arg(*next));
                    if (!window->grab().save(path)) {
                        fail(QStringLiteral("the screenshot could not be saved: ") + path, 1);
                        status = 1;
                    }
                }
                if (*next >= pages) {
                    // Stopped before the longer work below, which runs the event loop itself and
                    // must not be followed by another step of the walk.
                    walk->stop();
                    if (untranslated) {
                        // The windows of the side menu's own entries, over the first page.
                        controller->loadPagesAndShow(0);
                        QElapsedTimer settle;
                        settle.start();
                        while (settle.elapsed() < 1000)
                            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                        // Each entry pairs the name used in the output with the call that opens
                        // the window. For a role that is not internal the last call opens nothing,
                        // but the check under that name still runs over the windows that are
                        // visible.
                        const std::pair<QString, std::function<void()>> windows[] = {
                            {QStringLiteral("settings"), [] { ServiceGantrelApp::showSettings(); }},
                            {QStringLiteral("about"), [controller] { controller->menuItemHelpAboutClick(); }},
                            {QStringLiteral("can set-up"), [controller] {
                                 if (gantrel::core::auth::isInternal(controller->role()))
                                     controller->openCANSetup();
                             }}};
                        for (const auto& [name, open] : windows) {
                            // The windows that exist before opening are remembered, so that
                            // afterwards the new ones can be picked out for the pictures and for
                            // closing, and the main window is left alone.
                            const QWidgetList before = QApplication::topLevelWidgets();
                            open();
                            QElapsedTimer shown;
                            shown.start();
                            while (shown.elapsed() < 500)
                                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                            listUntranslated(name);
                            // The whole screen too: what shows around and through the window.
                            if (!shotDir.isEmpty())
                                if (QScreen* screen = QGuiApplication::primaryScreen())
                                    screen->grabWindow(0).save(QDir(shotDir).filePath(
                                        QStringLiteral("workbench-%1-%2-%3-%4-screen.png")
                                            .arg(familyName, roleName, lang, QString(name).replace(' ', '-'))));
                            if (!shotDir.isEmpty())
                                for (QWidget* top : QApplication::topLevelWidgets())
                                    if (top->isVisible() && top != window && !before.contains(top))
                                        top->grab().save(QDir(shotDir).filePath(
                                            QStringLiteral("workbench-%1-%2-%3-%4.png")
                                                .arg(familyName, roleName, lang, QString(name).replace(' ', '-'))));
                            // Closed before the next entry opens, so that its texts are not listed
                            // again under the next name. The list of windows is fetched anew
                            // because closing can change it.
                            for (QWidget* top : QApplication::topLevelWidgets())
                                if (top->isVisible() && top != window && !before.contains(top))
                                    top->close();
                            controller->closeCANSetup();
                        }
                        // and the Torvel update windows, pane by pane.
                        shootUpdateWindows({}, QStringLiteral("update"), listUntranslated);
                        // Printed last, so that the totals include the pages, the windows and the
                        // panes of the update windows.
                        OutputConsole::toStandardOutput(
                            QStringLiteral("compared %1 watched %2").arg(texts->compared()).arg(texts->watched()));
                    }
                    // This branch returns before the separate test for --update-windows is
                    // reached, so the option is served here once the pages are done. The windows
                    // are opened a second time if the text check has already shown them.
                    if (updateWindows
                        && !shootUpdateWindows(shotDir,
                                               QStringLiteral("workbench-%1-%2-%3").arg(familyName, roleName, lang)))
                        status = 1;
                    QApplication::quit();
                    return;
                }
                controller->loadPagesAndShow(*next);
                // The live-data page shows values only once started: press its start.
                const auto shown = controller->getPages(controller->role(), controller->getLoadedSystem());
                if (*next < static_cast<int>(shown.size())) {
                    // The button is pressed a second later, when the page may already be gone; the
                    // guarded pointer then reads as null and nothing is pressed. That leaves about
                    // two seconds for values to arrive before the next tick takes the picture.
                    QPointer<Page> page = shown[*next].get();
                    QTimer::singleShot(1000, &app, [page] {
                        if (!page || !page->loadedView())
                            return;
                        // and the diagnosis page its fault read.
                        for (const char* name : {"btnStart", "btnReadFaults"})
                            if (auto* start = page->loadedView()->findChild<QAbstractButton*>(QLatin1String(name));
                                start && start->isEnabled())
                                start->click();
                    });
                }
                // Counted up only after the page was asked for. A tick that finds no controller or
                // window returns before this line, and the same page is tried again.
                ++*next;
            });
            walk->start();
            return;
        }
        // Reached only when no page walk was asked for; both pictures and text names then use "en"
        // if no language was given.
        if (updateWindows) {
            const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
            if (!shootUpdateWindows(shotDir, QStringLiteral("workbench-%1-%2-%3").arg(familyName, roleName, lang)))
                status = 1;
            QApplication::quit();
            return;
        }
        // The role is read back from the running program and not from the command line, so the
        // output shows what the start-up really took over. If no mode was asked for, nothing more
        // happens here and the window stays open for use by hand.
        if (reportAndQuit) {
            OutputConsole::toStandardOutput(QStringLiteral("role ")
                                            + gantrel::core::auth::toString(ServiceGantrelApp::getRole()));
            for (const QString& line : family->report(*main))
                OutputConsole::toStandardOutput(line);
            QApplication::quit();
        }
    });
    // Started before the edition runs, but its ticks come only once the event loop inside run() is
    // turning.
    watch->start();

    gantrel::basic::BasicEdition::Options options;
    options.role = *role;
    // Called once the edition is set up: the bike's families are listed from then on.
    options.mainController = [r = *role, listed = family->listedFamilies()] {
        if (!listed.isEmpty())
            ServiceGantrelApp::setSupportedProductFamiliesForTesting(listed);
        return std::make_shared<gantrel::test::workbench::WorkbenchMainController>(r);
    };
    options.start.instancePort = freePort();
    const int exitStatus = gantrel::basic::BasicEdition::run(options);
    // The ticks end before the bike is detached, so that none of them can work with the family
    // while it is being taken down.
    watch->stop();
    family->detach();
    // A failure noted during the run wins over the event loop's code: after one lost picture
    // `status` is 1 and quit() gives 0, so the result is 1.
    return status != 0 ? status : exitStatus;
}
