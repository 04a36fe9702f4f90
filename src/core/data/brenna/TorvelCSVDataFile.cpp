#include "core/data/brenna/TorvelCSVDataFile.h"

#include "core/ServiceGantrelApp.h"
#include "core/data/brenna/DiagnosisReportError.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "utility/CheckedFileWriter.h"
#include "utility/CsvField.h"
#include "utility/OutputConsole.h"

#include <QStringList>

namespace gantrel::core::data {

using helpers::ValueFormatter;
using settings::Settings;

QString TorvelCSVDataFile::get_speed_units_string(const helpers::MessageBundle& bundle,
                                                  Settings::UNIT_SYSTEM distanceUnits)
{
    const QString key = distanceUnits == Settings::UNIT_SYSTEM::METRIC ? QStringLiteral("units.km_h")
                                                                       : QStringLiteral("units.mile_h");
    const auto text = bundle.get(key);
    if (!text)
        throw DiagnosisReportError("The page bundle has no text for " + key.toStdString());
    return *text;
}

QString TorvelCSVDataFile::exportFaultMemoryCSV(const QList<arvion::torvel::properties::Fault>& faults,
                                                const helpers::MessageBundle& bundle,
                                                Settings::UNIT_SYSTEM distanceUnits, bool skip4A)
{
    const QStringList titles{QStringLiteral("Fault Number"),
                             QStringLiteral("Fault Type"),
                             QStringLiteral("Temp Power Board °C"),
                             QStringLiteral("Temp Chip °C"),
                             QStringLiteral("Temp Gearbox °C"),
                             QStringLiteral("Power Voltage mV"),
                             QStringLiteral("Logic Voltage mV"),
                             QStringLiteral("Battery SOC %"),
                             QStringLiteral("Bottom Bracket Detected"),
                             QStringLiteral("Speed Sensor Detected"),
                             QStringLiteral("Total km"),
                             QStringLiteral("Torque Pedals Nm"),
                             QStringLiteral("Cadence Pedals RPM"),
                             QStringLiteral("Bike Speed ") + get_speed_units_string(bundle, distanceUnits),
                             QStringLiteral("Wheel Ticks"),
                             QStringLiteral("Wheel Accumulated Period"),
                             QStringLiteral("Support Level"),
                             QStringLiteral("Motor Set Torque mNm"),
                             QStringLiteral("Motor Set Max Speed"),
                             QStringLiteral("Motor Power Factor"),
                             QStringLiteral("Motor Real Torque Nm"),
                             QStringLiteral("Motor Current mA"),
                             QStringLiteral("Motor RPM"),
                             QStringLiteral("Date"),
                             QStringLiteral("Time")};
    const std::int32_t system = distanceUnits == Settings::UNIT_SYSTEM::METRIC ? 0 : 1;
    auto line = [](const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields)
            quoted << utility::CsvField::quote(f);
        return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    };
    auto detected = [](std::int32_t v) { return v == 90 ? QStringLiteral("YES") : QStringLiteral("NO"); };

    QString text = QStringLiteral("FAULT MEMORY\n") + QString(54, QLatin1Char('-')) + QLatin1Char('\n') + line(titles);
    for (const auto& f : faults) {
        if (skip4A && f.type == kSkippedFaultType)
            continue;
        text += line({QString::number(f.faultNumber),
                      ValueFormatter::formatFaultMeaning(f.type).value_or(QStringLiteral("null")),
                      QString::number(f.temperaturePowerBoard),
                      QString::number(f.temperatureChip),
                      QString::number(f.temperatureGearbox),
                      QString::number(f.voltagePower),
                      QString::number(f.voltageLogic),
                      f.batterySoc == 165 ? QStringLiteral("-") : QString::number(f.batterySoc),
                      detected(f.bottomBracketDetected),
                      detected(f.speedSensorDetected),
                      QString::number(f.totalKm),
                      ValueFormatter::formatTorque(f.torquePedals),
                      ValueFormatter::formatCadence(f.cadencePedals),
                      ValueFormatter::formatSpeed(f.bikeSpeed, system),
                      QString::number(f.wheelTicks),
                      QString::number(f.wheelAccumulatedPeriod),
                      QString::number(f.supportLevel),
                      QString::number(f.motorSetTorque),
                      QString::number(f.motorSetMaxSpeed),
                      QString::number(f.motorPowerFactor),
                      QString::number(f.motorRealTorque),
                      QString::number(f.motorCurrent),
                      QString::number(f.motorRpm),
                      ValueFormatter::formatDate(f.date),
                      ValueFormatter::formatTime(f.time)});
    }
    return text;
}

bool TorvelCSVDataFile::exportFaultMemoryCSV(const QString& path, const QList<arvion::torvel::properties::Fault>& faults,
                                             const helpers::BundlePtr& bundle, bool skip4A,
                                             std::shared_ptr<const Settings> settings)
{
    try {
        if (!settings)
            settings = ServiceGantrelApp::getSettings();
        const auto distance = settings ? settings->getDistanceSystem() : Settings::UNIT_SYSTEM::METRIC;
        if (!bundle)
            throw DiagnosisReportError("The fault memory export needs the page's message bundle");
        const QByteArray bytes = exportFaultMemoryCSV(faults, *bundle, distance, skip4A).toLocal8Bit();
        QString error;
        if (!utility::CheckedFileWriter::write(path, bytes, &error))
            throw DiagnosisReportError(error.toStdString());
    } catch (const std::exception& e) {
        utility::OutputConsole::error(ERROR_TEXT);
        utility::OutputConsole::toStandardError(QStringLiteral("TorvelCSVDataFile: ") + QString::fromStdString(e.what()));
        return false;
    }
    utility::OutputConsole::message(SUCCESS_TEXT + path);
    return true;
}

} // namespace gantrel::core::data
