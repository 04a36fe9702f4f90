#pragma once
// Raw parameter rows and helpers shared by the value-kind tables.
#include "quorra/QuorraError.h"
#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/ExecutableParameter.h"
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/parameters/WritableParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kindtest {

using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;

using Answers = std::vector<std::pair<const Param *, PieceValues>>;

inline PieceMap toMap(const Answers &answers)
{
    PieceMap m;
    for (const auto &[p, v] : answers)
        m.put(p, v);
    return m;
}

struct ReadCase
{
    std::string name;
    const ReadableParameter *parameter;
    Answers answers;
    Value expected;
};

struct WriteCase
{
    std::string name;
    const WritableParameter *parameter;
    Value value;
    Answers expected; // in write order
};

enum class Refusal { Type, Value, NumberFormat };

struct RefuseCase
{
    std::string name;
    std::function<void()> call;
    Refusal refusal;
};

inline void checkRead(const ReadCase &c)
{
    SCOPED_TRACE(c.name);
    const Value v = c.parameter->getValue(toMap(c.answers));
    EXPECT_EQ(v.index(), c.expected.index());
    EXPECT_TRUE(v == c.expected);
}

inline void checkWrite(const WriteCase &c)
{
    SCOPED_TRACE(c.name);
    const PieceMap pieces = c.parameter->getPieces(c.value);
    ASSERT_EQ(pieces.size(), c.expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces.at(i).first, c.expected[i].first) << "piece " << i;
        EXPECT_EQ(pieces.at(i).second, c.expected[i].second) << "piece " << i;
    }
}

inline void checkRefused(const RefuseCase &c)
{
    SCOPED_TRACE(c.name);
    switch (c.refusal) {
    case Refusal::Type:
        EXPECT_THROW(c.call(), ParameterTypeError);
        break;
    case Refusal::Value:
        EXPECT_THROW(c.call(), ParameterValueError);
        break;
    case Refusal::NumberFormat:
        EXPECT_THROW(c.call(), NumberFormatError);
        break;
    }
}

} // namespace kindtest
