#pragma once
// The Quorra event-log page's ".sfilter" files (format: LogFilterFile): its eight fixed names
// and every logged signal, enumeration constants by their exact names; each filter read notes
// "Loading filter for signal: <name> of type <kind>" for standard output.
#include "basic/controllers/LogFilterFile.h"
#include "basic/controllers/quorra/QorLogFiltering.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrel::basic::controllers {

class QorLogFilterFile
{
public:
    QorLogFilterFile() = delete;

    static constexpr qint64 MAX_FILE_SIZE = LogFilterFile::MAX_FILE_SIZE;
    using LoadResult = LogFilterFile::LoadResult;

    static QByteArray write(const QorLogFiltering::FilterMap& filters);
    static LoadResult read(const QByteArray& bytes);
};

} // namespace gantrel::basic::controllers
