#include "utility/ZipLibrary.h"
#include "utility/ZipperError.h"

#include <gtest/gtest.h>

#include <string>

using gantrel::utility::ZipLibrary;
using gantrel::utility::ZipperError;

namespace {

// A missing library fails the archive's reading with an error that names the file.
TEST(ZipLibraryTest, AMissingLibraryIsNamed)
{
    try {
        (void)ZipLibrary::open("libzip-absent.so.4");
        FAIL() << "an absent library was opened";
    } catch (const ZipperError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Zip archives cannot be read: libzip-absent.so.4 could not be loaded"), std::string::npos)
            << text;
    }
}

TEST(ZipLibraryTest, TheSystemLibraryOpens)
{
    EXPECT_TRUE(ZipLibrary::open(ZipLibrary::FILE_NAME).isOpen());
}

} // namespace
