#pragma once
// The event-log page's list logic without widgets: the event-code keys the "EventCode" filter
// offers, event names, the catalogue of filterable signals, the value each filter name tests
// on a record, and the filter pass that narrows the role-filtered records. UI thread or any
// thread; everything here is stateless or built once.
//
// Flag signals (BattStatusFlags0, TSFlag0) decode into the list of set flags; a filter on such
// a signal passes a record when at least one chosen flag is set in it.
#include "basic/controllers/LogFilters.h"
#include "core/helpers/filter_utility/SignalFilter.h"
#include "core/helpers/filter_utility/SignalValue.h"
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/EventSeverity.h"
#include "quorra/ModuleType.h"
#include "quorra/eventlog/Log.h"
#include "quorra/eventlog/Signal.h"
#include "utility/OrderedMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace gantrel::basic::controllers {

class QorLogFiltering
{
public:
    using FilterPtr = LogFilters::FilterPtr;
    using FilterMap = LogFilters::FilterMap;
    using SignalMap = utility::OrderedMap<QString, const quorra::eventlog::Signal*>;
    using Value = core::helpers::filter_utility::SignalValue;

    QorLogFiltering() = delete;

    static inline const QString EVENT_CODE = QStringLiteral("EventCode");
    static inline const QString DATE = QStringLiteral("Date");
    static inline const QString SEVERITY = QStringLiteral("Severity");
    static inline const QString DEVICE_ROLE = QStringLiteral("DeviceRole");
    static inline const QString DEVICE_TYPE = QStringLiteral("DeviceType");
    static inline const QString STATE = QStringLiteral("State");
    static inline const QString DEVICE_STATUS = QStringLiteral("DeviceStatus");
    static inline const QString BOOTLOADER_MODE = QStringLiteral("BootloaderMode");

    // "6XX100" ... "6XX564": per role with a flag table (motor, torque sensor, battery,
    // display), the online event then every flag's bit number. 170 entries.
    static const QStringList& allEventCodes();
    // The code with its module-type digits replaced by "XX" (615687 -> 6XX687).
    static QString eventCodeKey(const QString& code);
    // The bundle text of "qor_event.<last three>_name", else the flag's constant name, else
    // "Unknown Event".
    static QString eventName(const quorra::Event& event);
    // "dd/MM/yyyy HH:mm:ss:SSS" in UTC.
    static QString formatDate(std::int64_t epochMs);

    // The eight fixed names in the chooser's order.
    static const QStringList& fixedNames();
    // Every logged signal by name: enumerated, integer, real, boolean, then flag signals.
    static const SignalMap& signalMap();
    // Fixed names, then the signal names.
    static QStringList allFilterNames();

    // Enumeration constants as the filters carry them (texts as the check boxes show them).
    static Value severityValue(quorra::EventSeverity severity);
    static Value roleValue(quorra::DeviceRole role);
    static Value typeValue(quorra::ModuleType type);
    static Value statusValue(quorra::DeviceStatus status);
    static Value signalConstantValue(const quorra::eventlog::SignalConstant& constant);
    // The constant name of an enumeration constant of the five kinds above (MOTOR, ERROR, ...).
    static QString constantName(const Value::EnumConstant& constant);

    // What a fixed-name filter tests on the record; absent for other names.
    static Value fixedValue(const QString& name, const quorra::eventlog::Log& log);
    // Whether the filter passes the record's value of the named signal; false when the record
    // does not carry the signal.
    static bool signalPasses(const core::helpers::filter_utility::SignalFilter& filter, const QString& name,
                             const quorra::eventlog::Log& log);

    // Filters the editor's inputs describe, or nothing while an input is incomplete or invalid.
    // Number ranges: both texts decimal numbers (whole numbers for integer signals) within the
    // signal's range, minimum <= maximum. Dates: read in UTC, the list's zone, in any form the
    // shared date parser takes; the earlier instant becomes the minimum.
    static FilterPtr integerRange(const QString& name, const QString& minText, const QString& maxText);
    static FilterPtr realRange(const QString& name, const QString& minText, const QString& maxText);
    static std::optional<std::int64_t> parseDate(const QString& text);
    static FilterPtr dateRange(const QString& name, const QString& first, const QString& second);

    // The records of `records` that pass every filter, in their order.
    static QList<quorra::eventlog::Log> apply(const QList<quorra::eventlog::Log>& records,
                                              const std::optional<FilterMap>& filters);
};

} // namespace gantrel::basic::controllers
