/*
 * Puts a simulated Torvel unit in front of the program: it checks the wanted faults, builds the
 * unit's answers, plugs the unit in and tells when the program has settled on it. prepare() has to
 * succeed before attach(), and detach() drops the unit. Answers are written as text commands and
 * turned into byte payloads in one batch, then picked by position, so the order of the commands
 * and the indexes that read them must change together. The faults kept by prepare() also decide
 * what isSettled() waits for.
 */
#include "support/workbench/BrennaWorkbenchFamily.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "core/Page.h"
#include "core/controllers/MainController.h"
#include "support/arvion/CalibrationLiveData.h"
#include "support/arvion/PluggedTorvelUnit.h"

#include <QDateTime>

#include <chrono>
#include <iterator>
#include <stdexcept>

namespace gantrel::test::workbench {

namespace {

using core::helpers::ProductFamily;

// A fault that can be asked for by name, with the line that explains it to the user.
struct Fault
{
    const char* name;
    const char* help;
};

// Being listed makes a name pass checkFaults() and appear in the help, no more. prepare() compares
// the same names itself, so a new fault needs its behaviour added there, spelled alike.
const Fault kFaults[] = {
    {"silent", "silent: the unit answers no request (the read-out times out)"},
    {"old-software", "old-software: the unit reports software 1.08 (outdated-software notice)"},
    {"new-software", "new-software: the unit reports software 2.30 (it calibrates its torque sensor itself)"},
};

// The unit's answers to the read-out, from the independent builder: [group, item] and command.
struct Answer
{
    // Group and item together are the key under which the unit files the answer.
    std::uint8_t group;
    std::uint8_t item;
    // The text from which buildFrames() makes the payload.
    const char* command;
};

// Entry i takes payload i + 2 in prepare(), so {1, 2} gets payload 2 and {6, 6}, the ninth entry,
// payload 10. Entries can be added or moved here without touching that loop.
const Answer kAnswers[] = {
    {1, 2,
     "production serial=20231234 motor=5551 control=7001 power=7002 control_v=3 power_v=2 connector_v=1 year=23 "
     "month=5 day=17 hour=9 minute=30 facility=2 variant=1"},
    {1, 4, "bbproduction serial=2020123456 year=23 month=4 day=2"},
    {1, 6, "component serial=41000123 variant=1 hw=2"},
    {1, 8, "component serial=52000456 variant=1 hw=1"},
    {3, 2,
     "config shaft=512 p=500 i=15 wheel=2200 gear=40 max_speed=25 max_rpm=4000 remote=0x5A support=2 logs=0x5A "
     "watts1=150 watts2=250 watts3=350 period=10 battery_mode=0xA5 direction=1 touch=500 swipe=0x5A "
     "swipe_timeout=3 box=0x5A percent=50"},
    {3, 6,
     "riding ramp1=20 factor1=100 power1=150 ramp2=40 factor2=200 power2=250 ramp3=60 factor3=300 power3=350 "
     "react1=1 react2=2 react3=3"},
    {6, 2,
     "usage mileage=1234 max_cb=61 max_pb=58 max_gear=49 min_cb=5 avg_power=180 on_time=360000 cycles=87 "
     "with_support=32"},
    {6, 4, "pack <I 987"},
    {6, 6, "light saved=12 calculated=34 reserved=20"},
};

// The diagnosis page's answers: three faults, one battery error, and a diagnosis result that
// comes a while after the request, as the unit's test takes time.
const char* const kDiagnosisCommands[] = {
    "count n=3",
    "fault 2.21 number=1 count=3 type=0x01 temp_power=71 temp_chip=65 temp_gearbox=48 voltage_power=36200 "
    "voltage_logic=5010 soc=64 bb=0x5A ss=0x5A km=812 torque=150 cadence=720 ticks=12 period=310 speed=215 "
    "support=2 set_torque=900 set_speed=3200 power_factor=80 real_torque=850 current=9100 rpm=2900 "
    "date=20240312 time=101530",
    "fault 2.21 number=2 count=3 type=0x20 temp_power=30 temp_chip=31 temp_gearbox=29 voltage_power=36500 "
    "voltage_logic=5000 soc=0xA5 bb=0x5A ss=0xA5 km=901 date=20240402 time=83005",
    "fault 2.21 number=3 count=3 type=0x33 temp_power=25 temp_chip=-91 temp_gearbox=-91 date=20240515 time=174500",
    "bms 1 134217728:2024:3:12:10:15:30:1",
    "diagnosis state=2 c1=0x20 c11=0x31",
};

// Sets the answers of group 7. The indexes below are positions in kDiagnosisCommands: 0 the count,
// 1 to 3 the faults, 4 the battery error, 5 the diagnosis result. A command inserted there shifts
// them.
bool prepareDiagnosis(arvion::SimulatedTorvelUnit& unit, QString& error)
{
    std::vector<torveltest::Bytes> payloads;
    try {
        // Building can throw; the exception is caught here and becomes the error text, so that the
        // caller sees a plain false.
        payloads = torveltest::buildFrames(QStringList(std::begin(kDiagnosisCommands), std::end(kDiagnosisCommands)));
    } catch (const std::exception& e) {
        error = QStringLiteral("the simulated unit's diagnosis answers could not be built: ") + e.what();
        return false;
    }
    using Reply = arvion::SimulatedTorvelUnit::Reply;
    unit.setAnswer(7, 10, torveltest::toArray(payloads[0]));
    // One request brings all three fault records, as separate replies with growing delays. Their
    // number has to match the n=3 of the count answer.
    unit.setAnswers(7, 1,
                    {Reply{7, 1, torveltest::toArray(payloads[1]), {}, false, std::nullopt},
                     Reply{7, 1, torveltest::toArray(payloads[2]), std::chrono::milliseconds(100), false, std::nullopt},
                     Reply{7, 1, torveltest::toArray(payloads[3]), std::chrono::milliseconds(200), false, std::nullopt}});
    unit.setAnswer(7, 9, torveltest::toArray(payloads[4]));
    // The long delay lets the program be seen waiting for the result.
    unit.setAnswers(
        7, 8, {Reply{7, 8, torveltest::toArray(payloads[5]), std::chrono::milliseconds(1500), false, std::nullopt}});
    return true;
}

// The unit's clock in its live data (one byte each, the year less 2000), set when the unit is
// plugged in.
QString clockFields(const QDateTime& now)
{
    // 12 March 2024, 10:15:30 gives "hour=10 minute=15 second=30 day=12 month=3 year=24".
    return QStringLiteral("hour=%1 minute=%2 second=%3 day=%4 month=%5 year=%6")
        .arg(now.time().hour())
        .arg(now.time().minute())
        .arg(now.time().second())
        .arg(now.date().day())
        .arg(now.date().month())
        .arg(now.date().year() - 2000);
}

} // namespace

BrennaWorkbenchFamily::BrennaWorkbenchFamily() = default;

// Covers a run that ended without detach(); after one, the second call finds no unit and does
// nothing.
BrennaWorkbenchFamily::~BrennaWorkbenchFamily()
{
    detach();
}

QStringList BrennaWorkbenchFamily::faultHelp() const
{
    QStringList lines;
    for (const Fault& f : kFaults)
        lines.append(QString::fromLatin1(f.help));
    return lines;
}

// Names must match exactly, case included. The first unknown one is reported; an empty result,
// also for an empty list, means that all are known.
QString BrennaWorkbenchFamily::checkFaults(const QStringList& faults) const
{
    for (const QString& fault : faults) {
        bool known = false;
        for (const Fault& f : kFaults)
            known = known || fault == QLatin1String(f.name);
        if (!known)
            return QStringLiteral("unknown Brenna fault \"") + fault + QStringLiteral("\"");
    }
    return {};
}

// Builds the unit with its answers but does not plug it in. The payloads are built before the
// unit, so a failure there creates none, and even the silent unit needs them to build.
bool BrennaWorkbenchFamily::prepare(const QStringList& faults, QString& error)
{
    // Kept for isSettled(), which must not wait for a read-out from a silent unit.
    m_faults = faults;
    // If both software faults are given, the old one wins, here and in the product text below.
    const bool old = faults.contains(QStringLiteral("old-software"));
    const bool newer = faults.contains(QStringLiteral("new-software"));
    QStringList commands;
    // These two commands come first and so become payloads 0 and 1. The software is 1.08 for the
    // old unit, 2.30 for the new one and 2.21 otherwise; the old unit's record also leaves out the
    // remote, battery and box fields.
    commands << (old ? QStringLiteral("sysinfo minor=8 major=1 state=255 detected=15")
                     : QStringLiteral("sysinfo minor=%1 major=2 remote_sw=0x0112 remote_hw=2 remote_serial=41000123 "
                                      "bb_sw=0x0105 bb_hw=1 bb_serial=2020123456 battery_sw=0x0201 battery_hw1=1 "
                                      "battery_hw2=2 battery_serial=777123 remote_variant=1 torvel_variant=1 "
                                      "battery_variant=2 box_variant=1 box_hw=1 box_sw=0x0103 box_serial=52000456 "
                                      "state=255 detected=15")
                           .arg(newer ? 30 : 21))
             << QStringLiteral("live temp_control=31 temp_gearbox=29 temp_power=33 temp_battery=24 voltage_logic=5000 "
                               "voltage_power=36500 soc=87 capacity=9500 current=1200 support=2 active=1 light=128 "
                               "torque=150 cadence=720 speed=215 rpm=2100 output_power=180 state=255 detected=15 ")
                    + clockFields(QDateTime::currentDateTime());
    for (const Answer& a : kAnswers)
        commands << QString::fromLatin1(a.command);
    std::vector<torveltest::Bytes> payloads;
    try {
        payloads = torveltest::buildFrames(commands);
    } catch (const std::exception& e) {
        error = QStringLiteral("the simulated unit's records could not be built (python3 is needed): ") + e.what();
        return false;
    }
    arvion::PluggedTorvelUnit::Options options;
    // Chosen by the same test as the sysinfo record, so that the product text and the answered
    // version agree.
    options.product = old ? "Arvion Torvel v1.08" : newer ? "Arvion Torvel v2.N" : "Arvion Torvel v2.E";
    options.processScanner = true; // the program's scanner: its manager registers there
    options.scanCycle = std::chrono::milliseconds(200);
    m_unit = std::make_unique<arvion::PluggedTorvelUnit>(options);
    m_unit->setRestartIntoBootloader(true);
    // The bootloader refuses an image it could not start, as the unit's does.
    m_unit->setBootloaderChecksImage(true);
    m_unit->unit().setKeepsRidingBehaviour(true);
    // The unit is complete enough to be plugged in and connected, but gets no answers, so the
    // program's requests run into their timeout.
    if (faults.contains(QStringLiteral("silent")))
        return true;
    auto& unit = m_unit->unit();
    unit.setAnswer(6, 1, torveltest::toArray(payloads[0]));
    unit.setLiveData({torveltest::toArray(payloads[1])});
    // A torque calibration as the unit plays it (two seconds per step, the remote off and the
    // battery low while it waits for its preconditions), back to the normal live data when it
    // is cancelled.
    arvion::playUserCalibration(unit, arvion::CalibrationScript{40, 0, 0, 550, 0x08 | 0x04});
    // The same record as the normal live data, so a cancelled calibration leads back to the values
    // shown before it.
    unit.setLiveDataOnRequest(5, 17, {torveltest::toArray(payloads[1])});
    // Set again after the calibration script, so that the normal record is the one in force when
    // the unit is plugged in.
    unit.setLiveData({torveltest::toArray(payloads[1])});
    // Payloads 0 and 1 are the sysinfo and live records, hence the shift by two.
    for (std::size_t i = 0; i < std::size(kAnswers); ++i)
        unit.setAnswer(kAnswers[i].group, kAnswers[i].item, torveltest::toArray(payloads[i + 2]));
    return prepareDiagnosis(unit, error);
}

// Needs a successful prepare(). The model is created before the unit is plugged in, so that its
// manager is already registered when the scanner meets the unit.
bool BrennaWorkbenchFamily::attach(core::controllers::MainController& main, QString& error)
{
    if (!m_unit) {
        error = QStringLiteral("the simulated unit was not prepared");
        return false;
    }
    (void)main.root<gantrel::arvion::torvel::Torvel>(); // the program's model (and its manager on the scanner) exists
    m_unit->plugUnit();
    return true;
}

// Takes a snapshot and does not wait, so the caller has to ask again until it is true. The checks
// follow the program's progress: link, loaded family, read-out, then a page at rest.
bool BrennaWorkbenchFamily::isSettled(core::controllers::MainController& main) const
{
    if (!m_unit || !main.root<gantrel::arvion::torvel::Torvel>()->isConnected())
        return false;
    // Both are asked because a connected family need not be the one that is loaded.
    if (!main.connectedSystems().contains(ProductFamily::BRENNA) || main.getLoadedSystem() != ProductFamily::BRENNA)
        return false;
    // The read-out has come in (the silent unit never answers: its settled state is the link).
    if (!m_faults.contains(QStringLiteral("silent")) && !main.root<gantrel::arvion::torvel::Torvel>()->softwareVersion())
        return false;
    // A page that is still being animated in does not count as settled.
    return main.getActivePage() && !main.isAnimationRunning();
}

// Describes the current state in a fixed order of lines, with a placeholder where a value is
// missing, so it can also be called before the program has settled.
QStringList BrennaWorkbenchFamily::report(core::controllers::MainController& main) const
{
    QStringList lines;
    const auto torvel = main.root<gantrel::arvion::torvel::Torvel>();
    const auto& status = torvel->getStatus();
    lines.append(QStringLiteral("unit ")
                 + (status.isBrainUSBConnected()        ? QStringLiteral("APPLICATION")
                    : status.isBootloaderUSBConnected() ? QStringLiteral("BOOTLOADER")
                                                        : QStringLiteral("UNCONNECTED")));
    // Two fixed decimals keep versions readable: 2.3 is written as 2.30, and 1.08 keeps its zero.
    lines.append(QStringLiteral("product version ") + QString::number(status.getSoftwareVersion(), 'f', 2));
    // Stays "none" until the read-out has come in, and so for a silent unit throughout.
    lines.append(QStringLiteral("software ") + torvel->softwareVersion().value_or(QStringLiteral("none")));
    const auto loaded = main.getLoadedSystem();
    lines.append(QStringLiteral("family ")
                 + (loaded == ProductFamily::BRENNA ? QStringLiteral("BRENNA") : QStringLiteral("other")));
    const auto page = main.getActivePage();
    lines.append(QStringLiteral("page ") + (page ? page->controllerClass() : QStringLiteral("none")));
    return lines;
}

// Destroys the unit. Afterwards isSettled() is false and attach() fails until prepare() has built
// a new one.
void BrennaWorkbenchFamily::detach()
{
    m_unit.reset();
}

} // namespace gantrel::test::workbench
