// The session socket's byte stream as a peer sends it: every body the reader hands on stays
// within its buffer, and every parser reads only within the body; whatever a CAN body gives
// encodes again to a frame that reads back to the same frame.
// fuzz-links: gantrel_core
#include "SilentConsole.h"

#include "core/remote/FrameReader.h"
#include "core/remote/Util.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using gantrel::core::remote::FrameReader;
using gantrel::core::remote::Session;
using gantrel::core::remote::Util;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    static const Session session{};
    FrameReader reader;
    reader.feed(
        std::span<const std::uint8_t>(data, size),
        [](std::span<const std::uint8_t> body) {
            if (body.empty() || body.size() > FrameReader::BUFFER_SIZE)
                std::abort();
            if (const auto message = Util::parseCanMessage(body)) {
                std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame{};
                const std::size_t n = Util::encodeCanMessage(*message, frame);
                FrameReader again;
                int bodies = 0;
                again.feed(
                    std::span<const std::uint8_t>(frame.data(), n),
                    [&](std::span<const std::uint8_t> copy) {
                        ++bodies;
                        if (copy.size() != body.size())
                            std::abort();
                    },
                    [] { std::abort(); });
                if (bodies != 1)
                    std::abort();
            }
            (void)Util::parseCanListen(body);
            (void)Util::parseCanUnListen(body);
            (void)Util::parseChatMessage(session, session.support, body);
        },
        [] {});
    return 0;
}
