#pragma once
// One constant of the enumeration or flag table that a choice signal decodes into, carried
// without its C++ type: the table's name, the constant's position in it and its name. Two
// constants are equal when table and position match.
#include <QString>

#include <cstdint>
#include <string_view>

namespace gantrel::quorra::eventlog {

struct SignalConstant
{
    std::string_view enumeration; // the table, e.g. "BatteryOpMode"
    std::int32_t ordinal = 0;     // position in that table
    std::string_view name;        // the constant's name, also its text

    QString text() const { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }

    friend bool operator==(const SignalConstant &a, const SignalConstant &b)
    {
        return a.ordinal == b.ordinal && a.enumeration == b.enumeration;
    }
};

} // namespace gantrel::quorra::eventlog
