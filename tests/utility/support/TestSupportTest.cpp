// The shared test support itself: failure messages print Qt values as what they hold, and
// eventually() sees what another thread or the event loop makes true.
#include "support/utility/Eventually.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(TestSupportPrintingTest, QtValuesPrintAsWhatTheyHold)
{
    struct Case
    {
        std::string printed;
        std::string expected;
    };
    // The expected UTF-8 literal is split before the "e" because a hex escape takes every hex
    // digit that follows: "\x9Fe" would be read as one oversized escape, not as the last byte of ß
    // and then a letter.
    const Case cases[] = {
        {testing::PrintToString(QStringLiteral("Gr\u00fc\u00dfe \"A\"\n")), "\"Gr\xC3\xBC\xC3\x9F"
                                                                            "e \\\"A\\\"\\n\""},
        {testing::PrintToString(QString()), "\"\""},
        {testing::PrintToString(QChar(u'x')), "'x' (U+0078)"},
        {testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("b")}), "{ \"a\", \"b\" }"},
        {testing::PrintToString(QByteArray("ab\x05", 3)), "\"ab\\x05\" (3 bytes)"},
        {testing::PrintToString(QVariant(42)), "QVariant(int, 42)"},
        {testing::PrintToString(std::optional<QString>(QStringLiteral("x"))), "(\"x\")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

TEST(TestSupportEventuallyTest, SeesAnotherThreadsEffect)
{
    // Atomic because the worker writes it while this thread reads it. Declared before the worker,
    // so the jthread joins in its destructor while the flag still exists.
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        // The delay makes it likely that the first check still sees false, so the wait itself is
        // exercised.
        std::this_thread::sleep_for(20ms);
        done = true;
    });
    EXPECT_TRUE(gantrel::test::eventually([&] { return done.load(); }));
}

TEST(TestSupportEventuallyTest, KeepsTheApplicationThreadsEventsFlowing)
{
    bool fired = false;
    // The callback needs this thread's event loop, and nothing else in the test runs one, so a
    // wait that merely slept would never see the flag set. A plain bool is enough, as no second
    // thread is involved.
    QTimer::singleShot(10ms, [&] { fired = true; });
    EXPECT_TRUE(gantrel::test::eventually([&] { return fired; }));
}

TEST(TestSupportEventuallyTest, GivesUpAtTheLimit)
{
    // The condition can never hold, so only the explicit 30ms limit ends the wait.
    EXPECT_FALSE(gantrel::test::eventually([] { return false; }, 30ms));
}

} // namespace
