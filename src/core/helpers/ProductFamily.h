#pragma once
// The drive-system families the main window works on. A family's name is the form in which it is
// stored in the user settings; toString gives the text shown to the user. The families the program
// is built with have constants here; a family added beside them takes a value of its own from
// ProductFamilies::define when it is installed, so adding one edits no shared file.
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace gantrel::core::helpers {

// Declaration order is the ordinal; defined families follow KOVANTA.
enum class ProductFamily : int { NA, SARNEL, BRENNA, QUORRA, KOVANTA };

struct ProductFamilyRow
{
    ProductFamily value;
    QString name;
    QString displayText;
    // The name under which the family is remembered as the last one seen: its own, but for
    // SARNEL, whose units are served by the Brenna pages and so are remembered as BRENNA.
    QString storedName;
};

class ProductFamilies
{
public:
    // Every family known, in ordinal order (any thread).
    static QList<ProductFamilyRow> table();
    // The family's row; the NA row for a value never defined.
    static ProductFamilyRow row(ProductFamily family);
    static QList<ProductFamily> values();
    // The family of that name, which is defined now if it is new (its stored name is its name).
    static ProductFamily define(const QString& name, const QString& displayText);
    // The family stored under that name, if any.
    static std::optional<ProductFamily> fromStoredName(const QString& stored);
};

int ordinal(ProductFamily family);
// The constant's name ("KOVANTA").
QString name(ProductFamily family);
// The display text ("KV1").
QString toString(ProductFamily family);
// The name the settings keep for it ("BRENNA" for SARNEL).
QString storedName(ProductFamily family);

inline std::size_t qHash(ProductFamily family, std::size_t seed = 0) noexcept
{
    return seed ^ static_cast<std::size_t>(family);
}

} // namespace gantrel::core::helpers
