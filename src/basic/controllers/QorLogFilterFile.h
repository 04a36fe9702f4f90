#pragma once
// The ".sfilter" filter-set file of the event-log page: one compact JSON array, one object per
// filter in the set's order, keys written in the order allowedValues, minValue, maxValue, name,
// allowedValue; whole-number bounds as plain integers, real bounds always with a point (10.0,
// 1.0E7, 2.5E-4); US-ASCII with "?" for anything else.
//
// Reading tells whole numbers from reals; an unknown name is skipped with a line, the first
// other error ends the read, and the filters built before it are kept.
#include "basic/controllers/QorLogFiltering.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrel::basic::controllers {

class QorLogFilterFile
{
public:
    QorLogFilterFile() = delete;

    // Largest filter-set file read (a set holds one small object per signal).
    static constexpr qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;

    struct LoadResult
    {
        QorLogFiltering::FilterMap filters;
        // Console error lines ("Signal X not found, skipping filter", "Failed to load ...").
        QStringList errors;
        // Lines for standard output ("Loading filter for signal: ...").
        QStringList notes;
    };

    static QByteArray write(const QorLogFiltering::FilterMap& filters);
    static LoadResult read(const QByteArray& bytes);
};

} // namespace gantrel::basic::controllers
