#include "utility/CryptoLibrary.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>

using gantrel::utility::CryptoLibrary;

namespace {

// The program starts without libcrypto: the first call opens it, and ending a thread's OpenSSL
// state before any call opens nothing.
TEST(CryptoLibraryTest, OpensOnTheFirstCallOnly)
{
    // Other tests of this process may have opened it; ctest runs each test in a process of its own.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "run this test on its own (--gtest_filter)";
    EXPECT_FALSE(CryptoLibrary::isLoaded());
    OPENSSL_thread_stop();
    EXPECT_FALSE(CryptoLibrary::isLoaded());

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest("abc", 3, digest.data(), &length, EVP_sha1(), nullptr), 1);
    EXPECT_TRUE(CryptoLibrary::isLoaded());
    const std::array<unsigned char, 20> expected{0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                                 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    ASSERT_EQ(length, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digest.begin()));
    OPENSSL_thread_stop();
    EXPECT_EQ(&CryptoLibrary::library(), &CryptoLibrary::library());
}

// A missing library fails the call with an error that names the file.
TEST(CryptoLibraryTest, AMissingLibraryIsNamed)
{
    try {
        (void)CryptoLibrary::open("libcrypto-absent.so.3");
        FAIL() << "an absent library was opened";
    } catch (const CryptoLibrary::Unavailable& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("OpenSSL is not available: libcrypto-absent.so.3 could not be loaded"), std::string::npos)
            << text;
    }
}

// Key buffers are wiped without libcrypto: their destructors wipe them while the error of a
// missing library unwinds, and must not need the library again.
TEST(CryptoLibraryTest, WipingOpensNothing)
{
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "run this test on its own (--gtest_filter)";
    std::array<unsigned char, 32> key{};
    key.fill(0xA5);
    OPENSSL_cleanse(key.data(), key.size());
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](unsigned char b) { return b == 0; }));
    EXPECT_FALSE(CryptoLibrary::isLoaded());
}

} // namespace
