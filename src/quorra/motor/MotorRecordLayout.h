#pragma once
// Reads the fixed layout of one motor status frame with the shared record reader
// (utility::RecordLayout), refusing a short payload with the Quorra error before a byte is read.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::motor {

class MotorRecordLayout
{
public:
    MotorRecordLayout() = delete;

    // Unpacks the payload by the format into out (one number per format letter; bytes beyond
    // the format are ignored). Raises ShortDataError naming the record when the payload has
    // fewer than minLength bytes.
    template <std::size_t N>
    static std::array<std::int64_t, N> read(std::string_view record, std::string_view format, std::size_t minLength,
                                            std::span<const std::uint8_t> payload)
    {
        std::array<std::int64_t, N> out{};
        unpack(record, format, minLength, payload, out);
        return out;
    }

    // Renders a flag as the record texts do.
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    static void unpack(std::string_view record, std::string_view format, std::size_t minLength,
                       std::span<const std::uint8_t> payload, std::span<std::int64_t> out);
};

} // namespace gantrel::quorra::motor
