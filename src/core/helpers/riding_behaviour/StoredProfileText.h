#pragma once
// The pieces of the stored form of a support profile shared by both drive generations: Base64
// of an ASCII text "name:m:p:f:r:m:p:f:r:m:p:f:r" with ":" in the name escaped as "\:".

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::core::helpers::riding_behaviour {

class StoredProfileText
{
public:
    // The name with every ":" written as "\:", and back.
    static QString escapeName(const QString& name);
    static QString unescapeName(const QString& escaped);

    // Standard Base64 with padding of the text as 7-bit ASCII; each code point outside ASCII
    // becomes "?".
    static QString encode(const QString& text);
    // The Base64 value as ASCII text (bytes above 0x7F read as U+FFFD); none when the value is
    // not Base64 (padding may be missing).
    static std::optional<QString> decode(const QString& value);

    // Splits at every separator, left to right without overlap; empty pieces at the end are
    // dropped (an empty text gives one empty piece).
    static QStringList split(const QString& text, const QString& separator);

    // An optional sign and ASCII decimal digits in the signed 32-bit range; nothing else.
    static std::optional<std::int32_t> parseInt(QStringView text);

    // The decoded text as name and three modes of three numbers each (max power, support
    // factor, ramp-up); none when there are fewer than three mode sections, a section with
    // fewer than three numbers or a number that does not parse. Later sections and numbers
    // are ignored.
    struct Parsed
    {
        QString name;
        std::array<std::array<std::int32_t, 3>, 3> modes{};
    };
    static std::optional<Parsed> parse(const QString& value);
};

} // namespace gantrel::core::helpers::riding_behaviour
