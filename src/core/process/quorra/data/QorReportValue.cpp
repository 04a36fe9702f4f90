#include "core/process/quorra/data/QorReportValue.h"

#include "quorra/ModuleType.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/LightCommand.h"
#include "utility/TextForms.h"

#include <QUuid>

#include <array>
#include <string_view>

namespace gantrel::core::data {

namespace {

namespace qp = quorra::parameters;

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The constant name of an enumeration value of the parameter tables; none for a type the tables
// do not use.
std::optional<QString> QorReportValue::enumName(const qp::EnumValue& value)
{
    using quorra::display::Display;
    if (const auto type = value.as<quorra::ModuleType>())
        return fromView(quorra::ModuleTypes::row(*type).name);
    if (const auto hub = value.as<quorra::motor::GearHubType>())
        return quorra::motor::name(*hub);
    if (const auto light = value.as<quorra::motor::LightCommand>())
        return quorra::motor::toString(*light);
    if (const auto control = value.as<Display::ControlType>()) {
        static constexpr std::array<const char*, 6> names{"NA", "RING", "ROAD", "RING_DIGITAL", "MODE", "ROAD_NEW"};
        return QString::fromLatin1(names[static_cast<std::size_t>(*control) % names.size()]);
    }
    if (const auto mapping = value.as<Display::ControlMapping>()) {
        static constexpr std::array<const char*, 3> names{"NA", "URBAN", "FERROW"};
        return QString::fromLatin1(names[static_cast<std::size_t>(*mapping) % names.size()]);
    }
    return std::nullopt;
}

// A typed value in its report form: numbers as numbers (a float as its shortest single-precision
// decimal), booleans as literals, texts, enumeration names, identifiers and dates as texts.
std::optional<JsonValue> QorReportValue::of(const qp::Value& value)
{
    struct Visitor
    {
        std::optional<JsonValue> operator()(std::monostate) const { return std::nullopt; }
        std::optional<JsonValue> operator()(bool v) const { return JsonValue(v); }
        std::optional<JsonValue> operator()(std::int16_t v) const { return JsonValue(static_cast<int>(v)); }
        std::optional<JsonValue> operator()(std::int32_t v) const { return JsonValue(static_cast<long long>(v)); }
        std::optional<JsonValue> operator()(std::int64_t v) const { return JsonValue(static_cast<long long>(v)); }
        std::optional<JsonValue> operator()(float v) const
        {
            // Through its own shortest text, so that 0.1f is written 0.1 and not 0.10000000149.
            return JsonValue(utility::TextForms::floatText(v).toDouble());
        }
        std::optional<JsonValue> operator()(double v) const { return JsonValue(v); }
        std::optional<JsonValue> operator()(const QString& v) const { return JsonValue(v); }
        std::optional<JsonValue> operator()(const qp::Date& v) const
        {
            return JsonValue(
                utility::TextForms::formatDateTime(v.msSinceEpoch, utility::TextForms::Pattern::DATE_TO_STRING));
        }
        std::optional<JsonValue> operator()(const QUuid& v) const
        {
            return JsonValue(v.toString(QUuid::WithoutBraces));
        }
        std::optional<JsonValue> operator()(const qp::EnumValue& v) const
        {
            const std::optional<QString> name = enumName(v);
            return name ? std::optional<JsonValue>(JsonValue(*name)) : std::nullopt;
        }
    };
    return std::visit(Visitor{}, value);
}

} // namespace gantrel::core::data
