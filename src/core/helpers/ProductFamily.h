#pragma once
// The drive-system families the main window works on. The constant's name is the form in which
// a family is stored in the user settings; toString gives the text shown to the user.
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace gantrel::core::helpers {

// Declaration order is the ordinal.
enum class ProductFamily { NA, SARNEL, BRENNA, QUORRA, KOVANTA };

struct ProductFamilyRow
{
    ProductFamily value;
    std::string_view name;
    std::string_view displayText;
};

class ProductFamilies
{
public:
    static const std::array<ProductFamilyRow, 5> &table();
    static const ProductFamilyRow &row(ProductFamily family);
    // Every family in ordinal order.
    static const std::array<ProductFamily, 5> &values();
};

int ordinal(ProductFamily family);
// The constant's name ("KOVANTA").
QString name(ProductFamily family);
// The display text ("KV1").
QString toString(ProductFamily family);

inline std::size_t qHash(ProductFamily family, std::size_t seed = 0) noexcept
{
    return seed ^ static_cast<std::size_t>(family);
}

} // namespace gantrel::core::helpers
