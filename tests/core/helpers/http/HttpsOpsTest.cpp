/*
 * Runs HttpsOps::get and HttpsOps::downloadWithProgress against local HTTPS peers and checks the
 * bodies, error texts and progress reports that come back. One set of certificates and one server
 * are made for the whole suite; a test first gives the server the routes it needs, described in
 * JSON, and then makes its calls. Most tests walk a table: failure() turns an exception into text,
 * and the loop compares either the result or a part of that text. The trust sources are static
 * state of HttpsOps, so SetUp puts them back before each test and the suite's tear-down removes
 * them.
 */
#include "core/helpers/http/HttpsError.h"
#include "core/helpers/http/HttpsOps.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/ProgressNotifier.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <variant>

using namespace gantrel::core::helpers::http;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;
using namespace std::chrono_literals;

namespace {

// Keeps the two kinds of report in separate lists. The order within a list can be checked, but not
// whether a progress report came before or after a finished one.
struct Recorder : gantrel::utility::ProgressNotifier
{
    std::vector<double> progress;
    // Empty means that updateFinished was not called at all, which the tests tell apart from a
    // single false.
    std::vector<bool> finished;
    void updateFinished(bool complete) override { finished.push_back(complete); }
    void updateProgress(double fraction) override { progress.push_back(fraction); }
};

// Making keys and starting a peer is done once per suite; googletest builds a new fixture object
// for each test, so what they share has to be static.
class HttpsOpsTest : public ::testing::Test
{
protected:
    // The certificates come first because the server is started with their paths. release() takes
    // the peer out of its smart pointer, so from here on the suite owns it and TearDownTestSuite
    // has to delete it.
    static void SetUpTestSuite()
    {
        pki = new TestPki();
        ASSERT_TRUE(pki->ok()) << pki->diagnostics().toStdString();
        server = NetPeer::https(pki->server().cert, pki->server().key).release();
        ASSERT_TRUE(server->ok()) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The peer goes before the certificates it was started with. If set-up stopped early,
        // server is still null and deleting it does nothing.
        delete server;
        delete pki;
        // Without this the test authority would stay in force for other suites run in the same
        // process.
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
    }
    // TrustsTheSystemAuthoritiesAndTheExtraRootOnly leaves the sources of its last row behind, an
    // oversized extra root with which calls fail. Setting them anew lets the tests run in any
    // order.
    void SetUp() override { trust(HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa()); }

    // Replaces both sources at once; nullopt for extraRoot means that no extra root is configured.
    static void trust(const QString& systemBundle, std::optional<QString> extraRoot)
    {
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{systemBundle, std::move(extraRoot)});
    }

    // The text of the failure, or nullopt when the call succeeded.
    template <typename F>
    static std::optional<std::string> failure(F&& call)
    {
        // The callers' lambdas hand their result out through a captured reference, so after an
        // exception that variable still has its initial value. Something thrown that does not
        // derive from std::exception passes through and fails the test in googletest.
        try {
            call();
            return std::nullopt;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    }

    // Plain pointers, because the suite's hooks and not static destruction decide when the two
    // objects end.
    static inline TestPki* pki = nullptr;
    static inline NetPeer* server = nullptr;
};

// Crosses servers that hold different certificates with different trust sources. A failing row
// must name its own reason, so a call refused on other grounds does not pass for the right one.
TEST_F(HttpsOpsTest, TrustsTheSystemAuthoritiesAndTheExtraRootOnly)
{
    // A peer presents one certificate for its whole life, so each further certificate needs a peer
    // of its own.
    auto selfSigned = NetPeer::https(pki->selfSigned().cert, pki->selfSigned().key);
    auto otherHost = NetPeer::https(pki->otherHost().cert, pki->otherHost().key);
    auto secondRoot = NetPeer::https(pki->secondServer().cert, pki->secondServer().key);
    ASSERT_TRUE(selfSigned->ok() && otherHost->ok() && secondRoot->ok());
    // All four peers answer the same route with the same body, which leaves the certificate and
    // the trust sources as the only differences between rows.
    for (NetPeer* peer : {server, selfSigned.get(), otherHost.get(), secondRoot.get()})
        ASSERT_TRUE(peer->setRoutes({{"/hello", QJsonObject{{"body", "hello"}}}}));
    // A system store one byte over its cap, sparse: refused before it is read.
    QTemporaryDir stores;
    ASSERT_TRUE(stores.isValid());
    const QString oversized = stores.filePath(QStringLiteral("ca-certificates.crt"));
    {
        // The inner block closes the file before a call opens it by name.
        QFile f(oversized);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize() sets the length without any content being written: 4194304 + 1 = 4194305 bytes,
        // the smallest size that is over the cap.
        ASSERT_TRUE(f.resize(HttpsOps::MAX_SYSTEM_BUNDLE_SIZE + 1));
    }
    // An extra root one byte over its 1 MiB cap, sparse too.
    const QString oversizedRoot = stores.filePath(QStringLiteral("extra-root.pem"));
    {
        QFile f(oversizedRoot);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1048576 + 1 = 1048577 bytes, again the smallest size that has to be refused.
        ASSERT_TRUE(f.resize((1 << 20) + 1));
    }

    struct Case
    {
        const char* name;
        NetPeer* peer;
        QString systemBundle;
        // nullopt and a bad path are different cases: without an extra root the call goes on with
        // the system store alone, while a path to a file that holds no certificate fails the call.
        std::optional<QString> extraRoot;
        const char* failureNames; // nullptr: the call succeeds
    };
    // The first two rows differ only in the extra root, which shows that the server's chain is
    // accepted because of it and not because of the system store. The row without a system store
    // has a valid extra root and still fails, so the extra root adds to the system store and
    // cannot stand in for it.
    const Case cases[] = {
        {"chain to the extra root", server, HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa(), nullptr},
        {"extra root missing", server, HttpsOps::DEFAULT_SYSTEM_BUNDLE, std::nullopt, "local issuer certificate"},
        {"self-signed server", selfSigned.get(), HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa(), "self-signed"},
        {"certificate of another host", otherHost.get(), HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa(), "host name"},
        // Two authorities with one serial number: both stay trusted.
        {"first of two roots with one serial", server, pki->bothRoots(), std::nullopt, nullptr},
        {"second of two roots with one serial", secondRoot.get(), pki->bothRoots(), std::nullopt, nullptr},
        {"no system store", server, pki->path("absent.pem"), pki->rootCa(), "Default trust manager not found"},
        {"system store over its cap", server, oversized, pki->rootCa(), "is larger than 4194304 bytes"},
        {"unreadable extra root", server, HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->path("server.csr"),
         "no X.509 certificate"},
        {"extra root over its cap", server, HttpsOps::DEFAULT_SYSTEM_BUNDLE, oversizedRoot,
         "is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        // The sources change between calls to the same server. The second row would succeed if its
        // call still used the extra root of the first.
        trust(c.systemBundle, c.extraRoot);
        QString body;
        const auto error = failure([&] { body = HttpsOps::get(c.peer->url("/hello"), 10s); });
        if (!c.failureNames) {
            EXPECT_FALSE(error) << c.name << ": " << error.value_or("");
            EXPECT_EQ(body, "hello") << c.name;
        } else {
            // An ASSERT, since the next line dereferences error. It ends the whole test, so the
            // rows after a missing failure are not run.
            ASSERT_TRUE(error) << c.name;
            EXPECT_NE(error->find(c.failureNames), std::string::npos) << c.name << ": " << *error;
        }
    }
}

// Checks how get() treats the status, the time limit and the character set of an answer.
TEST_F(HttpsOpsTest, GetFailsOnEveryStatusButOkAndFollowsNoRedirect)
{
    // The target of /moved answers with a body, so following the redirect would make the call
    // succeed and its row fail. The array of /latin1 gives the body byte by byte: 0xE9 is é in
    // ISO-8859-1 but no complete character in UTF-8, so the expected text only comes out if the
    // charset of the header is applied. The type of /utf8 names no charset, and the same text is
    // expected.
    ASSERT_TRUE(server->setRoutes({
        {"/moved", QJsonObject{{"status", 301}, {"headers", QJsonObject{{"Location", "/target"}}}}},
        {"/target", QJsonObject{{"body", "target"}}},
        {"/missing", QJsonObject{{"status", 404}, {"body", "nothing here"}}},
        {"/broken", QJsonObject{{"status", 500}}},
        {"/stall", QJsonObject{{"stall", 5}, {"body", "late"}}},
        {"/latin1", QJsonObject{{"body", QJsonArray{0x63, 0x61, 0x66, 0xE9}},
                                {"headers", QJsonObject{{"Content-Type", "text/plain; charset=ISO-8859-1"}}}}},
        {"/utf8", QJsonObject{{"body", "caf\u00e9"}, {"headers", QJsonObject{{"Content-Type", "application/json"}}}}},
    }));
    struct Case
    {
        const char* path;
        // The alternative held decides the check: a const char* is a part of the error text, a
        // QString the whole body. A bare literal becomes the const char*, so an expected body has
        // to be written as a QString; otherwise the row would wait for a failure.
        std::variant<const char*, QString> outcome;
    };
    const Case cases[] = {
        {"/moved", "Failed to get resource. Status code: 301"},
        {"/missing", "Failed to get resource. Status code: 404"},
        {"/broken", "Failed to get resource. Status code: 500"},
        {"/stall", "Timeout"},
        {"/latin1", QStringLiteral("caf\u00e9")},
        {"/utf8", QStringLiteral("caf\u00e9")},
    };
    for (const Case& c : cases) {
        QString body;
        // One second is well below the five that /stall waits, so that row ends by the time limit
        // and not with the late body.
        const auto error = failure([&] { body = HttpsOps::get(server->url(c.path), 1s); });
        // get_if returns null when the row holds a const char*, which leads to the failure branch.
        if (const auto* expected = std::get_if<QString>(&c.outcome)) {
            EXPECT_FALSE(error) << c.path << ": " << error.value_or("");
            EXPECT_EQ(body, *expected) << c.path;
        } else {
            ASSERT_TRUE(error) << c.path;
            EXPECT_NE(error->find(std::get<const char*>(c.outcome)), std::string::npos) << c.path << ": " << *error;
        }
    }
}

// A download asks with HEAD for the length first and then fetches with GET. The rows set the two
// answers against each other to show which length the progress is measured by and when a short
// transfer counts as failed.
TEST_F(HttpsOpsTest, DownloadReportsProgressAgainstTheAnnouncedLengthAndFailsOnAMismatch)
{
    const QString thousand(1000, QLatin1Char('x'));
    const QString nineHundred(900, QLatin1Char('x'));
    ASSERT_TRUE(server->setRoutes({
        {"/exact", QJsonObject{{"body", thousand}}},
        // The HEAD announces 1000 bytes, the GET delivers (and announces) 900.
        {"/short", QJsonObject{{"body", nineHundred}, {"head", QJsonObject{{"length", 1000}}}}},
        // The GET announces 1000 bytes and closes after 900.
        {"/truncated", QJsonObject{{"body", thousand}, {"send", 900}}},
        {"/unannounced", QJsonObject{{"body", nineHundred}, {"length", QJsonValue::Null}}},
        {"/head404",
         QJsonObject{{"body", nineHundred}, {"head", QJsonObject{{"status", 404}, {"length", QJsonValue::Null}}}}},
        {"/head405", QJsonObject{{"body", nineHundred}, {"head", QJsonObject{{"status", 405}, {"length", 7}}}}},
        {"/missing", QJsonObject{{"status", 404}, {"body", "nothing"}}},
    }));
    struct Case
    {
        const char* path;
        const char* failureNames; // nullptr: the bytes come back
        // Compared only when the call succeeds; the 0 in the failing rows is not looked at.
        qsizetype bytes;
        // The exact list of updateFinished calls, so a second report fails the row as much as a
        // missing one.
        std::vector<bool> finished;
        std::optional<double> lastProgress; // nullopt: the notifier hears no progress
    };
    // In /short 900 of 1000 bytes arrive, so the last fraction is 900 / 1000 = 0.9 and the end is
    // reported as false. In /head405 the length 7 belongs to a refused HEAD and must be ignored:
    // the 900 bytes announced by the GET count, which gives 900 / 900 = 1.0. With no length from
    // either answer, as in /unannounced, there is nothing to divide by, and the notifier hears
    // neither progress nor an end although the bytes come back.
    const Case cases[] = {
        {"/exact", nullptr, 1000, {true}, 1.0},
        {"/short", "received 900 of 1000", 0, {false}, 0.9},
        {"/truncated", "transfer closed", 0, {false}, 0.9},
        {"/unannounced", nullptr, 900, {}, std::nullopt},
        {"/head404", nullptr, 900, {true}, 1.0},
        {"/head405", nullptr, 900, {true}, 1.0},
        {"/missing", "Failed to download file. Status code: 404", 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new recorder for each row, as its lists only grow.
        Recorder notifier;
        QByteArray data;
        const auto error = failure([&] { data = HttpsOps::downloadWithProgress(server->url(c.path), &notifier, 10s); });
        if (!c.failureNames) {
            EXPECT_FALSE(error) << c.path << ": " << error.value_or("");
            EXPECT_EQ(data.size(), c.bytes) << c.path;
        } else {
            ASSERT_TRUE(error) << c.path;
            EXPECT_NE(error->find(c.failureNames), std::string::npos) << c.path << ": " << *error;
        }
        // Checked for both outcomes: a transfer that breaks off after it has reported progress
        // still has to report its end, with false.
        EXPECT_EQ(notifier.finished, c.finished) << c.path;
        if (c.lastProgress) {
            // back() on an empty vector is undefined, so the test stops here if nothing was
            // reported.
            ASSERT_FALSE(notifier.progress.empty()) << c.path;
            EXPECT_DOUBLE_EQ(notifier.progress.back(), *c.lastProgress) << c.path;
            // is_sorted accepts equal neighbours, which is needed because 1.0 is reported more
            // than once at the end.
            EXPECT_TRUE(std::is_sorted(notifier.progress.begin(), notifier.progress.end())) << c.path;
        } else {
            EXPECT_TRUE(notifier.progress.empty()) << c.path;
        }
    }
}

// Covers the ways an answer can grow too large: by its announced length, by the bytes that really
// arrive, and by its headers.
TEST_F(HttpsOpsTest, AnswersAboveTheirCapAreRefusedOrCutOff)
{
    constexpr qint64 answerCap = HttpsOps::MAX_ANSWER_SIZE;
    // 4000 headers with values of 100 characters make more than 400000 bytes of head. The numbered
    // names keep them apart, because insert() replaces the value of a key that is already there.
    QJsonObject manyHeaders;
    for (int i = 0; i < 4000; ++i)
        manyHeaders.insert(QStringLiteral("X-Filler-%1").arg(i), QString(100, QLatin1Char('h')));
    // Chunked answers and those that end with the connection announce no length, so the cap can
    // only be applied by counting what arrives. The pair at answerCap and answerCap + 1 fixes the
    // limit as inclusive.
    ASSERT_TRUE(server->setRoutes({
        // Announces a terabyte, sends one byte and keeps the connection open: only a refusal on
        // the announcement ends this call before its time-out.
        {"/announced", QJsonObject{{"body", "x"}, {"length", 1LL << 40}, {"send", 1}, {"hold", 30}}},
        {"/chunkedOver", QJsonObject{{"body", "c"}, {"body_repeat", answerCap + 1}, {"chunked", true}}},
        {"/chunkedAtCap", QJsonObject{{"body", "c"}, {"body_repeat", answerCap}, {"chunked", true}}},
        {"/untilCloseOver", QJsonObject{{"body", "u"}, {"body_repeat", answerCap + 1}, {"length", QJsonValue::Null}}},
        {"/headers", QJsonObject{{"body", "x"}, {"headers", manyHeaders}}},
    }));
    struct Case
    {
        const char* path;
        const char* failureNames; // nullptr: the whole body comes back
        // Counts the characters of the decoded text; they equal the bytes sent because the body is
        // plain ASCII.
        qsizetype bytes;
    };
    // 1LL << 40 is the 1099511627776 of the first message, and 4194304 is answerCap.
    const Case cases[] = {
        {"/announced", "announces 1099511627776 bytes, more than the 4194304 allowed", 0},
        {"/chunkedOver", "larger than the 4194304 bytes allowed", 0},
        {"/chunkedAtCap", nullptr, answerCap},
        {"/untilCloseOver", "larger than the 4194304 bytes allowed", 0},
        {"/headers", "head is larger than", 0},
    };
    for (const Case& c : cases) {
        QString body;
        // Ten seconds is less than the 30 for which /announced is held open, so a call that waited
        // for the body would end with another error than the one expected.
        const auto error = failure([&] { body = HttpsOps::get(server->url(c.path), 10s); });
        if (!c.failureNames) {
            EXPECT_FALSE(error) << c.path << ": " << error.value_or("");
            EXPECT_EQ(body.size(), c.bytes) << c.path;
        } else {
            ASSERT_TRUE(error) << c.path;
            EXPECT_NE(error->find(c.failureNames), std::string::npos) << c.path << ": " << *error;
        }
    }
}

// Applies a cap given by the caller to the HEAD's length, to the GET's length and to the bytes
// received.
TEST_F(HttpsOpsTest, DownloadsAreBoundByTheirCallersCap)
{
    // The /bytes/N paths used below need no route here: the peer answers them with N bytes.
    ASSERT_TRUE(server->setRoutes({
        {"/chunked", QJsonObject{{"body", "c"}, {"body_repeat", 1001}, {"chunked", true}}},
        // The HEAD says nothing; the GET announces more than the cap, sends a piece and waits.
        {"/getAnnounces", QJsonObject{{"body", QString(1001, QLatin1Char('g'))},
                                      {"send", 10},
                                      {"hold", 30},
                                      {"head", QJsonObject{{"status", 405}, {"length", QJsonValue::Null}}}}},
    }));
    struct Case
    {
        QString path;
        // The largest size still accepted: 1000 bytes pass a cap of 1000 and 1001 do not. The two
        // /chunked rows show the same edge for a body without an announced length.
        qint64 cap;
        const char* failureNames; // nullptr: the whole file comes back
        qsizetype bytes;
    };
    const Case cases[] = {
        {"/bytes/1000", 1000, nullptr, 1000},
        // The HEAD's length is enough to refuse: the GET is never sent.
        {"/bytes/1001", 1000, "1001 bytes announced, more than the 1000 allowed", 0},
        {"/getAnnounces", 1000, "announces 1001 bytes, more than the 1000 allowed", 0},
        {"/chunked", 1000, "larger than the 1000 bytes allowed", 0},
        {"/chunked", 1001, nullptr, 1001},
        // A download's own default is far above the cap of text answers.
        {QStringLiteral("/bytes/%1").arg(HttpsOps::MAX_ANSWER_SIZE + 1), HttpsOps::MAX_DOWNLOAD_SIZE, nullptr,
         HttpsOps::MAX_ANSWER_SIZE + 1},
    };
    for (const Case& c : cases) {
        // The cap is part of the name because /chunked occurs twice.
        const std::string name = c.path.toStdString() + " within " + std::to_string(c.cap);
        Recorder notifier;
        QByteArray data;
        const auto error =
            failure([&] { data = HttpsOps::downloadWithProgress(server->url(c.path), &notifier, 10s, c.cap); });
        if (!c.failureNames) {
            EXPECT_FALSE(error) << name << ": " << error.value_or("");
            EXPECT_EQ(data.size(), c.bytes) << name;
        } else {
            ASSERT_TRUE(error) << name;
            EXPECT_NE(error->find(c.failureNames), std::string::npos) << name << ": " << *error;
            // Only a report of success is ruled out. A refusal may come before anything was
            // reported or after the transfer began, so both an empty list and a false are
            // accepted.
            EXPECT_NE(notifier.finished, std::vector<bool>{true}) << name;
        }
    }
    // Without a cap of its own a download takes the largest firmware size.
    QByteArray data;
    // The cap argument is left out, so the default applies; 4194305 bytes would fail if that were
    // the cap of text answers. The null notifier shows that a download also works without reports.
    const auto error = failure([&] {
        data = HttpsOps::downloadWithProgress(
            server->url(QStringLiteral("/bytes/%1").arg(HttpsOps::MAX_ANSWER_SIZE + 1)), nullptr, 10s);
    });
    EXPECT_FALSE(error) << error.value_or("");
    EXPECT_EQ(data.size(), HttpsOps::MAX_ANSWER_SIZE + 1);
}

// Pins the order of progress reports for a transfer that arrives in several pieces.
TEST_F(HttpsOpsTest, DownloadEndsWithTheExactLengthTwiceAtOneThenFinished)
{
    ASSERT_TRUE(server->setRoutes({{"/file", QJsonObject{{"body", QString(20000, QLatin1Char('y'))}}}}));
    Recorder notifier;
    const QByteArray data = HttpsOps::downloadWithProgress(server->url("/file"), &notifier, 10s);
    ASSERT_EQ(data.size(), 20000);
    // Pieces of at most 8192 bytes: at least three progress steps before the two closing 1.0s.
    ASSERT_GE(notifier.progress.size(), 5u);
    // 8192 / 20000 = 0.4096; a first report above that would mean that a larger piece had been
    // taken in one step.
    EXPECT_LE(notifier.progress.front(), 8192.0 / 20000.0);
    EXPECT_DOUBLE_EQ(notifier.progress[notifier.progress.size() - 2], 1.0);
    EXPECT_DOUBLE_EQ(notifier.progress.back(), 1.0);
    EXPECT_EQ(notifier.finished, std::vector<bool>{true});
}

} // namespace
