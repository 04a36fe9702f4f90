#include "core/helpers/ProductFamily.h"

namespace gantrel::core::helpers {

namespace {

using enum ProductFamily;

constexpr std::array<ProductFamilyRow, 5> kTable{{
    {NA, "NA", "Unknown"},
    {SARNEL, "SARNEL", "SARNEL"},
    {BRENNA, "BRENNA", "BRENNA"},
    {QUORRA, "QUORRA", "QUORRA"},
    {KOVANTA, "KOVANTA", "KV1"},
}};

constexpr std::array<ProductFamily, 5> kValues{NA, SARNEL, BRENNA, QUORRA, KOVANTA};

QString fromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const std::array<ProductFamilyRow, 5> &ProductFamilies::table() { return kTable; }

const ProductFamilyRow &ProductFamilies::row(ProductFamily family)
{
    const auto index = static_cast<std::size_t>(family);
    return index < kTable.size() ? kTable[index] : kTable[0];
}

const std::array<ProductFamily, 5> &ProductFamilies::values() { return kValues; }

int ordinal(ProductFamily family) { return static_cast<int>(family); }
QString name(ProductFamily family) { return fromLatin1(ProductFamilies::row(family).name); }
QString toString(ProductFamily family)
{
    return fromLatin1(ProductFamilies::row(family).displayText);
}

} // namespace gantrel::core::helpers
