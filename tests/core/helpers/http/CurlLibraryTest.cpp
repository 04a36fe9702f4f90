#include "core/helpers/http/CurlLibrary.h"
#include "core/helpers/http/HttpsError.h"

#include <gtest/gtest.h>

#include <string>

using gantrel::core::helpers::http::CurlLibrary;
using gantrel::core::helpers::http::HttpsError;

namespace {

struct Failure
{
    const char* fileName;
    const char* message; // a part of the error's text
};

class CurlLibraryFailureTest : public ::testing::TestWithParam<Failure>
{
};

// A library that cannot be opened, and one that opens but is no libcurl, fail the HTTPS call
// with an error saying so rather than ending the program.
TEST_P(CurlLibraryFailureTest, FailsWithAClearError)
{
    const Failure& failure = GetParam();
    try {
        CurlLibrary library(failure.fileName);
        FAIL() << failure.fileName << " was taken for libcurl";
    } catch (const HttpsError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("HTTPS is not available"), std::string::npos) << text;
        EXPECT_NE(text.find(failure.fileName), std::string::npos) << text;
        EXPECT_NE(text.find(failure.message), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CurlLibraryFailureTest,
                         ::testing::Values(Failure{"libcurl-absent.so.4", "could not be loaded"},
                                           Failure{"libz.so.1", "lacks curl_global_init"}));

TEST(CurlLibraryTest, TheSystemLibraryBindsEveryCall)
{
    const CurlLibrary& library = CurlLibrary::instance();
    EXPECT_EQ(&library, &CurlLibrary::instance());
    CURL* handle = library.easyInit();
    ASSERT_NE(handle, nullptr);
    library.easyCleanup(handle);
    EXPECT_STREQ(library.easyStrerror(CURLE_OK), "No error");
}

} // namespace
