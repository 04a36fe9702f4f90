#pragma once
// The commands of the torque sensor's command channel: answer time-out, request code, the code
// its answer carries, and whether the sensor's command lock must be open first.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

namespace gantrel::quorra::torquesensor {

class TSCommand
{
public:
    static constexpr std::size_t Count = 13;

    TSCommand(const TSCommand &) = delete;
    TSCommand &operator=(const TSCommand &) = delete;

    constexpr std::string_view name() const { return m_name; }
    constexpr int order() const { return m_order; }
    constexpr std::int64_t timeout() const { return m_timeout; } // ms
    constexpr std::uint8_t id() const { return m_id; }
    constexpr std::uint8_t echo() const { return m_echo; }
    constexpr bool passwordProtected() const { return m_passwordProtected; }
    QString toString() const { return QString::fromLatin1(m_name.data(), static_cast<qsizetype>(m_name.size())); }

    static std::vector<const TSCommand *> values();

    static const TSCommand AVERAGED_ZERO_OFFSET;
    static const TSCommand READ_PARAMETER;
    static const TSCommand WRITE_PARAMETER;
    static const TSCommand STORE_SETTINGS;
    static const TSCommand INSTANT_ZERO_OFFSET;
    static const TSCommand LOAD_CALIBRATION;
    static const TSCommand LOW_POWER_MODE;
    static const TSCommand RESET_DTC_LUT;
    static const TSCommand JUMP_TO_CAN_BOOTLOADER;
    static const TSCommand SOFT_RESET_TS;
    static const TSCommand RESET_CALIBRATED_VALUES;
    static const TSCommand RESET_CUSTOMER_VALUES;
    static const TSCommand PASSWORD;

    friend bool operator==(const TSCommand &a, const TSCommand &b) { return &a == &b; }

private:
    constexpr TSCommand(int order, std::string_view name, std::int64_t timeout, std::uint8_t id, std::uint8_t echo,
                        bool passwordProtected)
        : m_order(order), m_name(name), m_timeout(timeout), m_id(id), m_echo(echo), m_passwordProtected(passwordProtected)
    {
    }

    int m_order;
    std::string_view m_name;
    std::int64_t m_timeout;
    std::uint8_t m_id;
    std::uint8_t m_echo;
    bool m_passwordProtected;
};

} // namespace gantrel::quorra::torquesensor
