#pragma once
// The standard CAN ids on which the drive unit's NXP motor controller takes its command frames:
// 0x00 to 0x11 and 0x20. Compile-time data; the lookup by id is one array read.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrel::kovanta::nxp {

// Declaration order is the ordinal and the order of the rows.
enum class CANID : std::uint8_t {
    NxpMc_00,
    NxpMc_01,
    NxpMc_02,
    NxpMc_03,
    NxpMc_04,
    NxpMc_05,
    NxpMc_06,
    NxpMc_07,
    NxpMc_08,
    NxpMc_09,
    NxpMc_0A,
    NxpMc_0B,
    NxpMc_0C,
    NxpMc_0D,
    NxpMc_0E,
    NxpMc_0F,
    NxpMc_10,
    NxpMc_11,
    NxpMc_20,
};

struct CanIdRow
{
    CANID value;
    std::string_view name;
    std::int32_t id;
};

class CanIdTable
{
public:
    CanIdTable() = delete;

    static constexpr std::size_t Count = 19;

    static constexpr std::array<CanIdRow, Count> Rows{{
        {CANID::NxpMc_00, "NxpMc_00", 0x00}, {CANID::NxpMc_01, "NxpMc_01", 0x01}, {CANID::NxpMc_02, "NxpMc_02", 0x02},
        {CANID::NxpMc_03, "NxpMc_03", 0x03}, {CANID::NxpMc_04, "NxpMc_04", 0x04}, {CANID::NxpMc_05, "NxpMc_05", 0x05},
        {CANID::NxpMc_06, "NxpMc_06", 0x06}, {CANID::NxpMc_07, "NxpMc_07", 0x07}, {CANID::NxpMc_08, "NxpMc_08", 0x08},
        {CANID::NxpMc_09, "NxpMc_09", 0x09}, {CANID::NxpMc_0A, "NxpMc_0A", 0x0A}, {CANID::NxpMc_0B, "NxpMc_0B", 0x0B},
        {CANID::NxpMc_0C, "NxpMc_0C", 0x0C}, {CANID::NxpMc_0D, "NxpMc_0D", 0x0D}, {CANID::NxpMc_0E, "NxpMc_0E", 0x0E},
        {CANID::NxpMc_0F, "NxpMc_0F", 0x0F}, {CANID::NxpMc_10, "NxpMc_10", 0x10}, {CANID::NxpMc_11, "NxpMc_11", 0x11},
        {CANID::NxpMc_20, "NxpMc_20", 0x20},
    }};

    static constexpr const CanIdRow &row(CANID c) { return Rows[static_cast<std::size_t>(c)]; }

    // The entry with that id; nothing for an id the table does not hold.
    static constexpr std::optional<CANID> of(std::int64_t id);

private:
    static constexpr std::size_t IdRange = 0x21;
    // Ordinal + 1 per id; 0 where the table has no entry.
    static constexpr std::array<std::uint8_t, IdRange> index()
    {
        std::array<std::uint8_t, IdRange> out{};
        for (std::size_t i = 0; i < Count; ++i) {
            if (Rows[i].value != static_cast<CANID>(i))
                throw "rows must be in declaration order"; // stops the constant evaluation
            const auto id = Rows[i].id;
            if (id < 0 || static_cast<std::size_t>(id) >= IdRange || out[static_cast<std::size_t>(id)] != 0)
                throw "ids must be unique and in range";
            out[static_cast<std::size_t>(id)] = static_cast<std::uint8_t>(i + 1);
        }
        return out;
    }
    friend struct CanIdIndex;
};

struct CanIdIndex
{
    static constexpr std::array<std::uint8_t, CanIdTable::IdRange> ById = CanIdTable::index();
};

constexpr std::optional<CANID> CanIdTable::of(std::int64_t id)
{
    if (id < 0 || id >= static_cast<std::int64_t>(IdRange))
        return std::nullopt;
    const auto slot = CanIdIndex::ById[static_cast<std::size_t>(id)];
    if (slot == 0)
        return std::nullopt;
    return static_cast<CANID>(slot - 1);
}

constexpr std::int32_t getId(CANID c)
{
    return CanIdTable::row(c).id;
}
constexpr std::string_view name(CANID c)
{
    return CanIdTable::row(c).name;
}
// "0x" + the id in lower-case hex of at least two digits + "_" + the name: 0x20_NxpMc_20,
// 0x0a_NxpMc_0A.
QString toString(CANID c);

} // namespace gantrel::kovanta::nxp
