// Authenticated frames against the independent Python reference: blocks built by the tool
// decode to their payload, blocks built by the reference are accepted, wrong keys and short
// frames are refused, and the second frame appears once the challenge has expired.
#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "support/quorra/QuorraReference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace gantrel::quorra;
using gantrel::connectivity::CANMessage;
using gantrel::test::quorra::QuorraReference;
using CANID = QorCANMessage::CANID;

namespace {

QByteArray bytes(std::span<const std::uint8_t> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), static_cast<qsizetype>(s.size()));
}

QJsonArray words(const QuorraReference::Key &k)
{
    QJsonArray a;
    for (int w = 0; w < 4; ++w) {
        const std::uint32_t v = k[4 * w] | (k[4 * w + 1] << 8) | (k[4 * w + 2] << 16)
                                | (std::uint32_t(k[4 * w + 3]) << 24);
        a.append(QString::number(v));
    }
    return a;
}

class AuthenticatedFrameTest : public ::testing::Test
{
protected:
    static constexpr std::int64_t T = 1'700'000'000'000;

    static void SetUpTestSuite()
    {
        QStandardPaths::setTestModeEnabled(true);
        s_ref = new QuorraReference(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/quorra/quorra_reference.py"));
        QJsonObject secure;
        QJsonObject image;
        // Level 6 is left out: its frames have no key.
        for (int level = 1; level <= 8; ++level) {
            s_keys[level] = QuorraReference::randomKey();
            if (level != 6)
                secure.insert(QString::number(level), words(s_keys[level]));
            image.insert(QString::number(level), words(QuorraReference::randomKey()));
        }
        const QJsonObject contents{{"date", "1700000000000"}, {"version", "3.0"}, {"secureCAN", secure}, {"image", image}};
        const QString password = QuorraReference::randomText(20);
        const QString salt = QuorraReference::randomText(67);
        const QString keySet = s_ref->keySet(password, salt, QJsonDocument(contents).toJson());
        s_store = std::make_shared<QuorraKeys>(keySet, password.toUtf8(), salt.toLatin1());
    }
    static void TearDownTestSuite()
    {
        delete s_ref;
        s_store.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_store->isLoaded());
        QuorraKeys::resetForTesting();
        QuorraKeys::install(s_store);
        Challenge::global().resetForTesting([this] { return m_now; });
    }
    void TearDown() override
    {
        Challenge::global().resetForTesting();
        QuorraKeys::resetForTesting();
    }

    // The motor's challenge frame, built by the reference, received at time t.
    void acceptChallenge(std::uint32_t value, std::int64_t t)
    {
        const QByteArray f = s_ref->challengeFrame(s_keys[1], value);
        const QorCANMessage m(CANMessage(0x501, f, t));
        ASSERT_TRUE(m.valid());
        ASSERT_EQ(m.canId(), CANID::MotorChallenge);
    }

    static inline QuorraReference *s_ref = nullptr;
    static inline std::array<QuorraReference::Key, 9> s_keys{};
    static inline std::shared_ptr<QuorraKeys> s_store;
    std::int64_t m_now = T;
};

TEST_F(AuthenticatedFrameTest, ToolFrameDecodesToItsPayloadInTheReference)
{
    acceptChallenge(0x12345678, T);
    m_now = T + 1000;
    const QorCANMessage request(CANID::MotorParCmdReq_auth, {0x23, 0x81, 0x34, 0x12});
    const auto frames = request.getCANMessagesToSend();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getId(), 0x441);
    ASSERT_EQ(frames[0].getLength(), 8u);
    EXPECT_EQ(s_ref->open(s_keys[3], 0x12345678, bytes(frames[0].getData())), QByteArray::fromHex("23813412"));
    EXPECT_FALSE(s_ref->open(s_keys[2], 0x12345678, bytes(frames[0].getData())).has_value());
}

TEST_F(AuthenticatedFrameTest, ShortAndLongPayloads)
{
    acceptChallenge(0xA5A5A5A5, T);
    const QorCANMessage two(CANID::TSParCmdReq_auth, {0x05, 0x00});
    EXPECT_EQ(s_ref->open(s_keys[2], 0xA5A5A5A5, bytes(two.encrypt(0xA5A5A5A5))), QByteArray::fromHex("05000000"));
    const QorCANMessage six(CANID::TSParCmdReq_auth, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(s_ref->open(s_keys[2], 0xA5A5A5A5, bytes(six.encrypt(0xA5A5A5A5))), QByteArray::fromHex("01020304"));
}

TEST_F(AuthenticatedFrameTest, ReferenceFrameIsAccepted)
{
    acceptChallenge(0x0BADF00D, T);
    m_now = T + 500;
    const QByteArray block = s_ref->block(s_keys[3], 0x0BADF00D, QByteArray::fromHex("23010000"));
    const QorCANMessage answer(CANMessage(0x431, block, m_now));
    EXPECT_TRUE(answer.valid());
    EXPECT_EQ(answer.securityLevel(), 3);
    ASSERT_EQ(answer.payload().size(), 8u);
    EXPECT_EQ(answer.payloadBytes().left(4), QByteArray::fromHex("23010000"));
}

TEST_F(AuthenticatedFrameTest, WrongKeyOrChallengeIsRefused)
{
    acceptChallenge(0x11111111, T);
    const QByteArray wrongKey = s_ref->block(s_keys[4], 0x11111111, QByteArray::fromHex("23010000"));
    EXPECT_FALSE(QorCANMessage(CANMessage(0x431, wrongKey, T)).valid());
    const QByteArray wrongChallenge = s_ref->block(s_keys[3], 0x22222222, QByteArray::fromHex("23010000"));
    EXPECT_FALSE(QorCANMessage(CANMessage(0x431, wrongChallenge, T)).valid());
}

TEST_F(AuthenticatedFrameTest, ShortFramesAreInvalidWithoutThrowing)
{
    acceptChallenge(0x11111111, T);
    const QByteArray block = s_ref->block(s_keys[3], 0x11111111, QByteArray::fromHex("23010000"));
    EXPECT_FALSE(QorCANMessage(CANMessage(0x431, block.left(4), T)).valid());
    EXPECT_FALSE(QorCANMessage(CANMessage(0x431, QByteArray(), T)).valid());
    EXPECT_FALSE(QorCANMessage(CANMessage(0x501, QByteArray(), T)).valid());
    EXPECT_FALSE(QorCANMessage(CANMessage(0x501, block + block, T)).valid());
    // The challenge state is unchanged by all of them.
    EXPECT_EQ(Challenge::global().get().current, 0x11111111u);
}

TEST_F(AuthenticatedFrameTest, ChallengeFrameWithBadCrcChangesNothing)
{
    acceptChallenge(0x11111111, T);
    // Bytes 4-7 do not hold the CRC of bytes 0-3.
    const QByteArray bad = s_ref->block(s_keys[1], 0x99999999, QByteArray::fromHex("22222222"));
    EXPECT_FALSE(QorCANMessage(CANMessage(0x501, bad, T + 10)).valid());
    EXPECT_EQ(Challenge::global().get(), (Challenge::Values{0x11111111, 0, 0x11111111}));
}

TEST_F(AuthenticatedFrameTest, ExpiredChallengeGivesASecondFrame)
{
    const QorCANMessage request(CANID::DispParCmdReq_auth, {0x10, 0x00, 0x00, 0x00});
    // Before any challenge: one frame built with 0.
    auto frames = request.getCANMessagesToSend();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(s_ref->open(s_keys[5], 0, bytes(frames[0].getData())).has_value());

    acceptChallenge(0xC0FFEE00, T);
    m_now = T + 1050;
    EXPECT_EQ(request.getCANMessagesToSend().size(), 1u);
    m_now = T + 1100;
    frames = request.getCANMessagesToSend();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].getId(), frames[1].getId());
    EXPECT_TRUE(s_ref->open(s_keys[5], 0, bytes(frames[0].getData())).has_value());
    EXPECT_TRUE(s_ref->open(s_keys[5], 0xC0FFEE00, bytes(frames[1].getData())).has_value());
    EXPECT_EQ(Challenge::global().get().previous, 0u); // second read in the window at 1100
    m_now = T + 2100;
    EXPECT_EQ(request.getCANMessagesToSend().size(), 2u);
}

TEST_F(AuthenticatedFrameTest, AnswersToOlderAndZeroChallengesAreAccepted)
{
    const QByteArray data = QByteArray::fromHex("10000500");
    acceptChallenge(0x01, T);
    acceptChallenge(0x02, T + 1000);
    m_now = T + 1000 + 1050;
    // The challenge before the latest one is valid while the latest is at most 1050 ms old.
    EXPECT_TRUE(QorCANMessage(CANMessage(0x435, s_ref->block(s_keys[5], 0x01, data), m_now)).valid());
    m_now = T + 1000 + 5000;
    EXPECT_FALSE(QorCANMessage(CANMessage(0x435, s_ref->block(s_keys[5], 0x01, data), m_now)).valid());
    // The latest challenge stays valid however old, and 0 once the current one has expired.
    EXPECT_TRUE(QorCANMessage(CANMessage(0x435, s_ref->block(s_keys[5], 0x02, data), m_now)).valid());
    EXPECT_TRUE(QorCANMessage(CANMessage(0x435, s_ref->block(s_keys[5], 0x00, data), m_now)).valid());
}

TEST_F(AuthenticatedFrameTest, LevelWithoutKeyFailsClosed)
{
    acceptChallenge(0x33, T);
    const QorCANMessage bl(CANID::BL_MotorCmdReq_auth, {1, 2, 3, 4});
    EXPECT_THROW(bl.getCANMessagesToSend(), KeysUnavailableError);
    // A frame built under the all-zero key is not accepted either.
    QuorraReference::Key zero{};
    EXPECT_FALSE(QorCANMessage(CANMessage(0x231, s_ref->block(zero, 0x33, QByteArray::fromHex("01020304")), T)).valid());
}

TEST_F(AuthenticatedFrameTest, NoKeyStoreFailsClosed)
{
    acceptChallenge(0x44, T);
    const QByteArray block = s_ref->block(s_keys[3], 0x44, QByteArray::fromHex("23010000"));
    QuorraKeys::resetForTesting();
    const QorCANMessage request(CANID::MotorParCmdReq_auth, {1, 2, 3, 4});
    try {
        request.getCANMessagesToSend();
        FAIL() << "expected KeysUnavailableError";
    } catch (const KeysUnavailableError &e) {
        EXPECT_STREQ(e.what(), "Keys Not Initialized");
    }
    EXPECT_FALSE(QorCANMessage(CANMessage(0x431, block, T)).valid());
    // Plain frames are unaffected.
    EXPECT_EQ(QorCANMessage(CANID::MotorParCmdReq, {1, 2}).getCANMessagesToSend().size(), 1u);
}

} // namespace
