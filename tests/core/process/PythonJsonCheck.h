#pragma once
// Reads each JSON text with Python's json module and evaluates a Python expression over it
// (bound as `j`, with the raw text as `raw`); every expression must hold.
#include "PythonOracle.h"

#include <vector>

namespace gantrel::core::test {

struct JsonExpectation
{
    QString text;
    QString expression;
};

inline void expectJsonHolds(const std::vector<JsonExpectation>& cases)
{
    static const QString program = QStringLiteral(R"(
import json, sys
for line in sys.stdin:
    raw, expr = line.rstrip('\n').split('\t')
    j = json.loads(raw)
    print('ok' if eval(expr) else 'fail: ' + expr)
)");
    QByteArray input;
    for (const auto& c : cases)
        input += (c.text + u'\t' + c.expression).toUtf8() + '\n';
    const QStringList out = runPython(program, input);
    ASSERT_EQ(out.size(), static_cast<qsizetype>(cases.size()));
    for (const QString& line : out)
        EXPECT_EQ(line, "ok");
}

} // namespace gantrel::core::test
