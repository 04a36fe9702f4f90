#include "utility/ZipLibrary.h"

#include "utility/ZipperError.h"

#include <zip.h>

namespace gantrel::utility {

const SharedLibrary& ZipLibrary::library()
{
    // Never closed, as a linked library would not be. A failed open throws out of the
    // initialisation, so the next call tries again.
    static const SharedLibrary* const opened = new SharedLibrary(open(FILE_NAME));
    return *opened;
}

SharedLibrary ZipLibrary::open(const char* fileName)
{
    return SharedLibrary::open<ZipperError>(fileName, std::string("Zip archives cannot be read: ") + fileName
                                                          + " could not be loaded: ");
}

} // namespace gantrel::utility

using gantrel::utility::ZipLibrary;

// Each forwarder binds its function on its first call and calls it.
#define GANTREL_ZIP_CALL(name) \
    static const auto real = \
        ZipLibrary::library().function<gantrel::utility::ZipperError, decltype(&::name)>(#name, "libzip"); \
    return real

extern "C" {

zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t len, int freep, zip_error_t* error)
{
    GANTREL_ZIP_CALL(zip_source_buffer_create)(data, len, freep, error);
}
void zip_source_free(zip_source_t* source)
{
    GANTREL_ZIP_CALL(zip_source_free)(source);
}
zip_t* zip_open_from_source(zip_source_t* zs, int flags, zip_error_t* ze)
{
    GANTREL_ZIP_CALL(zip_open_from_source)(zs, flags, ze);
}
void zip_discard(zip_t* za)
{
    GANTREL_ZIP_CALL(zip_discard)(za);
}
int zip_set_default_password(zip_t* za, const char* passwd)
{
    GANTREL_ZIP_CALL(zip_set_default_password)(za, passwd);
}
zip_int64_t zip_get_num_entries(zip_t* za, zip_flags_t flags)
{
    GANTREL_ZIP_CALL(zip_get_num_entries)(za, flags);
}
const char* zip_get_name(zip_t* za, zip_uint64_t index, zip_flags_t flags)
{
    GANTREL_ZIP_CALL(zip_get_name)(za, index, flags);
}
void zip_stat_init(zip_stat_t* st)
{
    GANTREL_ZIP_CALL(zip_stat_init)(st);
}
int zip_stat_index(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st)
{
    GANTREL_ZIP_CALL(zip_stat_index)(za, index, flags, st);
}
zip_file_t* zip_fopen_index(zip_t* za, zip_uint64_t index, zip_flags_t flags)
{
    GANTREL_ZIP_CALL(zip_fopen_index)(za, index, flags);
}
zip_int64_t zip_fread(zip_file_t* zf, void* buf, zip_uint64_t nbytes)
{
    GANTREL_ZIP_CALL(zip_fread)(zf, buf, nbytes);
}
int zip_fclose(zip_file_t* zf)
{
    GANTREL_ZIP_CALL(zip_fclose)(zf);
}

zip_error_t* zip_get_error(zip_t* za)
{
    GANTREL_ZIP_CALL(zip_get_error)(za);
}
zip_error_t* zip_file_get_error(zip_file_t* zf)
{
    GANTREL_ZIP_CALL(zip_file_get_error)(zf);
}
void zip_error_init(zip_error_t* error)
{
    GANTREL_ZIP_CALL(zip_error_init)(error);
}
void zip_error_fini(zip_error_t* error)
{
    GANTREL_ZIP_CALL(zip_error_fini)(error);
}
int zip_error_code_zip(const zip_error_t* error)
{
    GANTREL_ZIP_CALL(zip_error_code_zip)(error);
}
const char* zip_error_strerror(zip_error_t* error)
{
    GANTREL_ZIP_CALL(zip_error_strerror)(error);
}
const char* zip_strerror(zip_t* za)
{
    GANTREL_ZIP_CALL(zip_strerror)(za);
}
const char* zip_file_strerror(zip_file_t* zf)
{
    GANTREL_ZIP_CALL(zip_file_strerror)(zf);
}

} // extern "C"
