#include "basic/controllers/QorLogFilterFile.h"

#include "basic/controllers/QorLogCsv.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "quorra/ExactJsonReader.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "utility/JsonWriter.h"

#include <QCborArray>
#include <QCborMap>

#include <span>
#include <stdexcept>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::BooleanSignalFilter;
using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::NumberSignalFilter;
using core::helpers::filter_utility::SignalValue;
using F = QorLogFiltering;

namespace {

// A load error; an empty message stands for an error that carries none.
struct LoadError
{
    QString message;
};

void writeNumber(utility::JsonWriter& w, const SignalValue& v)
{
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                w.value(static_cast<long long>(x));
            else if constexpr (std::is_same_v<T, double>)
                w.value(x);
            else
                w.nullValue();
        },
        v.storage());
}

QString valueText(const SignalValue& v)
{
    if (const auto* c = std::get_if<SignalValue::EnumConstant>(&v.storage()))
        return F::constantName(*c);
    return v.toString();
}

QCborValue member(const QCborMap& object, const char* key)
{
    const QCborValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        throw LoadError{}; // a missing key carries no message
    return v;
}

std::int64_t wholeNumber(const QCborMap& object, const char* key)
{
    const QCborValue v = member(object, key);
    if (!v.isInteger())
        throw LoadError{QStringLiteral("%1 is not a whole number").arg(QLatin1String(key))};
    return v.toInteger();
}

double realNumber(const QCborMap& object, const char* key)
{
    const QCborValue v = member(object, key);
    if (!v.isDouble())
        throw LoadError{QStringLiteral("%1 is not a real number").arg(QLatin1String(key))};
    return v.toDouble();
}

bool boolean(const QCborMap& object, const char* key)
{
    const QCborValue v = member(object, key);
    if (!v.isBool())
        throw LoadError{QStringLiteral("%1 is not a boolean").arg(QLatin1String(key))};
    return v.toBool();
}

QStringList strings(const QCborMap& object, const char* key)
{
    const QCborValue v = member(object, key);
    if (!v.isArray())
        throw LoadError{QStringLiteral("%1 is not an array").arg(QLatin1String(key))};
    QStringList out;
    for (const QCborValue& e : v.toArray()) {
        if (!e.isString())
            throw LoadError{QStringLiteral("%1 holds a value that is not a string").arg(QLatin1String(key))};
        out.append(e.toString());
    }
    return out;
}

template <typename Row, std::size_t N, typename Make>
QList<SignalValue> constants(const QStringList& names, const std::array<Row, N>& table, const char* enumName,
                             Make make)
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
            throw LoadError{QStringLiteral("No constant %1 of %2").arg(name, QLatin1String(enumName))};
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
            throw LoadError{QStringLiteral("No constant %1 of %2").arg(name, signal)};
    }
    return out;
}

F::FilterPtr buildForSignal(const QString& name, const quorra::eventlog::Signal& signal, const QCborMap& object)
{
    using quorra::eventlog::SignalKind;
    switch (signal.kind()) {
    case SignalKind::Enum:
        return std::make_shared<MultiChoiceFilter>(
            name, signalConstants(strings(object, "allowedValues"),
                                  static_cast<const quorra::eventlog::EnumSignal&>(signal).allValues(), name));
    case SignalKind::Flags:
        return std::make_shared<MultiChoiceFilter>(
            name, signalConstants(strings(object, "allowedValues"),
                                  static_cast<const quorra::eventlog::FlagsSignal&>(signal).allValues(), name));
    case SignalKind::Integer: {
        const std::int64_t lo = wholeNumber(object, "minValue");
        const std::int64_t hi = wholeNumber(object, "maxValue");
        const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        if (fits(lo) && fits(hi))
            return std::make_shared<NumberSignalFilter>(name, SignalValue(static_cast<std::int32_t>(lo)),
                                                        SignalValue(static_cast<std::int32_t>(hi)));
        return std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
    }
    case SignalKind::Double: {
        const double lo = realNumber(object, "minValue");
        const double hi = realNumber(object, "maxValue");
        return std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
    }
    case SignalKind::Boolean:
        return std::make_shared<BooleanSignalFilter>(name, boolean(object, "allowedValue"));
    }
    return nullptr;
}

QString kindName(quorra::eventlog::SignalKind kind)
{
    switch (kind) {
    case quorra::eventlog::SignalKind::Enum: return QStringLiteral("EnumSignal");
    case quorra::eventlog::SignalKind::Flags: return QStringLiteral("FlagsSignal");
    case quorra::eventlog::SignalKind::Integer: return QStringLiteral("IntegerSignal");
    case quorra::eventlog::SignalKind::Double: return QStringLiteral("DoubleSignal");
    case quorra::eventlog::SignalKind::Boolean: return QStringLiteral("BooleanSignal");
    }
    return QString();
}

} // namespace

QByteArray QorLogFilterFile::write(const QorLogFiltering::FilterMap& filters)
{
    utility::JsonWriter w;
    w.beginArray();
    for (const auto& [name, filter] : filters) {
        if (!filter)
            continue;
        w.beginObject();
        if (const auto* multi = dynamic_cast<const MultiChoiceFilter*>(filter.get())) {
            w.key("allowedValues").beginArray();
            for (const SignalValue& v : multi->getAllowedValues())
                w.value(valueText(v));
            w.endArray();
            w.key("name").value(filter->getName());
        } else if (const auto* range = dynamic_cast<const NumberSignalFilter*>(filter.get())) {
            w.key("minValue");
            writeNumber(w, range->getMinValue());
            w.key("maxValue");
            writeNumber(w, range->getMaxValue());
            w.key("name").value(filter->getName());
        } else if (const auto* flag = dynamic_cast<const BooleanSignalFilter*>(filter.get())) {
            w.key("name").value(filter->getName());
            w.key("allowedValue").value(flag->getAllowedValue());
        } else {
            w.key("name").value(filter->getName());
        }
        w.endObject();
    }
    w.endArray();
    return QorLogCsv::toAscii(w.toString());
}

QorLogFilterFile::LoadResult QorLogFilterFile::read(const QByteArray& bytes)
{
    LoadResult result;
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.append(static_cast<unsigned char>(c) < 0x80 ? QChar(QLatin1Char(c)) : QChar(QChar::ReplacementCharacter));
    try {
        const std::optional<QCborValue> doc = quorra::ExactJsonReader::parse(text);
        if (!doc)
            throw LoadError{QStringLiteral("the file is not valid JSON")};
        if (!doc->isArray())
            throw LoadError{QStringLiteral("the file holds no JSON array")};
        for (const QCborValue& element : doc->toArray()) {
            if (!element.isMap())
                throw LoadError{QStringLiteral("an element is not an object")};
            const QCborMap object = element.toMap();
            const QCborValue nameValue = member(object, "name");
            if (!nameValue.isString())
                throw LoadError{QStringLiteral("name is not a string")};
            const QString name = nameValue.toString();
            F::FilterPtr filter;
            if (const auto* const* signal = F::signalMap().find(name)) {
                result.notes.append(QStringLiteral("Loading filter for signal: ") + name + QStringLiteral(" of type ")
                                    + kindName((*signal)->kind()));
                filter = buildForSignal(name, **signal, object);
            } else if (name == F::EVENT_CODE) {
                QList<SignalValue> values;
                for (const QString& s : strings(object, "allowedValues"))
                    values.append(SignalValue(s));
                filter = std::make_shared<MultiChoiceFilter>(name, values);
            } else if (name == F::DATE) {
                const std::int64_t lo = wholeNumber(object, "minValue");
                const std::int64_t hi = wholeNumber(object, "maxValue");
                filter = std::make_shared<NumberSignalFilter>(name, SignalValue(lo), SignalValue(hi));
            } else if (name == F::SEVERITY) {
                filter = std::make_shared<MultiChoiceFilter>(
                    name, constants(strings(object, "allowedValues"), quorra::EventSeverityNames, "EventSeverity",
                                    [](std::size_t i) { return F::severityValue(static_cast<quorra::EventSeverity>(i)); }));
            } else if (name == F::DEVICE_ROLE) {
                filter = std::make_shared<MultiChoiceFilter>(
                    name, constants(strings(object, "allowedValues"), quorra::DeviceRoleTable, "DeviceRole",
                                    [](std::size_t i) { return F::roleValue(static_cast<quorra::DeviceRole>(i)); }));
            } else if (name == F::DEVICE_TYPE) {
                filter = std::make_shared<MultiChoiceFilter>(
                    name, constants(strings(object, "allowedValues"), quorra::ModuleTypeTable, "ModuleType",
                                    [](std::size_t i) { return F::typeValue(static_cast<quorra::ModuleType>(i)); }));
            } else if (name == F::DEVICE_STATUS) {
                filter = std::make_shared<MultiChoiceFilter>(
                    name, constants(strings(object, "allowedValues"), quorra::DeviceStatusNames, "DeviceStatus",
                                    [](std::size_t i) { return F::statusValue(static_cast<quorra::DeviceStatus>(i)); }));
            } else if (name == F::STATE || name == F::BOOTLOADER_MODE) {
                filter = std::make_shared<BooleanSignalFilter>(name, boolean(object, "allowedValue"));
            } else {
                result.errors.append(QStringLiteral("Signal ") + name + QStringLiteral(" not found, skipping filter"));
                continue;
            }
            result.filters.put(name, filter);
        }
    } catch (const LoadError& error) {
        result.errors.append(QStringLiteral("Failed to load filters from file: ")
                             + (error.message.isEmpty() ? QStringLiteral("null") : error.message));
    } catch (const std::exception& error) {
        result.errors.append(QStringLiteral("Failed to load filters from file: ") + QString::fromUtf8(error.what()));
    }
    return result;
}

} // namespace gantrel::basic::controllers
