#pragma once
// One field of a comma-separated text as RFC 4180 writes it: unchanged, or in double quotes with
// every inner quote doubled when it holds a comma, a double quote or a line break.
#include <QString>

namespace gantrel::utility {

class CsvField
{
public:
    CsvField() = delete;
    static QString quote(const QString& text);
};

} // namespace gantrel::utility
