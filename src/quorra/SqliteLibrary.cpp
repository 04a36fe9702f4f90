#include "quorra/SqliteLibrary.h"

#include <sqlite3.h>

#include <stdexcept>

namespace gantrel::quorra {

const utility::SharedLibrary& SqliteLibrary::library()
{
    // Never closed, as a linked library would not be; a failed open throws out of the
    // initialisation, so the next call tries again.
    static const utility::SharedLibrary* const opened = new utility::SharedLibrary(
        utility::SharedLibrary::open<std::runtime_error>(FILE_NAME, std::string("SQLite is not available: ")
                                                                        + FILE_NAME + " could not be loaded: "));
    return *opened;
}

} // namespace gantrel::quorra

extern "C" int sqlite3_deserialize(sqlite3* db, const char* zSchema, unsigned char* pData, sqlite3_int64 szDb,
                                   sqlite3_int64 szBuf, unsigned mFlags)
{
    static const auto real = gantrel::quorra::SqliteLibrary::library()
                                 .function<std::runtime_error, decltype(&::sqlite3_deserialize)>("sqlite3_deserialize",
                                                                                                 "SQLite");
    return real(db, zSchema, pData, szDb, szBuf, mFlags);
}
