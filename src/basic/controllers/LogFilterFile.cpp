#include "basic/controllers/LogFilterFile.h"

#include "basic/controllers/LogCsv.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "utility/ExactJsonReader.h"
#include "utility/JsonWriter.h"

#include <QCborArray>

#include <cmath>
#include <stdexcept>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::BooleanSignalFilter;
using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::NumberSignalFilter;
using core::helpers::filter_utility::SignalValue;

namespace {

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

} // namespace

QCborValue LogFilterFile::Element::member(const char* key) const
{
    const QCborValue v = m_object.value(QLatin1String(key));
    if (v.isUndefined())
        throw Failure{}; // a missing key carries no message
    return v;
}

std::int64_t LogFilterFile::Element::wholeNumber(const char* key) const
{
    const QCborValue v = member(key);
    if (!v.isInteger())
        throw Failure{QStringLiteral("%1 is not a whole number").arg(QLatin1String(key))};
    return v.toInteger();
}

double LogFilterFile::Element::realNumber(const char* key) const
{
    const QCborValue v = member(key);
    // A number beyond the range of a double reads as infinite, which no filter file can hold.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw Failure{QStringLiteral("%1 is not a real number").arg(QLatin1String(key))};
    return v.toDouble();
}

bool LogFilterFile::Element::boolean(const char* key) const
{
    const QCborValue v = member(key);
    if (!v.isBool())
        throw Failure{QStringLiteral("%1 is not a boolean").arg(QLatin1String(key))};
    return v.toBool();
}

QStringList LogFilterFile::Element::strings(const char* key) const
{
    const QCborValue v = member(key);
    if (!v.isArray())
        throw Failure{QStringLiteral("%1 is not an array").arg(QLatin1String(key))};
    QStringList out;
    for (const QCborValue& e : v.toArray()) {
        if (!e.isString())
            throw Failure{QStringLiteral("%1 holds a value that is not a string").arg(QLatin1String(key))};
        out.append(e.toString());
    }
    return out;
}

QString LogFilterFile::failureLine(const QString& message)
{
    return QStringLiteral("Failed to load filters from file: ") + (message.isEmpty() ? QStringLiteral("null") : message);
}

QByteArray LogFilterFile::write(const FilterMap& filters, const ConstantName& constantName)
{
    const auto valueText = [&](const SignalValue& v) {
        if (const auto* c = std::get_if<SignalValue::EnumConstant>(&v.storage()))
            return constantName(*c);
        return v.toString();
    };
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
    return LogCsv::toAscii(w.toString());
}

LogFilterFile::LoadResult LogFilterFile::read(const QByteArray& bytes, const Builder& build)
{
    LoadResult result;
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.append(static_cast<unsigned char>(c) < 0x80 ? QChar(QLatin1Char(c)) : QChar(QChar::ReplacementCharacter));
    try {
        const std::optional<QCborValue> doc = utility::ExactJsonReader::parse(text);
        if (!doc)
            throw Failure{QStringLiteral("the file is not valid JSON")};
        if (!doc->isArray())
            throw Failure{QStringLiteral("the file holds no JSON array")};
        for (const QCborValue& element : doc->toArray()) {
            if (!element.isMap())
                throw Failure{QStringLiteral("an element is not an object")};
            const QCborMap object = element.toMap();
            const QCborValue nameValue = object.value(QLatin1String("name"));
            if (nameValue.isUndefined())
                throw Failure{};
            if (!nameValue.isString())
                throw Failure{QStringLiteral("name is not a string")};
            const QString name = nameValue.toString();
            FilterPtr filter = build(name, Element(object), result.notes);
            if (!filter) {
                result.errors.append(QStringLiteral("Signal ") + name + QStringLiteral(" not found, skipping filter"));
                continue;
            }
            result.filters.put(name, std::move(filter));
        }
    } catch (const Failure& error) {
        result.errors.append(failureLine(error.message));
    } catch (const std::exception& error) {
        result.errors.append(failureLine(QString::fromUtf8(error.what())));
    }
    return result;
}

} // namespace gantrel::basic::controllers
