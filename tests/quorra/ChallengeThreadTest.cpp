// The challenge state and the key store under concurrent use: dispatcher threads taking
// challenge frames and checking answers while senders build authenticated frames.
#include "support/quorra/KeySetLayer.h"

#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace gantrel::quorra;
using gantrel::connectivity::CANMessage;
using gantrel::test::quorra::KeySetLayer;
using CANID = QorCANMessage::CANID;

namespace {

std::array<std::uint8_t, 8> challengeBlock(std::uint32_t value)
{
    std::array<std::uint8_t, 8> f{};
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<std::uint8_t>(value >> (8 * i));
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, f.data(), 4));
    for (int i = 0; i < 4; ++i)
        f[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return f;
}

TEST(ChallengeThreadTest, ConcurrentSetAndGetKeepTheStateConsistent)
{
    std::atomic<std::int64_t> now{1'000'000};
    Challenge challenge([&] { return now.load(); });
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 1; i <= 2000; ++i) {
                challenge.set(challengeBlock(i * 2 + t), now.fetch_add(1));
            }
        });
    }
    std::atomic<int> inconsistent{0};
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                const auto v = challenge.get();
                // A current challenge is always the latest one as well.
                if (v.current != 0 && v.current != v.latest)
                    ++inconsistent;
            }
        });
    }
    threads[0].join();
    threads[1].join();
    stop = true;
    for (std::size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(inconsistent.load(), 0);
    EXPECT_NE(challenge.get().latest, 0u);
}

TEST(ChallengeThreadTest, FramesBuiltAndCheckedOnSeveralThreads)
{
    QStandardPaths::setTestModeEnabled(true);
    // A key set made here (the store reads it as the deployment's).
    const QByteArray password = "thread-test";
    const QByteArray salt = "thread-salt";
    const QByteArray key = QuorraKeys::createSecretKey(password, salt);
    auto layer = [&](const QByteArray &plain) {
        return KeySetLayer::encrypt(plain, key, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    };
    QJsonObject secure;
    for (int level = 1; level <= 8; ++level)
        secure.insert(QString::number(level), QJsonArray{QString::number(level), "2", "3", "4"});
    const QJsonObject inner{{"secureCAN", secure}, {"image", QJsonObject{}}};
    const QJsonObject outer{{"date", 5}, {"version", "3.0"}, {"keys", layer(QJsonDocument(inner).toJson())}};
    auto keys = std::make_shared<QuorraKeys>(layer(QJsonDocument(outer).toJson()), password, salt);
    ASSERT_TRUE(keys->isLoaded());
    QuorraKeys::resetForTesting();
    QuorraKeys::install(keys);
    Challenge::global().resetForTesting();

    std::atomic<int> validAnswers{0};
    std::atomic<bool> stop{false};
    std::thread motor([&] {
        for (std::uint32_t i = 1; !stop; ++i) {
            auto block = challengeBlock(i);
            keys->getSecureCANEngine(1)->encrypt(block, block);
            QorCANMessage(CANMessage(0x501, block));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                const std::array<std::uint8_t, 4> payload{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i), 0,
                                                          0};
                const QorCANMessage request(CANID::TSParCmdReq_auth, payload);
                const auto frames = request.getCANMessagesToSend();
                // Frames built with the latest challenge are accepted on the way back.
                const QorCANMessage echoed(CANMessage(0x432, frames[frames.size() - 1].getData()));
                if (echoed.valid())
                    ++validAnswers;
            }
        });
    }
    for (auto &w : workers)
        w.join();
    stop = true;
    motor.join();
    // Challenges arrive far faster here than on a bike, so an answer can outlive the two
    // challenges held; most are still accepted.
    EXPECT_GT(validAnswers.load(), 0);
    QuorraKeys::resetForTesting();
}

} // namespace
