#pragma once
// The filter set shared by the event-log pages: the filters by signal name in insertion order,
// and the pass that keeps the records passing every filter of a fixed list of names. A page
// says how a record answers each name; the pass itself knows no record type.
#include "core/helpers/filter_utility/SignalFilter.h"
#include "core/helpers/filter_utility/SignalValue.h"
#include "utility/OrderedMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace gantrel::basic::controllers {

class LogFilters
{
public:
    using FilterPtr = std::shared_ptr<const core::helpers::filter_utility::SignalFilter>;
    // Filter name -> filter, in insertion order; a page never changes one in place.
    using FilterMap = utility::OrderedMap<QString, FilterPtr>;
    using Value = core::helpers::filter_utility::SignalValue;

    LogFilters() = delete;

    // The records that pass the filter of every name in `order` that the map holds, in their
    // order; valueOf(name, record) is what that name's filter tests. One linear pass per
    // filter over one working copy; without filters the records come back as they are.
    template <typename Record, typename ValueOf>
    static QList<Record> apply(const QList<Record>& records, const std::optional<FilterMap>& filters,
                               const QStringList& order, ValueOf&& valueOf)
    {
        if (!filters || filters->empty())
            return records;
        const FilterMap snapshot = *filters;
        QList<Record> working = records;
        for (const QString& name : order) {
            const FilterPtr* filter = snapshot.find(name);
            if (!filter || !*filter)
                continue;
            const auto& chosen = **filter;
            working.removeIf([&](const Record& record) { return !chosen.validate(valueOf(name, record)); });
        }
        return working;
    }
};

} // namespace gantrel::basic::controllers
