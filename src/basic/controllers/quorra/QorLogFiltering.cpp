#include "basic/controllers/quorra/QorLogFiltering.h"

#include "core/ServiceGantrelApp.h"
#include "core/helpers/Utilities.h"
#include "quorra/eventlog/BooleanSignal.h"
#include "quorra/eventlog/DoubleSignal.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/EventFlagLookup.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/IntegerSignal.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "utility/DateParser.h"
#include "utility/TextForms.h"

#include <cmath>

#include <QTimeZone>

#include <typeindex>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::SignalFilter;
using quorra::eventlog::FlagKey;
using quorra::eventlog::FlagTable;
using quorra::eventlog::Log;

namespace {

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

const QStringList& QorLogFiltering::allEventCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        const std::pair<quorra::DeviceRole, FlagTable> roles[] = {{quorra::DeviceRole::MOTOR, FlagTable::Motor},
                                                                  {quorra::DeviceRole::TS, FlagTable::TorqueSensor},
                                                                  {quorra::DeviceRole::BATTERY, FlagTable::Battery},
                                                                  {quorra::DeviceRole::DISPLAY, FlagTable::Display}};
        for (const auto& [role, table] : roles) {
            const QString prefix = QStringLiteral("6XX") + QString::number(static_cast<int>(role), 16).toUpper();
            list.append(prefix + QStringLiteral("00"));
            for (int n = 1; n < 100; ++n) {
                const quorra::EventFlag* flag =
                    quorra::eventlog::EventFlagLookup::of(FlagKey{table, static_cast<std::uint8_t>(n)});
                if (!flag)
                    break;
                list.append(prefix + QStringLiteral("%1").arg(flag->getBit(), 2, 10, QLatin1Char('0')));
            }
        }
        return list;
    }();
    return codes;
}

QString QorLogFiltering::eventCodeKey(const QString& code)
{
    if (code.size() < 3)
        return code;
    return code.left(1) + QStringLiteral("XX") + code.mid(3);
}

QString QorLogFiltering::eventName(const quorra::Event& event)
{
    const QString code = event.getCode();
    const QString key = QStringLiteral("qor_event.") + code.right(3) + QStringLiteral("_name");
    const QString flagName = event.getEventFlagName();
    return core::helpers::Utilities::getLocalizedString(core::ServiceGantrelApp::getCoreBundle(), key,
                                                        flagName.isEmpty() ? QStringLiteral("Unknown Event") : flagName);
}

QString QorLogFiltering::formatDate(std::int64_t epochMs)
{
    return utility::TextForms::formatDateTime(epochMs, u"dd/MM/yyyy HH:mm:ss:SSS", QTimeZone::utc());
}

const QStringList& QorLogFiltering::fixedNames()
{
    static const QStringList names{EVENT_CODE,  DATE,  SEVERITY,      DEVICE_ROLE,
                                   DEVICE_TYPE, STATE, DEVICE_STATUS, BOOTLOADER_MODE};
    return names;
}

const QorLogFiltering::SignalMap& QorLogFiltering::signalMap()
{
    static const SignalMap map = [] {
        SignalMap m;
        for (const auto& s : quorra::eventlog::EnumSignal::values())
            m.put(s.getName(), &s);
        for (const auto& s : quorra::eventlog::IntegerSignal::values())
            m.put(s.getName(), &s);
        for (const auto& s : quorra::eventlog::DoubleSignal::values())
            m.put(s.getName(), &s);
        for (const auto& s : quorra::eventlog::BooleanSignal::values())
            m.put(s.getName(), &s);
        for (const auto& s : quorra::eventlog::FlagsSignal::values())
            m.put(s.getName(), &s);
        return m;
    }();
    return map;
}

QStringList QorLogFiltering::allFilterNames()
{
    QStringList names = fixedNames();
    for (const auto& [name, signal] : signalMap())
        names.append(name);
    return names;
}

QorLogFiltering::Value QorLogFiltering::severityValue(quorra::EventSeverity severity)
{
    return Value::EnumConstant::of(severity, quorra::toString(severity));
}

QorLogFiltering::Value QorLogFiltering::roleValue(quorra::DeviceRole role)
{
    return Value::EnumConstant::of(role, quorra::toString(role));
}

QorLogFiltering::Value QorLogFiltering::typeValue(quorra::ModuleType type)
{
    return Value::EnumConstant::of(type, quorra::toString(type));
}

QorLogFiltering::Value QorLogFiltering::statusValue(quorra::DeviceStatus status)
{
    return Value::EnumConstant::of(status, quorra::toString(status));
}

QorLogFiltering::Value QorLogFiltering::signalConstantValue(const quorra::eventlog::SignalConstant& constant)
{
    // Constants of one signal's table are only ever compared with each other, so the table's
    // own C++ type is not needed; the ordinal tells them apart.
    return Value::EnumConstant{std::type_index(typeid(quorra::eventlog::SignalConstant)), constant.ordinal,
                               constant.text()};
}

QString QorLogFiltering::constantName(const Value::EnumConstant& constant)
{
    const auto i = static_cast<std::size_t>(constant.ordinal);
    if (constant.type == std::type_index(typeid(quorra::DeviceRole)) && i < quorra::DeviceRoleTable.size())
        return latin1(quorra::DeviceRoleTable[i].name);
    if (constant.type == std::type_index(typeid(quorra::ModuleType)) && i < quorra::ModuleTypeTable.size())
        return latin1(quorra::ModuleTypeTable[i].name);
    if (constant.type == std::type_index(typeid(quorra::EventSeverity)) && i < quorra::EventSeverityNames.size())
        return latin1(quorra::EventSeverityNames[i]);
    if (constant.type == std::type_index(typeid(quorra::DeviceStatus)) && i < quorra::DeviceStatusNames.size())
        return latin1(quorra::DeviceStatusNames[i]);
    return constant.text;
}

QorLogFiltering::Value QorLogFiltering::fixedValue(const QString& name, const Log& log)
{
    const quorra::Event& event = log.getEvent();
    if (name == EVENT_CODE)
        return Value(eventCodeKey(event.getCode()));
    if (name == DATE)
        return Value(static_cast<std::int64_t>(log.getDate()));
    if (name == SEVERITY)
        return severityValue(event.getEventSeverity());
    if (name == DEVICE_ROLE)
        return roleValue(event.getDeviceRole());
    if (name == DEVICE_TYPE)
        return typeValue(event.getDeviceType());
    if (name == DEVICE_STATUS)
        return statusValue(log.getDeviceStatus());
    if (name == STATE)
        return Value(log.isActive());
    if (name == BOOTLOADER_MODE)
        return Value(log.isDeviceInBootloaderMode());
    return Value();
}

bool QorLogFiltering::signalPasses(const SignalFilter& filter, const QString& name, const Log& log)
{
    const QByteArray key = name.toLatin1();
    const std::string_view wanted(key.constData(), static_cast<std::size_t>(key.size()));
    for (const Log::Slot& slot : log.telemetrySlots()) {
        if (!slot.signal || slot.signal->name() != wanted)
            continue;
        quorra::eventlog::SignalValue raw;
        try {
            raw = slot.signal->parseValue(slot.bytes);
        } catch (const std::exception&) {
            return false;
        }
        return std::visit(
            [&](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool>)
                    return filter.validate(Value(v));
                else if constexpr (std::is_same_v<T, quorra::eventlog::SignalConstant>)
                    return filter.validate(signalConstantValue(v));
                else {
                    for (const auto& flag : v)
                        if (filter.validate(signalConstantValue(flag)))
                            return true;
                    return false;
                }
            },
            raw);
    }
    return false;
}

QorLogFiltering::FilterPtr QorLogFiltering::integerRange(const QString& name, const QString& minText,
                                                         const QString& maxText)
{
    const auto* const* found = signalMap().find(name);
    if (!found || (*found)->kind() != quorra::eventlog::SignalKind::Integer)
        return nullptr;
    const auto& signal = static_cast<const quorra::eventlog::IntegerSignal&>(**found);
    bool okMin = false;
    bool okMax = false;
    const qlonglong lo = minText.trimmed().toLongLong(&okMin, 10);
    const qlonglong hi = maxText.trimmed().toLongLong(&okMax, 10);
    if (!okMin || !okMax || lo > hi || lo < signal.minValue() || hi > signal.maxValue())
        return nullptr;
    return std::make_shared<core::helpers::filter_utility::NumberSignalFilter>(
        name, Value(static_cast<std::int32_t>(lo)), Value(static_cast<std::int32_t>(hi)));
}

QorLogFiltering::FilterPtr QorLogFiltering::realRange(const QString& name, const QString& minText, const QString& maxText)
{
    const auto* const* found = signalMap().find(name);
    if (!found || (*found)->kind() != quorra::eventlog::SignalKind::Double)
        return nullptr;
    const auto& signal = static_cast<const quorra::eventlog::DoubleSignal&>(**found);
    bool okMin = false;
    bool okMax = false;
    const double lo = minText.trimmed().toDouble(&okMin);
    const double hi = maxText.trimmed().toDouble(&okMax);
    if (!okMin || !okMax || !std::isfinite(lo) || !std::isfinite(hi) || lo > hi || lo < signal.minValue()
        || hi > signal.maxValue())
        return nullptr;
    return std::make_shared<core::helpers::filter_utility::NumberSignalFilter>(name, Value(lo), Value(hi));
}

std::optional<std::int64_t> QorLogFiltering::parseDate(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return utility::DateParser::parse(text, QTimeZone::utc(), QDateTime::currentDateTimeUtc());
}

QorLogFiltering::FilterPtr QorLogFiltering::dateRange(const QString& name, const QString& first, const QString& second)
{
    const auto a = parseDate(first);
    const auto b = parseDate(second);
    if (!a || !b)
        return nullptr;
    return std::make_shared<core::helpers::filter_utility::NumberSignalFilter>(
        name, Value(static_cast<std::int64_t>(std::min(*a, *b))), Value(static_cast<std::int64_t>(std::max(*a, *b))));
}

QList<Log> QorLogFiltering::apply(const QList<Log>& records, const std::optional<FilterMap>& filters)
{
    static const QStringList order{EVENT_CODE,  DATE,          SEVERITY, DEVICE_ROLE,
                                   DEVICE_TYPE, DEVICE_STATUS, STATE,    BOOTLOADER_MODE};
    QList<Log> working = LogFilters::apply(records, filters, order, &fixedValue);
    if (!filters)
        return working;
    const FilterMap& snapshot = *filters;
    const SignalMap& signals_ = signalMap();
    for (const auto& [name, filter] : snapshot) {
        if (fixedNames().contains(name) || !filter)
            continue;
        const bool known = signals_.contains(name);
        const auto& chosen = *filter;
        const auto& signalName = name;
        working.removeIf([&](const Log& log) { return !known || !signalPasses(chosen, signalName, log); });
    }
    return working;
}

} // namespace gantrel::basic::controllers
