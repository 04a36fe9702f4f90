#pragma once
// The bike brands a motor's OEM serial number names: NO_OEM at position 0, then twelve brand
// rows, each with the OEM serial numbers (unsigned 32-bit values) that identify it. The rows'
// positions are fixed (other code refers to the brand at position 2); the brand names and
// numbers are product data of this table. Built at compile time, so lookups need no lock.
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::bike {

// Declaration order is the position.
enum class OEM : int {
    NO_OEM,
    BRAND_01,
    BRAND_02,
    BRAND_03,
    BRAND_04,
    BRAND_05,
    BRAND_06,
    BRAND_07,
    BRAND_08,
    BRAND_09,
    BRAND_10,
    BRAND_11,
    BRAND_12,
};

class OEMs
{
public:
    OEMs() = delete;

    static constexpr std::size_t Count = 13;

    struct Row
    {
        OEM value;
        std::string_view name;
        std::span<const std::int64_t> numbers;
    };

    static std::span<const Row> rows();
    static const Row &row(OEM value);
    static OEM atPosition(std::size_t position);
    // The brand whose list holds the number; NO_OEM when none does.
    static OEM of(std::int64_t number);
};

inline QString toString(OEM value)
{
    const auto name = OEMs::row(value).name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace gantrel::quorra::bike
