#pragma once
// The KV1 event-log page's list logic without widgets: the eight filterable signals, what each
// tests on a record, the choices the filter pop-up offers, the filter pass, the date filter
// from two typed texts, the ".sfilter" reading of the eight signals, and the texts of rows,
// counter and CSV file. Stateless; any thread.
#include "basic/controllers/LogFilterFile.h"
#include "basic/controllers/LogFilters.h"
#include "kovanta/eventlog/BikeLog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace gantrel::basic::controllers {

class KV1LogMemoryFiltering
{
public:
    using Record = std::shared_ptr<const kovanta::eventlog::BikeLog>;
    using Records = QList<Record>;
    using FilterPtr = LogFilters::FilterPtr;
    using FilterMap = LogFilters::FilterMap;
    using Value = LogFilters::Value;

    KV1LogMemoryFiltering() = delete;

    static inline const QString EVENT_CODE = QStringLiteral("EventCode");
    static inline const QString DATE = QStringLiteral("Date");
    static inline const QString SEVERITY = QStringLiteral("Severity");
    static inline const QString DEVICE_ROLE = QStringLiteral("DeviceRole");
    static inline const QString DEVICE_TYPE = QStringLiteral("DeviceType");
    static inline const QString STATE = QStringLiteral("State");
    static inline const QString DEVICE_STATUS = QStringLiteral("DeviceStatus");
    static inline const QString BOOTLOADER_MODE = QStringLiteral("BootloaderMode");

    static inline const QString CSV_HEADER =
        QStringLiteral("#,Code,DateTime,Severity,Name,Active,DeviceType,DeviceStatus,BootloaderMode,LiveEvent");

    // The eight names in the order the signal combo box offers them.
    static const QStringList& signalNames();
    // The EventCode choices: none (an EventCode filter comes only from a filter file).
    static const QStringList& allEventCodes();
    // The check-box choices of a multi-choice signal, in pane order (text, value); empty for
    // the other names.
    static QList<std::pair<QString, Value>> choices(const QString& name);
    static bool isMultiChoice(const QString& name);
    static bool isBoolean(const QString& name);

    // The code with its second and third characters replaced by "XX" (913010 -> 9XX010).
    static QString maskedCode(const QString& code);
    // What the named signal's filter tests on the record; absent for other names.
    static Value valueOf(const QString& name, const Record& record);
    // The records that pass every filter (in the order EventCode, Date, Severity, DeviceRole,
    // DeviceType, DeviceStatus, State, BootloaderMode), in their order.
    static Records apply(const Records& records, const std::optional<FilterMap>& filters);

    // A typed date text in milliseconds since 1970, times without a zone in local time; nothing
    // for an empty text or one that is no date.
    static std::optional<std::int64_t> parseDate(const QString& text);
    // The Date filter from the earlier to the later of the two texts, or nothing.
    static FilterPtr dateRange(const QString& first, const QString& second);

    // ".sfilter" files of the eight signals.
    static QByteArray writeFilters(const FilterMap& filters);
    static LogFilterFile::LoadResult readFilters(const QByteArray& bytes);

    // "dd/MM/yyyy HH:mm:ss:SSS" in UTC.
    static QString formatDate(std::int64_t epochMs);
    // The counter label's text for `shown` of `total` records.
    static QString counterText(qsizetype shown, qsizetype total);
    // The CSV file of the records (all of them, numbered from 1).
    static QByteArray csv(const Records& records);
};

} // namespace gantrel::basic::controllers
