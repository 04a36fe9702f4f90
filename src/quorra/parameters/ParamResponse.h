#pragma once
// One decoded answer for the single reads: the error flag and the bytes after the id word.
// Built once per answer and shared by every waiter it releases.
#include <array>
#include <cstdint>
#include <span>

namespace gantrel::quorra::parameters {

class ParamResponse
{
public:
    static constexpr std::size_t MaxData = 62; // a CAN FD frame's 64 bytes minus the word

    ParamResponse() = default;
    ParamResponse(bool errorFlag, std::span<const std::uint8_t> answerData) : m_errorFlag(errorFlag)
    {
        m_length = static_cast<std::uint8_t>(answerData.size() < MaxData ? answerData.size() : MaxData);
        for (std::size_t i = 0; i < m_length; ++i)
            m_data[i] = answerData[i];
    }

    bool errorFlag() const { return m_errorFlag; }
    std::span<const std::uint8_t> answerData() const { return {m_data.data(), m_length}; }

private:
    bool m_errorFlag = false;
    std::uint8_t m_length = 0;
    std::array<std::uint8_t, MaxData> m_data{};
};

} // namespace gantrel::quorra::parameters
