#pragma once
// The event of a Quorra event-log record, named by its code text: the 32-bit event code as
// upper-case hexadecimal, right-aligned in six characters and padded with blanks ("%6X").
#include <QString>

namespace gantrel::quorra {

class Event
{
public:
    explicit Event(QString code);

    const QString &getCode() const { return m_code; }

private:
    QString m_code;
};

} // namespace gantrel::quorra
