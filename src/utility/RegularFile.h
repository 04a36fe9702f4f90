#pragma once
// Reads a file that a user or another program chose, bounded before it costs: the open never
// waits (a FIFO or device at the path would block an ordinary open for ever), only a regular
// file is read (a link to one is), and never more than the caller's size cap.

#include "utility/RegularFileError.h"

#include <QByteArray>
#include <QString>

namespace gantrel::utility {

class RegularFile
{
public:
    RegularFile() = delete;

    // The whole content. Throws RegularFileError ("Cannot open <path>: <reason>", "<path> is not
    // a regular file", "<path> is larger than <maxSize> bytes", "Cannot read <path>: <reason>").
    static QByteArray read(const QString& path, qint64 maxSize);
};

} // namespace gantrel::utility
