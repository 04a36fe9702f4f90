#pragma once
// SQLite's own library, opened on the program's first direct call rather than at start-up. Qt's
// SQLite driver loads it when a database opens, and the program calls it directly only on a
// connection of that driver (to read a database image held in memory), so by then it is already
// in the process. The call goes to a forwarder of the same name (SqliteLibrary.cpp). Without the
// library it throws std::runtime_error naming the file and the loader's message.

#include "utility/SharedLibrary.h"

namespace gantrel::quorra {

class SqliteLibrary
{
public:
    static constexpr const char* FILE_NAME = "libsqlite3.so.0";

    // The process-wide library: opened on the first call and kept for the program's life.
    // Thread-safe.
    static const utility::SharedLibrary& library();
};

} // namespace gantrel::quorra
