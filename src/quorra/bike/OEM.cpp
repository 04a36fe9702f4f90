#include "quorra/bike/OEM.h"

#include <map>

namespace gantrel::quorra::bike {

namespace {

constexpr std::array<std::int64_t, 5> kBrand01{0x10000001, 0x10000002, 0x10000003, 0x10000004, 0x10000005};
constexpr std::array<std::int64_t, 2> kBrand02{0x20000001, 0x20000002};
constexpr std::array<std::int64_t, 2> kBrand03{0x30000001, 0x30000002};
constexpr std::array<std::int64_t, 2> kBrand04{0x40000001, 0x40000002};
constexpr std::array<std::int64_t, 2> kBrand05{0x50000001, 0x50000002};
constexpr std::array<std::int64_t, 1> kBrand06{0x60000001};
constexpr std::array<std::int64_t, 2> kBrand07{0x70000001, 0x70000002};
constexpr std::array<std::int64_t, 1> kBrand08{0x80000001};
constexpr std::array<std::int64_t, 1> kBrand10{0xA0000001};
constexpr std::array<std::int64_t, 1> kBrand11{0xB0000001};
constexpr std::array<std::int64_t, 2> kBrand12{0xC0000001, 0xC0000002};

const std::array<OEMs::Row, OEMs::Count> kRows{{
    {OEM::NO_OEM, "NO_OEM", {}},
    {OEM::BRAND_01, "BRAND_01", kBrand01},
    {OEM::BRAND_02, "BRAND_02", kBrand02},
    {OEM::BRAND_03, "BRAND_03", kBrand03},
    {OEM::BRAND_04, "BRAND_04", kBrand04},
    {OEM::BRAND_05, "BRAND_05", kBrand05},
    {OEM::BRAND_06, "BRAND_06", kBrand06},
    {OEM::BRAND_07, "BRAND_07", kBrand07},
    {OEM::BRAND_08, "BRAND_08", kBrand08},
    {OEM::BRAND_09, "BRAND_09", {}},
    {OEM::BRAND_10, "BRAND_10", kBrand10},
    {OEM::BRAND_11, "BRAND_11", kBrand11},
    {OEM::BRAND_12, "BRAND_12", kBrand12},
}};

// Number -> brand, built once from every brand row with numbers (NO_OEM has none).
const std::map<std::int64_t, OEM> &lookup()
{
    static const std::map<std::int64_t, OEM> map = [] {
        std::map<std::int64_t, OEM> m;
        for (const auto &row : kRows)
            for (std::int64_t n : row.numbers)
                m.emplace(n, row.value);
        return m;
    }();
    return map;
}

} // namespace

std::span<const OEMs::Row> OEMs::rows()
{
    return kRows;
}

const OEMs::Row &OEMs::row(OEM value)
{
    const auto i = static_cast<std::size_t>(value);
    return i < Count ? kRows[i] : kRows[0];
}

OEM OEMs::atPosition(std::size_t position)
{
    return position < Count ? kRows[position].value : OEM::NO_OEM;
}

OEM OEMs::of(std::int64_t number)
{
    const auto &map = lookup();
    const auto it = map.find(number);
    return it == map.end() ? OEM::NO_OEM : it->second;
}

} // namespace gantrel::quorra::bike
