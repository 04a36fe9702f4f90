#include "core/helpers/ProductFamily.h"

#include <mutex>

namespace gantrel::core::helpers {

namespace {

using enum ProductFamily;

struct Table
{
    std::mutex mutex;
    QList<ProductFamilyRow> rows{
        {NA, QStringLiteral("NA"), QStringLiteral("Unknown"), QStringLiteral("NA")},
        {SARNEL, QStringLiteral("SARNEL"), QStringLiteral("SARNEL"), QStringLiteral("BRENNA")},
        {BRENNA, QStringLiteral("BRENNA"), QStringLiteral("BRENNA"), QStringLiteral("BRENNA")},
        {QUORRA, QStringLiteral("QUORRA"), QStringLiteral("QUORRA"), QStringLiteral("QUORRA")},
        {KOVANTA, QStringLiteral("KOVANTA"), QStringLiteral("KV1"), QStringLiteral("KOVANTA")},
    };
};

Table& registry()
{
    static Table value;
    return value;
}

} // namespace

QList<ProductFamilyRow> ProductFamilies::table()
{
    std::lock_guard lock(registry().mutex);
    return registry().rows;
}

ProductFamilyRow ProductFamilies::row(ProductFamily family)
{
    std::lock_guard lock(registry().mutex);
    const auto& rows = registry().rows;
    const auto index = static_cast<qsizetype>(family);
    return index >= 0 && index < rows.size() ? rows[index] : rows[0];
}

QList<ProductFamily> ProductFamilies::values()
{
    QList<ProductFamily> result;
    for (const auto& row : table())
        result.append(row.value);
    return result;
}

ProductFamily ProductFamilies::define(const QString& name, const QString& displayText)
{
    std::lock_guard lock(registry().mutex);
    auto& rows = registry().rows;
    for (const auto& row : rows)
        if (row.name == name)
            return row.value;
    const auto value = static_cast<ProductFamily>(rows.size());
    rows.append({value, name, displayText, name});
    return value;
}

std::optional<ProductFamily> ProductFamilies::fromStoredName(const QString& stored)
{
    for (const auto& row : table())
        if (row.value != NA && row.storedName == stored && row.name == stored)
            return row.value;
    return std::nullopt;
}

int ordinal(ProductFamily family)
{
    return static_cast<int>(family);
}
QString name(ProductFamily family)
{
    return ProductFamilies::row(family).name;
}
QString toString(ProductFamily family)
{
    return ProductFamilies::row(family).displayText;
}
QString storedName(ProductFamily family)
{
    return ProductFamilies::row(family).storedName;
}

} // namespace gantrel::core::helpers
