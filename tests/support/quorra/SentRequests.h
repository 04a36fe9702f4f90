#pragma once
// What the tool wrote on a recording loopback end, read back as Quorra parameter requests to the
// motor: when each request for one parameter id was written. Write times do not depend on how
// late a dispatcher delivers a frame, so spacing checks use them.
#include "support/connectivity/LoopbackCANif.h"

#include "quorra/QorCANMessage.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::test::quorra {

// The parameter id a motor parameter request carries (plain or authenticated), if it is one.
inline std::optional<std::uint32_t> motorRequestId(const connectivity::CANMessage &frame)
{
    using CANID = gantrel::quorra::QorCANMessage::CANID;
    const gantrel::quorra::QorCANMessage message(frame);
    if (!message.valid() || (message.canId() != CANID::MotorParCmdReq && message.canId() != CANID::MotorParCmdReq_auth))
        return std::nullopt;
    const auto payload = message.payload();
    if (payload.size() < 2)
        return std::nullopt;
    return payload[0] + 256u * (payload[1] & 0x7Fu);
}

// When the end wrote requests for the parameter id, from the `from`-th written frame on.
inline std::vector<std::chrono::steady_clock::time_point> motorRequestsSent(const LoopbackCANif &end, std::uint32_t id,
                                                                            std::size_t from = 0)
{
    const auto frames = end.writtenFrames();
    const auto times = end.writeTimes();
    std::vector<std::chrono::steady_clock::time_point> out;
    for (std::size_t i = from; i < frames.size() && i < times.size(); ++i)
        if (motorRequestId(frames[i]) == id)
            out.push_back(times[i]);
    return out;
}

} // namespace gantrel::test::quorra
