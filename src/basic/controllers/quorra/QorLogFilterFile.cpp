#include "basic/controllers/quorra/QorLogFilterFile.h"

#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "utility/ExactJsonReader.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"

#include <span>
#include <stdexcept>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::BooleanSignalFilter;
using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::NumberSignalFilter;
using core::helpers::filter_utility::SignalValue;
using F = QorLogFiltering;

namespace {

using Failure = LogFilterFile::Failure;
using Element = LogFilterFile::Element;

template <typename Row, std::size_t N, typename Make>
QList<SignalValue> constants(const QStringList& names, const std::array<Row, N>& table, const char* enumName, Make make)
{
    QList<SignalValue> out;
    for (const QString& name : names) {
        bool found = false;
        for (std::size_t i = 0; i < N && !found; ++i) {
            const std::string_view n = [&] {
                if constexpr (std::is_same_v<Row, std::string_view>)
                    return table[i];
                else
                    return table[i].name;
            }();
            if (name == QLatin1String(n.data(), static_cast<qsizetype>(n.size()))) {
                out.append(make(i));
                found = true;
            }
        }
        if (!found)
            throw Failure{QStringLiteral("No constant %1 of %2").arg(name, QLatin1String(enumName))};
    }
    return out;
}

QList<SignalValue> signalConstants(const QStringList& names, std::span<const quorra::eventlog::SignalConstant> all,
                                   const QString& signal)
{
    QList<SignalValue> out;
    for (const QString& name : names) {
        bool found = false;
        for (const auto& c : all)
            if (c.text() == name) {
                out.append(F::signalConstantValue(c));
                found = true;
                break;
            }
        if (!found)
            throw Failure{QStringLiteral("No constant %1 of %2").arg(name, signal)};
    }
    return out;
}

F::FilterPtr buildForSignal(const QString& name, const quorra::eventlog::Signal& signal, const Element& object)
{
    using quorra::eventlog::SignalKind;
    switch (signal.kind()) {
    case SignalKind::Enum:
        return std::make_shared<MultiChoiceFilter>(
            name, signalConstants(object.strings("allowedValues"),
                                  static_cast<const quorra::eventlog::EnumSignal&>(signal).allValues(), name));
    case SignalKind::Flags:
        return std::make_shared<MultiChoiceFilter>(
            name, signalConstants(object.strings("allowedValues"),
                                  static_cast<const quorra::eventlog::FlagsSignal&>(signal).allValues(), name));
    case SignalKind::Integer: {
        const std::int64_t lo = object.wholeNumber("minValue");
        const std::int64_t hi = object.wholeNumber("maxValue");
        const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        if (fits(lo) && fits(hi))
            return std::make_shared<NumberSignalFilter>(name, SignalValue(static_cast<std::int32_t>(lo)),
                                                        SignalValue(static_cast<std::int32_t>(hi)));
        return std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
    }
    case SignalKind::Double: {
        const double lo = object.realNumber("minValue");
        const double hi = object.realNumber("maxValue");
        return std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
    }
    case SignalKind::Boolean:
        return std::make_shared<BooleanSignalFilter>(name, object.boolean("allowedValue"));
    }
    return nullptr;
}

QString kindName(quorra::eventlog::SignalKind kind)
{
    switch (kind) {
    case quorra::eventlog::SignalKind::Enum:
        return QStringLiteral("EnumSignal");
    case quorra::eventlog::SignalKind::Flags:
        return QStringLiteral("FlagsSignal");
    case quorra::eventlog::SignalKind::Integer:
        return QStringLiteral("IntegerSignal");
    case quorra::eventlog::SignalKind::Double:
        return QStringLiteral("DoubleSignal");
    case quorra::eventlog::SignalKind::Boolean:
        return QStringLiteral("BooleanSignal");
    }
    return QString();
}

F::FilterPtr build(const QString& name, const Element& object, QStringList& notes)
{
    if (const auto* const* signal = F::signalMap().find(name)) {
        notes.append(QStringLiteral("Loading filter for signal: ") + name + QStringLiteral(" of type ")
                     + kindName((*signal)->kind()));
        return buildForSignal(name, **signal, object);
    }
    if (name == F::EVENT_CODE) {
        QList<SignalValue> values;
        for (const QString& s : object.strings("allowedValues"))
            values.append(SignalValue(s));
        return std::make_shared<MultiChoiceFilter>(name, values);
    }
    if (name == F::DATE) {
        const std::int64_t lo = object.wholeNumber("minValue");
        const std::int64_t hi = object.wholeNumber("maxValue");
        return std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
    }
    if (name == F::SEVERITY)
        return std::make_shared<MultiChoiceFilter>(
            name, constants(object.strings("allowedValues"), quorra::EventSeverityNames, "EventSeverity",
                            [](std::size_t i) { return F::severityValue(static_cast<quorra::EventSeverity>(i)); }));
    if (name == F::DEVICE_ROLE)
        return std::make_shared<MultiChoiceFilter>(
            name, constants(object.strings("allowedValues"), quorra::DeviceRoleTable, "DeviceRole",
                            [](std::size_t i) { return F::roleValue(static_cast<quorra::DeviceRole>(i)); }));
    if (name == F::DEVICE_TYPE)
        return std::make_shared<MultiChoiceFilter>(
            name, constants(object.strings("allowedValues"), quorra::ModuleTypeTable, "ModuleType",
                            [](std::size_t i) { return F::typeValue(static_cast<quorra::ModuleType>(i)); }));
    if (name == F::DEVICE_STATUS)
        return std::make_shared<MultiChoiceFilter>(
            name, constants(object.strings("allowedValues"), quorra::DeviceStatusNames, "DeviceStatus",
                            [](std::size_t i) { return F::statusValue(static_cast<quorra::DeviceStatus>(i)); }));
    if (name == F::STATE || name == F::BOOTLOADER_MODE)
        return std::make_shared<BooleanSignalFilter>(name, object.boolean("allowedValue"));
    return nullptr;
}

} // namespace

QByteArray QorLogFilterFile::write(const QorLogFiltering::FilterMap& filters)
{
    return LogFilterFile::write(filters, [](const SignalValue::EnumConstant& c) { return F::constantName(c); });
}

QorLogFilterFile::LoadResult QorLogFilterFile::read(const QByteArray& bytes)
{
    return LogFilterFile::read(bytes, &build);
}

} // namespace gantrel::basic::controllers
