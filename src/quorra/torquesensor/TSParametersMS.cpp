#include "quorra/torquesensor/TSParametersMS.h"

#include "quorra/QuorraError.h"
#include "quorra/parameters/Param.h"
#include "utility/MyStruct.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace gantrel::quorra::torquesensor {

using Item = TSParametersMS::TSParCmdReq;

constinit const Item Item::NA{0, "NA", 0x00, "", false};
constinit const Item Item::HARDWARE_REVISION{1, "HARDWARE_REVISION", 0x04, "I", true};
constinit const Item Item::FIRMWARE_REVISION{2, "FIRMWARE_REVISION", 0x06, "H", true};
constinit const Item Item::SERIAL_NUMBER{3, "SERIAL_NUMBER", 0x09, "I", false};
constinit const Item Item::DTC_LUT_VALUE_0{4, "DTC_LUT_VALUE_0", 0x50, "i", false};
constinit const Item Item::DTC_LUT_VALUE_1{5, "DTC_LUT_VALUE_1", 0x51, "i", false};
constinit const Item Item::DTC_LUT_VALUE_2{6, "DTC_LUT_VALUE_2", 0x52, "i", false};
constinit const Item Item::DTC_LUT_VALUE_3{7, "DTC_LUT_VALUE_3", 0x53, "i", false};
constinit const Item Item::DTC_LUT_VALUE_4{8, "DTC_LUT_VALUE_4", 0x54, "i", false};
constinit const Item Item::DTC_LUT_VALUE_5{9, "DTC_LUT_VALUE_5", 0x55, "i", false};
constinit const Item Item::DTC_LUT_VALUE_6{10, "DTC_LUT_VALUE_6", 0x56, "i", false};
constinit const Item Item::DTC_LUT_VALUE_7{11, "DTC_LUT_VALUE_7", 0x57, "i", false};
constinit const Item Item::DTC_LUT_VALUE_8{12, "DTC_LUT_VALUE_8", 0x58, "i", false};
constinit const Item Item::DTC_LUT_VALUE_9{13, "DTC_LUT_VALUE_9", 0x59, "i", false};
constinit const Item Item::DTC_LUT_VALUE_10{14, "DTC_LUT_VALUE_10", 0x5A, "i", false};
constinit const Item Item::DTC_LUT_VALUE_11{15, "DTC_LUT_VALUE_11", 0x5B, "i", false};
constinit const Item Item::DTC_LUT_VALUE_12{16, "DTC_LUT_VALUE_12", 0x5C, "i", false};
constinit const Item Item::DTC_LUT_VALUE_13{17, "DTC_LUT_VALUE_13", 0x5D, "i", false};
constinit const Item Item::DTC_LUT_VALUE_14{18, "DTC_LUT_VALUE_14", 0x5E, "i", false};
constinit const Item Item::DTC_LUT_VALUE_15{19, "DTC_LUT_VALUE_15", 0x5F, "i", false};
constinit const Item Item::DTC_LUT_VALUE_16{20, "DTC_LUT_VALUE_16", 0x60, "i", false};
constinit const Item Item::DTC_LUT_VALUE_17{21, "DTC_LUT_VALUE_17", 0x61, "i", false};
constinit const Item Item::DTC_LUT_VALUE_18{22, "DTC_LUT_VALUE_18", 0x62, "i", false};
constinit const Item Item::DTC_LUT_VALUE_19{23, "DTC_LUT_VALUE_19", 0x63, "i", false};
constinit const Item Item::DTC_LUT_VALUE_20{24, "DTC_LUT_VALUE_20", 0x64, "i", false};
constinit const Item Item::DTC_LUT_VALUE_21{25, "DTC_LUT_VALUE_21", 0x65, "i", false};
constinit const Item Item::LOAD{26, "LOAD", 0x15, "I", false};
constinit const Item Item::CALCULATION_FACTOR{27, "CALCULATION_FACTOR", 0x0F, "i", false};
constinit const Item Item::MIN_OFFSET_CORRECTED{28, "MIN_OFFSET_CORRECTED", 0x44, "h", true};
constinit const Item Item::MAX_OFFSET_CORRECTED{29, "MAX_OFFSET_CORRECTED", 0x46, "h", true};
constinit const Item Item::AVERAGE_ZERO_OFFSET_DATE{30, "AVERAGE_ZERO_OFFSET_DATE", 0x48, "I", true};
constinit const Item Item::DTC_INHIBIT{31, "DTC_INHIBIT", 0x4C, "H", false};
constinit const Item Item::DTC_COUNTER{32, "DTC_COUNTER", 0x4E, "I", true};
constinit const Item Item::HW_ID_1{33, "HW_ID_1", 0x36, "BBBB", true};
constinit const Item Item::HW_ID_2{34, "HW_ID_2", 0x3A, "BBBB", true};
constinit const Item Item::PRODUCTION_DATE{35, "PRODUCTION_DATE", 0x70, "I", false};
constinit const Item Item::ABSOLUTE_SHAFT_TURNS{36, "ABSOLUTE_SHAFT_TURNS", 0x71, "I", false};
constinit const Item Item::EOL_LOAD{37, "EOL_LOAD", 0x72, "H", false};
constinit const Item Item::EOL_MIN{38, "EOL_MIN", 0x73, "h", false};
constinit const Item Item::EOL_MAX{39, "EOL_MAX", 0x74, "h", false};
constinit const Item Item::EOL_AVERAGE{40, "EOL_AVERAGE", 0x75, "h", false};

namespace {

constexpr std::array<const Item *, Item::Count> kItems{
    &Item::NA,
    &Item::HARDWARE_REVISION,
    &Item::FIRMWARE_REVISION,
    &Item::SERIAL_NUMBER,
    &Item::DTC_LUT_VALUE_0,
    &Item::DTC_LUT_VALUE_1,
    &Item::DTC_LUT_VALUE_2,
    &Item::DTC_LUT_VALUE_3,
    &Item::DTC_LUT_VALUE_4,
    &Item::DTC_LUT_VALUE_5,
    &Item::DTC_LUT_VALUE_6,
    &Item::DTC_LUT_VALUE_7,
    &Item::DTC_LUT_VALUE_8,
    &Item::DTC_LUT_VALUE_9,
    &Item::DTC_LUT_VALUE_10,
    &Item::DTC_LUT_VALUE_11,
    &Item::DTC_LUT_VALUE_12,
    &Item::DTC_LUT_VALUE_13,
    &Item::DTC_LUT_VALUE_14,
    &Item::DTC_LUT_VALUE_15,
    &Item::DTC_LUT_VALUE_16,
    &Item::DTC_LUT_VALUE_17,
    &Item::DTC_LUT_VALUE_18,
    &Item::DTC_LUT_VALUE_19,
    &Item::DTC_LUT_VALUE_20,
    &Item::DTC_LUT_VALUE_21,
    &Item::LOAD,
    &Item::CALCULATION_FACTOR,
    &Item::MIN_OFFSET_CORRECTED,
    &Item::MAX_OFFSET_CORRECTED,
    &Item::AVERAGE_ZERO_OFFSET_DATE,
    &Item::DTC_INHIBIT,
    &Item::DTC_COUNTER,
    &Item::HW_ID_1,
    &Item::HW_ID_2,
    &Item::PRODUCTION_DATE,
    &Item::ABSOLUTE_SHAFT_TURNS,
    &Item::EOL_LOAD,
    &Item::EOL_MIN,
    &Item::EOL_MAX,
    &Item::EOL_AVERAGE,
};

// How a field's value is carried: a count of its item's unsigned or signed number, a float's
// bit pattern, seconds since the epoch held as milliseconds, a 1/0 flag, text, or tenths.
enum class Kind { Count64, FloatBits, Int32, Seconds, Flag, Text, Tenths };

struct FieldRow
{
    const Item *item;
    Kind kind;
    const char *display;
    bool inWriter;
};

const std::array<FieldRow, TSParametersMS::FieldCount> kFields{{
    {&Item::HARDWARE_REVISION, Kind::Count64, "Hardware Revision", true},
    {&Item::FIRMWARE_REVISION, Kind::Count64, "Firmware Revision", true},
    {&Item::SERIAL_NUMBER, Kind::Count64, "Serial Number", true},
    {&Item::DTC_LUT_VALUE_0, Kind::FloatBits, "DTC LUT Value 0", true},
    {&Item::DTC_LUT_VALUE_1, Kind::FloatBits, "DTC LUT Value 1", true},
    {&Item::DTC_LUT_VALUE_2, Kind::FloatBits, "DTC LUT Value 2", true},
    {&Item::DTC_LUT_VALUE_3, Kind::FloatBits, "DTC LUT Value 3", true},
    {&Item::DTC_LUT_VALUE_4, Kind::FloatBits, "DTC LUT Value 4", true},
    {&Item::DTC_LUT_VALUE_5, Kind::FloatBits, "DTC LUT Value 5", true},
    {&Item::DTC_LUT_VALUE_6, Kind::FloatBits, "DTC LUT Value 6", true},
    {&Item::DTC_LUT_VALUE_7, Kind::FloatBits, "DTC LUT Value 7", true},
    {&Item::DTC_LUT_VALUE_8, Kind::FloatBits, "DTC LUT Value 8", true},
    {&Item::DTC_LUT_VALUE_9, Kind::FloatBits, "DTC LUT Value 9", true},
    {&Item::DTC_LUT_VALUE_10, Kind::FloatBits, "DTC LUT Value 10", true},
    {&Item::DTC_LUT_VALUE_11, Kind::FloatBits, "DTC LUT Value 11", true},
    {&Item::DTC_LUT_VALUE_12, Kind::FloatBits, "DTC LUT Value 12", true},
    {&Item::DTC_LUT_VALUE_13, Kind::FloatBits, "DTC LUT Value 13", true},
    {&Item::DTC_LUT_VALUE_14, Kind::FloatBits, "DTC LUT Value 14", true},
    {&Item::DTC_LUT_VALUE_15, Kind::FloatBits, "DTC LUT Value 15", true},
    {&Item::DTC_LUT_VALUE_16, Kind::FloatBits, "DTC LUT Value 16", true},
    {&Item::DTC_LUT_VALUE_17, Kind::FloatBits, "DTC LUT Value 17", true},
    {&Item::DTC_LUT_VALUE_18, Kind::FloatBits, "DTC LUT Value 18", true},
    {&Item::DTC_LUT_VALUE_19, Kind::FloatBits, "DTC LUT Value 19", true},
    {&Item::DTC_LUT_VALUE_20, Kind::FloatBits, "DTC LUT Value 20", true},
    {&Item::DTC_LUT_VALUE_21, Kind::FloatBits, "DTC LUT Value 21", true},
    {&Item::LOAD, Kind::Count64, "Load", true},
    {&Item::CALCULATION_FACTOR, Kind::FloatBits, "Calculation Factor", true},
    {&Item::MIN_OFFSET_CORRECTED, Kind::Int32, "Min Offset Corrected", false},
    {&Item::MAX_OFFSET_CORRECTED, Kind::Int32, "Max Offset Corrected", false},
    {&Item::AVERAGE_ZERO_OFFSET_DATE, Kind::Seconds, "Average Zero Offset Date", false},
    {&Item::DTC_INHIBIT, Kind::Flag, "DTC Inhibit", true},
    {&Item::DTC_COUNTER, Kind::Count64, "DTC Counter", false},
    {nullptr, Kind::Text, "Hardware ID", false},
    {&Item::PRODUCTION_DATE, Kind::Seconds, "Production Date", true},
    {&Item::ABSOLUTE_SHAFT_TURNS, Kind::Count64, "Absolute Shaft Turns", true},
    {&Item::EOL_LOAD, Kind::Int32, "EOL Load", true},
    {&Item::EOL_MIN, Kind::Tenths, "EOL Min", true},
    {&Item::EOL_MAX, Kind::Tenths, "EOL Max", true},
    {&Item::EOL_AVERAGE, Kind::Tenths, "EOL Average", true},
}};

const FieldRow &rowOf(TSParametersMS::Field field)
{
    return kFields[static_cast<std::size_t>(field)];
}

// Truncation toward zero into 32 bits: NaN gives 0, values beyond the range are clamped.
std::int32_t saturate32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

// --- items ----------------------------------------------------------------------------------

std::vector<std::uint8_t> Item::encode(std::span<const std::int64_t> values) const
{
    const std::size_t letters = m_mask.size();
    if (values.size() > letters)
        throw InvalidArgumentError("");
    if (letters == 0)
        return {};
    std::array<std::int64_t, 4> all{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto range = parameters::Param::fieldRange(m_mask[i]);
        if (values[i] < range.min || values[i] > range.max)
            throw InvalidArgumentError("Value " + std::to_string(values[i]) + " does not fit " + std::string(m_name));
        all[i] = values[i];
    }
    std::string format("<");
    format.append(m_mask);
    return utility::MyStruct::pack(format, std::span<const std::int64_t>(all.data(), letters));
}

std::vector<const Item *> Item::values()
{
    return {kItems.begin(), kItems.end()};
}

const Item &Item::of(std::int8_t code)
{
    const auto id = static_cast<std::uint8_t>(code);
    for (const Item *item : kItems)
        if (item->id() == id)
            return *item;
    return NA;
}

const Item &Item::dtcLutValue(int index)
{
    return *kItems.at(4 + static_cast<std::size_t>(index));
}

// --- Reader and Writer ----------------------------------------------------------------------

TSParametersMS::Reader::Reader(const Reader &other)
{
    for (std::size_t i = 0; i < FieldCount; ++i)
        m_flags[i].store(other.m_flags[i].load());
}

TSParametersMS::Reader &TSParametersMS::Reader::operator=(const Reader &other)
{
    for (std::size_t i = 0; i < FieldCount; ++i)
        m_flags[i].store(other.m_flags[i].load());
    return *this;
}

bool TSParametersMS::Reader::requestsNothing() const
{
    for (const auto &flag : m_flags)
        if (flag.load())
            return false;
    return true;
}

TSParametersMS TSParametersMS::Reader::build() const
{
    return TSParametersMS(*this);
}

TSParametersMS TSParametersMS::Writer::build() const
{
    return TSParametersMS(*this);
}

TSParametersMS::TSParametersMS(const Reader &reader) : m_requests(reader) {}

TSParametersMS::TSParametersMS(const Writer &writer)
{
    for (std::size_t i = 0; i < FieldCount; ++i)
        if (kFields[i].inWriter)
            m_values[i] = writer.m_values[i];
}

// --- equality -------------------------------------------------------------------------------

namespace {

std::uint64_t bitsOf(double v)
{
    return std::isnan(v) ? 0x7FF8000000000000ULL : std::bit_cast<std::uint64_t>(v);
}
std::uint32_t bitsOf(float v)
{
    return std::isnan(v) ? 0x7FC00000U : std::bit_cast<std::uint32_t>(v);
}

bool sameValue(const TSParametersMS::FieldValue &a, const TSParametersMS::FieldValue &b)
{
    if (a.index() != b.index())
        return false;
    if (const float *x = std::get_if<float>(&a))
        return bitsOf(*x) == bitsOf(std::get<float>(b));
    if (const double *x = std::get_if<double>(&a))
        return bitsOf(*x) == bitsOf(std::get<double>(b));
    return a == b;
}

std::size_t hashOf(const TSParametersMS::FieldValue &v)
{
    return std::visit(
        [](const auto &x) -> std::size_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return qHash(bitsOf(x));
            else if constexpr (std::is_same_v<T, TSParametersMS::Date>)
                return qHash(x.msSinceEpoch);
            else
                return qHash(x);
        },
        v);
}

} // namespace

bool TSParametersMS::equals(const TSParametersMS &other) const
{
    if (this == &other)
        return true;
    for (std::size_t i = 0; i < FieldCount; ++i)
        if (!sameValue(m_values[i], other.m_values[i]))
            return false;
    return true;
}

std::size_t TSParametersMS::hashCode() const
{
    std::size_t h = 1;
    for (const auto &v : m_values)
        h = 31 * h + hashOf(v);
    return h;
}

// --- conversions ----------------------------------------------------------------------------

const Item *TSParametersMS::itemOf(Field field)
{
    return rowOf(field).item;
}

QString TSParametersMS::displayName(Field field)
{
    return QString::fromLatin1(rowOf(field).display);
}

TSParametersMS::FieldValue TSParametersMS::fromWire(Field field, std::int64_t x)
{
    switch (rowOf(field).kind) {
    case Kind::Count64:
        return x;
    case Kind::FloatBits:
        return std::bit_cast<float>(static_cast<std::uint32_t>(x));
    case Kind::Int32:
        return static_cast<std::int32_t>(x);
    case Kind::Seconds:
        return Date{x * 1000};
    case Kind::Flag:
        return x == 1;
    case Kind::Tenths:
        return static_cast<double>(x) / 10.0;
    case Kind::Text:
        break;
    }
    return std::monostate{};
}

std::optional<std::int64_t> TSParametersMS::toWire(Field field, const FieldValue &value)
{
    const FieldRow &row = rowOf(field);
    if (row.item == nullptr || row.item->readOnly())
        return std::nullopt;
    switch (row.kind) {
    case Kind::Count64:
        if (const auto *v = std::get_if<std::int64_t>(&value))
            return *v;
        break;
    case Kind::FloatBits:
        if (const auto *v = std::get_if<float>(&value))
            return static_cast<std::int64_t>(std::bit_cast<std::int32_t>(*v));
        break;
    case Kind::Int32:
        if (const auto *v = std::get_if<std::int32_t>(&value))
            return *v;
        break;
    case Kind::Seconds:
        if (const auto *v = std::get_if<Date>(&value))
            return v->msSinceEpoch / 1000;
        break;
    case Kind::Flag:
        if (const auto *v = std::get_if<bool>(&value))
            return *v ? 1 : 0;
        break;
    case Kind::Tenths:
        if (const auto *v = std::get_if<double>(&value))
            return saturate32(*v * 10.0);
        break;
    case Kind::Text:
        break;
    }
    return std::nullopt;
}

QString TSParametersMS::hardwareIdText(std::span<const std::int64_t> id1, std::span<const std::int64_t> id2)
{
    if (id1.size() != 4 || id2.size() != 4)
        throw InvalidArgumentError("hardware id: four values per item expected");
    const std::array<std::int64_t, 8> order{id2[2], id2[3], id1[0], id1[1], id1[2], id1[3], id2[0], id2[1]};
    QString text;
    for (std::int64_t v : order) {
        const auto byte = static_cast<std::uint8_t>(v & 0xFF);
        text.append(QChar(byte < 0x80 ? char16_t(byte) : char16_t(0xFFFD)));
    }
    return text;
}

bool TSParametersMS::isValidHardwareId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}[A-Z][0-9]{5}$"));
    return pattern.match(text).hasMatch();
}

} // namespace gantrel::quorra::torquesensor
