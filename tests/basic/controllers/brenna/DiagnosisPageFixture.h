/*
 * Builds a diagnosis page on a simulated unit and gives tests the means to drive it by control
 * name. SetUp() creates the unit and loads its answers, open() then makes the page and its view,
 * and a test clicks, waits with settled() and reads labels, console lines or the unit's frames.
 * Answers are keyed by group and item, so a test changes one by setting the same pair again before
 * the click that asks for it. Page and tests share one model that m_sim owns, which is why
 * TearDown() lets go of the page and waits for background work before destroying the unit.
 */
#pragma once
// The Brenna diagnosis page on a Torvel model whose link runs to a simulated unit: the unit
// answers the read-out with made-up records (payloads from the independent Python builder),
// the page's waits are shortened, the file choosers answer what the test sets, and every
// console line is captured.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/brenna/DiagnosisBasicController.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace gantrel::test::diagnosispage {

using namespace std::chrono_literals;
using basic::controllers::DiagnosisBasicController;

inline QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

// The page with its unit handed in as the main controller would, and a scripted file chooser.
class DiagnosisPage : public DiagnosisBasicController
{
public:
    DiagnosisPage(Timings timings, std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvel)
        : DiagnosisBasicController(timings)
    {
        m_torvel = std::move(torvel);
    }
    // The answer stays in place for later choosers until a test changes it; without a value the
    // page is told that no file was chosen.
    std::optional<QString> nextFile;
    QStringList chooserTitles;
    QStringList chooserNames; // the file names the save dialogs offered
    // The user's unit systems, as the settings would give them at initialisation.
    void setImperial()
    {
        m_distanceUnitSystem = core::settings::Settings::UNIT_SYSTEM::IMPERIAL;
        m_temperatureUnitSystem = core::settings::Settings::UNIT_SYSTEM::IMPERIAL;
    }

protected:
    std::optional<QString> chooseFile(const QString& title, const QString& description, const QString& pattern,
                                      const QString& defaultName) override
    {
        // Title, description and pattern are joined with spaces into one entry for each chooser,
        // so entry i here belongs to entry i of chooserNames.
        chooserTitles << title + QStringLiteral(" ") + description + QStringLiteral(" ") + pattern;
        chooserNames << defaultName;
        return nextFile;
    }
};

class DiagnosisPageFixture : public ShellFixture
{
protected:
    // Answers to the read-out requests [group, item] (the test's reads of every record).
    struct Answer
    {
        std::uint8_t group;
        std::uint8_t item;
        const char* command;
    };
    // The order of the entries is free, because the unit looks answers up by group and item; the
    // page asks in a different order. Tests rely on some of the values, such as motor=5551 in the
    // saved report.
    static constexpr Answer kReadOut[] = {
        {6, 1,
         "sysinfo minor=21 major=2 remote_sw=0x0112 remote_hw=2 remote_serial=41000123 bb_sw=0x0105 bb_hw=1 "
         "bb_serial=2020123456 battery_sw=0x0201 battery_hw1=1 battery_hw2=2 battery_serial=777123 "
         "remote_variant=1 torvel_variant=1 battery_variant=2 box_variant=1 box_hw=1 box_sw=0x0103 "
         "box_serial=52000456 state=255 detected=15"},
        {1, 2,
         "production serial=20231234 motor=5551 control=7001 power=7002 control_v=3 power_v=2 connector_v=1 "
         "year=23 month=5 day=17 hour=9 minute=30 facility=2 variant=1"},
        {1, 4, "bbproduction serial=2020123456 year=23 month=4 day=2"},
        {1, 6, "component serial=41000123 variant=1 hw=2"},
        {1, 8, "component serial=52000456 variant=1 hw=1"},
        {2, 2, "pack <37x"},
        {2, 4, "pack <24x"},
        {2, 6, "pack <14x"},
        {3, 2,
         "config shaft=512 p=500 i=15 wheel=2200 gear=40 max_speed=25 max_rpm=4000 remote=0x5A support=2 "
         "logs=0x5A watts1=150 watts2=250 watts3=350 period=10 battery_mode=0xA5 direction=1 touch=500 "
         "swipe=0x5A swipe_timeout=3 box=0x5A percent=50"},
        {3, 6,
         "riding ramp1=20 factor1=100 power1=150 ramp2=40 factor2=200 power2=250 ramp3=60 factor3=300 "
         "power3=350 react1=1 react2=2 react3=3"},
        {6, 2,
         "usage mileage=1234 max_cb=61 max_pb=58 max_gear=49 min_cb=5 avg_power=180 on_time=360000 cycles=87 "
         "with_support=32"},
        {6, 4, "pack <I 987"},
    };

    // The waits are short but still leave room for the tests' own delays: a diagnosis answer held
    // back 500 ms fits well within diagnosisWait, and eight polls of 50 ms fit into one 400 ms
    // silence.
    static DiagnosisBasicController::Timings shortTimings()
    {
        DiagnosisBasicController::Timings t;
        t.collection.poll = 50ms;
        t.collection.faultSilence = 400ms;
        t.collection.batterySilence = 400ms;
        t.liveDataWait = 1500ms;
        t.diagnosisWait = 3000ms;
        t.diagnosisPoll = 20ms;
        return t;
    }

    void SetUp() override
    {
        ShellFixture::SetUp();
        // The console is global, so it is reset and pointed at m_console before the model is
        // built; lines written while the model starts are then captured too.
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ::gantrel::arvion::torvel::usb::USBCommunicator::Timings link;
        // These limits must stay above the delays tests give their answers: one diagnosis answer
        // comes after 500 ms, which a 600 ms limit still accepts.
        link.answer = 300ms;
        link.diagnosis = 600ms;
        link.bmsErrorMemory = 600ms;
        // 2.21 agrees with major=2 minor=21 in the sysinfo answer and with the fault frames the
        // tests build, so change them together.
        m_sim = std::make_unique<arvion::TorvelOnSimulatedUnit>(2.21, link);
        // The model is part of m_sim, so this pointer must not delete it. It follows that no copy
        // of the pointer may be used once m_sim is reset.
        m_torvel = std::shared_ptr<::gantrel::arvion::torvel::Torvel>(&m_sim->torvel(),
                                                                      [](::gantrel::arvion::torvel::Torvel*) {});
        QStringList commands;
        for (const Answer& a : kReadOut)
            commands << QString::fromLatin1(a.command);
        // All commands are built in one call, and payload i belongs to kReadOut[i] only because
        // the list was filled in table order.
        const auto payloads = torveltest::buildFrames(commands);
        for (std::size_t i = 0; i < std::size(kReadOut); ++i)
            unit().setAnswer(kReadOut[i].group, kReadOut[i].item, torveltest::toArray(payloads[i]));
        // An empty battery error memory unless a test sets one.
        unit().setAnswer(7, 9, frame(QStringLiteral("bms 1")));
        // With a count of 0 the fault memory is empty until a test sets its own count and faults.
        unit().setAnswer(7, 10, frame(QStringLiteral("count n=0")));
    }

    void TearDown() override
    {
        m_page.reset();
        m_root.reset();
        // Tasks still running on the global pool may be using the model, so they have to finish
        // before m_torvel and m_sim are dropped.
        QThreadPool::globalInstance()->waitForDone();
        m_torvel.reset();
        m_sim.reset();
        // Console, dialog timings and role are global and would otherwise carry over into the next
        // test; open() may have changed the role.
        utility::OutputConsole::resetForTesting();
        core::helpers::ui::MaterialDialog::setDefaultTimings({});
        core::ServiceGantrelApp::setRole(core::auth::AuthRoles::BASIC);
        ShellFixture::TearDown();
    }

    // The role is set before the page is constructed, so the page sees it from the start. SetUp()
    // must have run, as the page takes m_torvel.
    DiagnosisPage& open(core::auth::AuthRoles role = core::auth::AuthRoles::BASIC,
                        DiagnosisBasicController::Timings timings = shortTimings())
    {
        core::ServiceGantrelApp::setRole(role);
        m_page = std::make_unique<DiagnosisPage>(timings, m_torvel);
        m_loader.registerView(DiagnosisBasicController::VIEW, &DiagnosisBasicController::buildView);
        // The English texts are read straight from the source tree, so tests can compare labels
        // literally whatever the language of the machine.
        const auto bundle = core::helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_en.properties"), QStringLiteral("en"));
        m_root.reset(m_loader.load(DiagnosisBasicController::VIEW, m_page.get(), bundle));
        m_root->resize(1300, 800);
        m_root->show();
        // No main controller is present to report that the page has been laid out, so this is
        // called by hand once the view is visible at its size.
        m_page->onLayOut();
        return *m_page;
    }

    arvion::SimulatedTorvelUnit& unit() { return m_sim->unit(); }
    DiagnosisPage& page() { return *m_page; }

    // The page's tasks have ended and their last posts have run.
    bool settled()
    {
        // Also true when nothing has been started yet, so call it after the click whose work is
        // awaited. A false result means the wait ran out.
        return eventually([this] { return m_page->runningTasks() == 0 && !m_page->isWaiting(); });
    }

    // Null if the control is missing or of another type; click() checks for that, while direct
    // users of button() and label() must name an existing control.
    QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(m_page->control(QLatin1String(name))); }
    QLabel* label(const char* name) { return qobject_cast<QLabel*>(m_page->control(QLatin1String(name))); }
    void click(const char* name)
    {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

    // Compares whole lines, including the leading letter, as in "E No answer to the diagnosis
    // request".
    bool consoleHas(const QString& line) const { return m_console->lines().contains(line); }

    std::shared_ptr<quorra::CapturingConsole> m_console = std::make_shared<quorra::CapturingConsole>(false);
    // Declared ahead of the model pointer, page and view, so it is destroyed after them even if
    // TearDown() has not reset them.
    std::unique_ptr<arvion::TorvelOnSimulatedUnit> m_sim;
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> m_torvel;
    core::ViewLoader m_loader;
    std::unique_ptr<DiagnosisPage> m_page;
    std::unique_ptr<QWidget> m_root;
};

} // namespace gantrel::test::diagnosispage
