#pragma once
// The ".sfilter" filter-set file of the event-log pages: one compact JSON array, one object per
// filter in the set's order, keys written in the order allowedValues, minValue, maxValue, name,
// allowedValue; whole-number bounds as plain integers, real bounds always with a point (10.0,
// 1.0E7, 2.5E-4); US-ASCII with "?" for anything else.
//
// Reading tells whole numbers from reals. A page says, per element, which filter its name
// makes; an unknown name is skipped with a line, the first other error ends the read, and the
// filters built before it are kept.
#include "basic/controllers/LogFilters.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace gantrel::basic::controllers {

class LogFilterFile
{
public:
    using FilterPtr = LogFilters::FilterPtr;
    using FilterMap = LogFilters::FilterMap;
    using Value = LogFilters::Value;

    // Largest filter-set file read (a set holds one small object per signal).
    static constexpr qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;

    // Ends a read; an empty message stands for an error that carries none ("null").
    struct Failure
    {
        QString message;
    };

    // One object of the file. Every accessor throws Failure when the key is missing or holds a
    // value of another kind.
    class Element
    {
    public:
        explicit Element(QCborMap object) : m_object(std::move(object)) {}
        QStringList strings(const char* key) const;
        // An integer literal; 1.0 and 1.5 fail.
        std::int64_t wholeNumber(const char* key) const;
        // A literal with a fraction or an exponent; 10 fails.
        double realNumber(const char* key) const;
        bool boolean(const char* key) const;

    private:
        QCborValue member(const char* key) const;
        QCborMap m_object;
    };

    // The filter an element with that name makes, or nullptr for a name the page does not know.
    // May add lines for standard output to `notes`; throws Failure to end the read.
    using Builder = std::function<FilterPtr(const QString& name, const Element& element, QStringList& notes)>;
    // The name written for an enumeration constant among allowed values.
    using ConstantName = std::function<QString(const Value::EnumConstant& constant)>;

    struct LoadResult
    {
        FilterMap filters;
        // Console error lines ("Signal X not found, skipping filter", "Failed to load ...").
        QStringList errors;
        // Lines for standard output.
        QStringList notes;
    };

    LogFilterFile() = delete;

    static QByteArray write(const FilterMap& filters, const ConstantName& constantName);
    static LoadResult read(const QByteArray& bytes, const Builder& build);
    // The first line of a failed read, as the console shows it.
    static QString failureLine(const QString& message);
};

} // namespace gantrel::basic::controllers
