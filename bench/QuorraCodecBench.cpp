// bench-links: gantrel_quorra gantrel_test_support_quorra
// Quorra codecs on the per-frame paths: building and checking an authenticated frame, and
// encoding a parameter request / decoding its answer into a typed value. Reports allocations
// per iteration ("allocs"), which must stay 0.
#include "AllocationCounter.h"
#include "support/quorra/KeySetLayer.h"

#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraKeys.h"
#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "utility/MyStruct.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <memory>

using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;
using CANID = QorCANMessage::CANID;
using gantrel::test::quorra::KeySetLayer;

namespace {

// A key set made here with made-up key material (the format of the deployment's key set).
std::shared_ptr<QuorraKeys> benchKeys()
{
    const QByteArray password = "bench-password";
    const QByteArray salt = "bench-salt";
    const QByteArray key = QuorraKeys::createSecretKey(password, salt);
    QJsonObject secure;
    for (int level = 1; level <= 8; ++level)
        secure.insert(QString::number(level), QJsonArray{QString::number(level * 0x1111), "0x2345", "#ABCD", "0777"});
    const QJsonObject inner{{"secureCAN", secure}, {"image", QJsonObject{}}};
    const QJsonObject outer{
        {"date", "0"}, {"version", "3.0"}, {"keys", KeySetLayer::encrypt(QJsonDocument(inner).toJson(), key)}};
    return std::make_shared<QuorraKeys>(KeySetLayer::encrypt(QJsonDocument(outer).toJson(), key), password, salt);
}

// Installs the keys and a fresh challenge (kept fresh by a clock that never moves).
void prepare()
{
    static const bool done = [] {
        QuorraKeys::install(benchKeys());
        Challenge::global().resetForTesting([] { return std::int64_t{1'000'000}; });
        std::array<std::uint8_t, 8> frame{0x78, 0x56, 0x34, 0x12};
        const auto crc = static_cast<std::uint32_t>(::crc32(0L, frame.data(), 4));
        for (int i = 0; i < 4; ++i)
            frame[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        QuorraKeys::getInstance()->getSecureCANEngine(1)->encrypt(frame, frame);
        const QorCANMessage challenge(gantrel::connectivity::CANMessage(0x501, frame, 1'000'000));
        return challenge.valid();
    }();
    if (!done)
        std::abort();
}

template <typename Body>
void measured(benchmark::State &state, Body body)
{
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state)
        body();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_EncodeAuthenticatedFrame(benchmark::State &state)
{
    prepare();
    const std::array<std::uint8_t, 4> payload{0x23, 0x01, 0x00, 0x00};
    measured(state, [&] {
        const QorCANMessage request(CANID::MotorParCmdReq_auth, payload);
        auto frames = request.getCANMessagesToSend();
        benchmark::DoNotOptimize(frames);
    });
}
BENCHMARK(BM_EncodeAuthenticatedFrame);

void BM_DecodeAuthenticatedFrame(benchmark::State &state)
{
    prepare();
    const std::array<std::uint8_t, 4> payload{0x23, 0x01, 0x34, 0x12};
    const auto block = QorCANMessage(CANID::MotorParCmdResp_auth, payload).encrypt(0x12345678);
    const gantrel::connectivity::CANMessage frame(0x431, block, 1'000'000);
    measured(state, [&] {
        const QorCANMessage answer(frame);
        if (!answer.valid())
            std::abort();
        benchmark::DoNotOptimize(answer);
    });
}
BENCHMARK(BM_DecodeAuthenticatedFrame);

constexpr AccessByteParam Speed{"BikeMaxSpeed", 26, "H", 0x14};
const impl::UnsignedDoubleParameter::ReadableWritable MaxSpeed{Speed, 100.0};

void BM_EncodeParameterRequest(benchmark::State &state)
{
    const std::array<std::int64_t, 1> value{2500};
    std::array<std::uint8_t, 4> out{};
    measured(state, [&] {
        const std::size_t n = Speed.encodeInto(true, value, out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_EncodeParameterRequest);

void BM_DecodeParameterAnswer(benchmark::State &state)
{
    const std::array<std::uint8_t, 4> answer{0x1A, 0x00, 0xC4, 0x09}; // id 26, value 2500
    PieceMap answers;
    answers.put(&Speed, {0}); // the batch's result map exists before the answer arrives
    measured(state, [&] {
        std::array<std::int64_t, 2> numbers{};
        const std::size_t n = gantrel::utility::MyStruct::unpack("<HH", answer, numbers);
        if (n != 2 || (numbers[0] & 0x7FFF) != Speed.getId())
            std::abort();
        answers.put(&Speed, {static_cast<std::int32_t>(numbers[1])});
        const Value v = MaxSpeed.getValue(answers);
        benchmark::DoNotOptimize(v);
    });
}
BENCHMARK(BM_DecodeParameterAnswer);

} // namespace

BENCHMARK_MAIN();
