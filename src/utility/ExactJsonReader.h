#pragma once
// Reads JSON text into a QCborValue tree that keeps integer literals (Integer) apart from real
// literals (Double), which QJsonDocument does not: firmware indexes require some numbers to be
// integers. Integer literals outside the 64-bit range become reals. Nesting is capped so that
// hostile input cannot exhaust the stack; any syntax error gives nothing.
#include <QCborValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace gantrel::utility {

class ExactJsonReader
{
public:
    static constexpr int MaxDepth = 128;

    // The document's value (one value, surrounded only by white space), or nothing.
    static std::optional<QCborValue> parse(QStringView text);
};

} // namespace gantrel::utility
