// Raw parameter encoding, the Reader/Writer containers and the request-set operations.
#include "quorra/QuorraError.h"
#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

#include <gtest/gtest.h>

#include <array>

using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;
using namespace gantrel::quorra::parameters::impl;

namespace {

constexpr AccessByteParam PairParam{"Pair", 0x12, "BB", 0x1C};
constexpr AccessByteParam SpeedParam{"BikeMaxSpeed", 26, "H", 0x14};
constexpr AccessByteParam CircParam{"WheelCircumference", 13, "H", 0x1C};
constexpr AccessByteParam SupModeParam{"SupMode", 3, "H", 0x0C};
constexpr AccessByteParam RstParam{"Rst", 1, "H", 0x03};
constexpr AccessByteParam RpmParam{"MaxRpm", 32, "H", 0x3C};

const UnsignedDoubleParameter::ReadableWritable Speed{SpeedParam, 100.0};
const UnsignedIntegerParameter::ReadableWritable Circ{CircParam};
const UnsignedIntegerParameter::ReadableWritable Rpm{RpmParam};
const UnsignedIntegerParameter::Writable SupMode{SupModeParam};
const UnsignedIntegerParameter::Readable CircReadOnly{CircParam};

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(static_cast<char>(v));
    return out;
}

void answer(Parameters &set, const ReadableParameter &p, std::initializer_list<std::int32_t> values)
{
    PieceMap *results = set.getReader()->results(p);
    ASSERT_NE(results, nullptr);
    results->put(p.getParams().front(), PieceValues(values));
}

TEST(ParamTest, EncodesIdThenValuesWithWriteBit)
{
    const std::array<std::int64_t, 2> v{1, 2};
    EXPECT_EQ(PairParam.encode(false, v), bytes({0x12, 0x00, 0x01, 0x02}));
    EXPECT_EQ(PairParam.encode(true, v), bytes({0x12, 0x80, 0x01, 0x02}));
    // A read is the id alone; a write of one "H" value is the id with bit 15 and the value.
    EXPECT_EQ(SpeedParam.encode(false), bytes({0x1A, 0x00}));
    const std::array<std::int64_t, 1> speed{0x1234};
    EXPECT_EQ(SpeedParam.encode(true, speed), bytes({0x1A, 0x80, 0x34, 0x12}));
    // Fewer values than fields give a shorter payload.
    EXPECT_EQ(PairParam.encode(false, std::array<std::int64_t, 1>{7}), bytes({0x12, 0x00, 0x07}));
}

TEST(ParamTest, MoreValuesThanFieldsIsRefused)
{
    const std::array<std::int64_t, 2> v{1, 2};
    EXPECT_THROW(SpeedParam.encode(false, v), InvalidArgumentError);
}

TEST(ParamTest, AccessByteGivesPlainAndSecureRights)
{
    EXPECT_TRUE(SupModeParam.canWrite());
    EXPECT_FALSE(SupModeParam.canRead());
    EXPECT_TRUE(SupModeParam.canSecureWrite()); // 0x0C: write field 3
    EXPECT_FALSE(SpeedParam.canSecureWrite());  // 0x14: read 1, write 1
    EXPECT_FALSE(SpeedParam.canSecureRead());
    EXPECT_FALSE(SpeedParam.canExecute());
    EXPECT_TRUE(RstParam.canExecute());
    EXPECT_TRUE(RstParam.canSecureExecute());
    EXPECT_TRUE(RpmParam.canRead());
    EXPECT_TRUE(RpmParam.canSecureRead());
    EXPECT_TRUE(RpmParam.canWrite());
    EXPECT_TRUE(RpmParam.canSecureWrite());
    const std::array<AccessByteParam, 2> table{SpeedParam, CircParam};
    EXPECT_EQ(findParamById<AccessByteParam>(table, 13)->name(), "WheelCircumference");
    EXPECT_EQ(findParamById<AccessByteParam>(table, 99), nullptr);
}

TEST(ReaderTest, AddingTwiceKeepsFirstPlaceWithEmptyResults)
{
    Parameters set{Reader{}};
    set.getReader()->add({&Speed, &Circ});
    answer(set, Speed, {250});
    set.getReader()->add(Speed);
    const auto list = set.getReader()->getParameters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &Speed);
    EXPECT_TRUE(set.getReader()->results(Speed)->empty());
    EXPECT_THROW(Reader{}.add({}), InvalidArgumentError);
    try {
        Reader{}.add({});
    } catch (const InvalidArgumentError &e) {
        EXPECT_STREQ(e.what(), "No parameter supplied to be read");
    }
}

TEST(ParametersTest, ReadValueIsAbsentUntilAnswered)
{
    Reader reader;
    reader.add({&Speed, &Circ});
    Parameters set{std::move(reader)};
    answer(set, Speed, {250});
    EXPECT_EQ(Parameters::getReadValue(set, &Speed), Value{2.5});
    EXPECT_FALSE(hasValue(Parameters::getReadValue(set, &Circ)));
    EXPECT_FALSE(hasValue(Parameters::getReadValue(set, &Rpm)));
    EXPECT_FALSE(hasValue(Parameters::getReadValue(set, nullptr)));
    // A set without a reader or writer part gives nothing.
    Parameters empty;
    EXPECT_FALSE(hasValue(Parameters::getReadValue(empty, &Speed)));
    EXPECT_FALSE(hasValue(Parameters::getWriteValue(empty, &Speed)));
}

TEST(ParametersTest, ReadBackSkipsWriteOnlyAndVerifiesValues)
{
    Writer writer;
    writer.add(Speed, 25.0).add(SupMode, std::int32_t{0}).add(Circ, std::int32_t{2200});
    const Parameters written{std::move(writer)};
    EXPECT_EQ(Parameters::getWriteValue(written, &Speed), Value{25.0});

    Parameters readBack = Parameters::toReadBack(written);
    const auto list = readBack.getReader()->getParameters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &Speed);
    EXPECT_EQ(list[1], &Circ);

    EXPECT_FALSE(Parameters::isWriteSuccessful(written, readBack)); // nothing answered yet
    answer(readBack, Speed, {2500});
    answer(readBack, Circ, {2200});
    EXPECT_TRUE(Parameters::isWriteSuccessful(written, readBack));
    answer(readBack, Circ, {2100});
    EXPECT_FALSE(Parameters::isWriteSuccessful(written, readBack));

    // A read-back Reader that lacks a written parameter fails the check.
    Reader partial;
    partial.add(Speed);
    Parameters partialSet{std::move(partial)};
    answer(partialSet, Speed, {2500});
    EXPECT_FALSE(Parameters::isWriteSuccessful(written, partialSet));
}

TEST(ParametersTest, WriteOnlyWriterReadsBackNothingAndCountsAsSuccess)
{
    Writer writer;
    writer.add(SupMode, std::int32_t{2});
    const Parameters written{std::move(writer)};
    const Parameters readBack = Parameters::toReadBack(written);
    EXPECT_TRUE(readBack.getReader()->empty());
    EXPECT_TRUE(Parameters::isWriteSuccessful(written, readBack));
    EXPECT_TRUE(Parameters::toReadBack(Parameters{}).getReader()->empty());
}

TEST(ParametersTest, WriteBackOmitsUnansweredAndReadOnly)
{
    Reader reader;
    reader.add({&Speed, &Circ, &CircReadOnly, &Rpm});
    Parameters read{std::move(reader)};
    answer(read, Speed, {255});
    answer(read, CircReadOnly, {2200});
    answer(read, Rpm, {4000});
    const Parameters back = Parameters::toWriteBack(read);
    const auto list = back.getWriter()->getParameters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], static_cast<const WritableParameter *>(&Speed));
    EXPECT_EQ(list[1], static_cast<const WritableParameter *>(&Rpm));
    // The raw number read comes back unchanged (255 at scale 100 reads 2.55).
    EXPECT_EQ(back.getWriter()->pieces(Speed)->find(&SpeedParam)->first(), 255);
}

TEST(WriterTest, RefusedValueLeavesWriterUnchanged)
{
    Writer writer;
    writer.add(Circ, std::int32_t{100});
    EXPECT_THROW(writer.add(Circ, std::int32_t{70000}), ParameterValueError);
    EXPECT_THROW(writer.add(Circ, 1.5), ParameterTypeError);
    EXPECT_EQ(writer.pieces(Circ)->find(&CircParam)->first(), 100);
}

} // namespace
