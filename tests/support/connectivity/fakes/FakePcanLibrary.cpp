// A stand-in for PCAN-Basic built as a shared library: the calls the PEAK adapter binds, over
// in-memory channels that the tests script through the fakepcan_* control calls.
// Built only as the fake shared library (see CMakeLists.txt, which defines the guard below).
#ifdef GANTREL_FAKE_VENDOR_LIBRARY

#include "FakeFrameQueues.h"
#include "FakeVendorControl.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Status = std::uint32_t;
constexpr Status kOk = 0;
// What a read answers when no frame waits, as opposed to a failure.
constexpr Status kQueueEmpty = 0x20;
constexpr Status kIllegalOperation = 0x8000000; // any non-zero status serves
constexpr Status kInitializeFailed = 0x4000000;

// Callers pass these structures by pointer through the C interface, so the order and size of the
// fields must match the caller's declarations.
struct Msg
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t len;
    std::uint8_t data[8];
};
// Here dlc is a code, not a byte count; lengthOf() turns it into one.
struct MsgFD
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t dlc;
    std::uint8_t data[64];
};
struct Timestamp
{
    std::uint32_t millis;
    std::uint16_t overflow;
    std::uint16_t micros;
};
// CAN_GetValue() copies these out as raw bytes, padding included. With the usual alignment one
// entry takes 52 bytes: 41 up to the end of name, 3 of padding, and 8 for the last two fields.
struct ChannelInfo
{
    std::uint16_t handle;
    std::uint8_t type;
    std::uint8_t controller;
    std::uint32_t features;
    char name[33];
    std::uint32_t id;
    std::uint32_t condition;
};

// The form in which both queues hold classic and FD frames. lengthOrDlc is a byte count for a
// classic frame and a DLC code for an FD frame, while data has its own length.
struct Frame
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t lengthOrDlc;
    std::vector<std::uint8_t> data;
};

struct State
{
    std::mutex mutex;
    bool failOpen = false;
    // Non-zero: the status reads on an open channel return instead of a frame.
    Status readFailure = 0;
    std::map<std::uint16_t, int> open; // handle -> 1 classic, 2 FD
    gantrel::test::fakes::FakeFrameQueues<std::uint16_t, Frame> rx;
    gantrel::test::fakes::FakeFrameQueues<std::uint16_t, Frame> tx;
    std::vector<ChannelInfo> attached;
    std::string lastBitTiming;
};

State& state()
{
    static State s;
    return s;
}

// Up to code 8 the length equals the code; above that it grows in steps, so 9 means 12 bytes and
// 13 means 32. The mask keeps the index within the 16 entries.
int lengthOf(std::uint8_t dlc)
{
    static const int lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return lengths[dlc & 15];
}

// The next received frame of an open channel; otherwise the status a read answers with.
Status nextRx(State& s, std::uint16_t channel, Frame& frame)
{
    // The caller holds the mutex. The order matters: a scripted failure returns before the pop, so
    // the waiting frames are still there once the failure is lifted.
    if (!s.open.count(channel))
        return kIllegalOperation;
    if (s.readFailure)
        return s.readFailure;
    auto next = s.rx.pop(channel);
    if (!next)
        return kQueueEmpty;
    frame = std::move(*next);
    return kOk;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) Status CAN_Initialize(std::uint16_t channel, std::uint16_t, std::uint8_t,
                                                             std::uint32_t, std::uint16_t)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.failOpen)
        return kInitializeFailed;
    // One channel can be opened once at a time, in either mode; CAN_Uninitialize() frees it for
    // the other mode.
    if (s.open.count(channel))
        return kIllegalOperation;
    s.open[channel] = 1;
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_InitializeFD(std::uint16_t channel, char* bitTiming)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Recorded before the checks, so a test can look at the string even when the open fails. A
    // null pointer is recorded as an empty string.
    s.lastBitTiming = bitTiming ? bitTiming : "";
    if (s.failOpen)
        return kInitializeFailed;
    if (s.open.count(channel))
        return kIllegalOperation;
    s.open[channel] = 2;
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_Uninitialize(std::uint16_t channel)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The channel's queues are left as they are; only fakepcan_reset() empties them.
    return s.open.erase(channel) ? kOk : kIllegalOperation;
}

__attribute__((visibility("default"))) Status CAN_Read(std::uint16_t channel, Msg* message, Timestamp* timestamp)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Frame f;
    if (const Status status = nextRx(s, channel, f); status != kOk)
        return status;
    // Clears the whole message first, so data bytes beyond the frame's length read as zero and not
    // as the caller's old contents.
    std::memset(message, 0, sizeof *message);
    message->id = f.id;
    message->type = f.type;
    message->len = f.lengthOrDlc;
    // The copy is limited to the 8 bytes the classic message can hold, whatever length was queued.
    if (!f.data.empty())
        std::memcpy(message->data, f.data.data(), std::min<size_t>(f.data.size(), 8));
    // A fixed time, the same for each frame; the caller may pass null.
    if (timestamp)
        *timestamp = Timestamp{1, 0, 0};
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_ReadFD(std::uint16_t channel, MsgFD* message, std::uint64_t* timestamp)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Frame f;
    if (const Status status = nextRx(s, channel, f); status != kOk)
        return status;
    std::memset(message, 0, sizeof *message);
    // Same steps as CAN_Read(), but the stored value goes out as a DLC code and up to 64 bytes are
    // copied.
    message->id = f.id;
    message->type = f.type;
    message->dlc = f.lengthOrDlc;
    if (!f.data.empty())
        std::memcpy(message->data, f.data.data(), std::min<size_t>(f.data.size(), 64));
    if (timestamp)
        *timestamp = 1;
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_Write(std::uint16_t channel, Msg* message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.open[channel] != 1)
        return kIllegalOperation;
    // The len field is stored as given while the copy stops at 8 bytes, so a test still sees the
    // value the caller wrote.
    s.tx.push(channel, Frame{message->id, message->type, message->len,
                             std::vector<std::uint8_t>(message->data, message->data + std::min<int>(message->len, 8))});
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_WriteFD(std::uint16_t channel, MsgFD* message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.open[channel] != 2)
        return kIllegalOperation;
    // The byte count follows from the code: dlc 9 copies 12 bytes and dlc 15 copies 64, which is
    // the size of the array.
    s.tx.push(channel, Frame{message->id, message->type, message->dlc,
                             std::vector<std::uint8_t>(message->data, message->data + lengthOf(message->dlc))});
    return kOk;
}

__attribute__((visibility("default"))) Status CAN_GetStatus(std::uint16_t channel)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.open.count(channel) ? kOk : kIllegalOperation;
}

// Answers from the attached list, not from the open channels, so devices can be queried before a
// channel is opened. The first two parameters concern the whole list and ignore the channel.
__attribute__((visibility("default"))) Status CAN_GetValue(std::uint16_t channel, std::uint8_t parameter, void* buffer,
                                                           std::uint32_t length)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (parameter == 42 && length >= 4) { // attached channels count
        const std::uint32_t count = static_cast<std::uint32_t>(s.attached.size());
        std::memcpy(buffer, &count, 4);
        return kOk;
    }
    if (parameter == 43) { // attached channels
        // The buffer must hold the whole list, as no part of it is returned: two entries of 52
        // bytes need 104. Callers can ask for the count first to size it.
        if (length < s.attached.size() * sizeof(ChannelInfo))
            return kIllegalOperation;
        if (!s.attached.empty())
            std::memcpy(buffer, s.attached.data(), s.attached.size() * sizeof(ChannelInfo));
        return kOk;
    }
    for (const auto& info : s.attached) {
        // The remaining parameters belong to one device and are 4 bytes wide, so the handle must
        // match and the buffer must have room.
        if (info.handle != channel || length < 4)
            continue;
        if (parameter == 13) {
            std::memcpy(buffer, &info.condition, 4);
            return kOk;
        }
        if (parameter == 22) {
            std::memcpy(buffer, &info.features, 4);
            return kOk;
        }
    }
    // Also the answer for a handle that is not attached and for a parameter not handled above.
    return kIllegalOperation;
}

// Clears every scripted setting, queue and open channel, because the state lives as long as the
// library is loaded and would carry over into the next test.
__attribute__((visibility("default"))) void fakepcan_reset()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.failOpen = false;
    s.readFailure = 0;
    s.open.clear();
    s.rx.clear();
    s.tx.clear();
    s.attached.clear();
    s.lastBitTiming.clear();
}

__attribute__((visibility("default"))) void fakepcan_set_fail_open(int fail)
{
    std::lock_guard lock(state().mutex);
    state().failOpen = fail != 0;
}

__attribute__((visibility("default"))) void fakepcan_set_read_failure(std::uint32_t status)
{
    std::lock_guard lock(state().mutex);
    // Stays in force for each read until it is set to 0 or the state is reset.
    state().readFailure = status;
}

// The three arrays run in parallel and must each hold count entries. The new list replaces the old
// one; a count of 0 means no device is attached.
__attribute__((visibility("default"))) void fakepcan_set_attached(const std::uint16_t* handles,
                                                                  const std::uint32_t* features,
                                                                  const std::uint32_t* conditions, int count)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.attached.clear();
    for (int i = 0; i < count; ++i) {
        // Zeroing the entry leaves type, controller and id at 0, and ends the name with a null
        // byte, since strncpy is given one byte less than the field.
        ChannelInfo info{};
        info.handle = handles[i];
        info.features = features[i];
        info.condition = conditions[i];
        std::strncpy(info.name, "PCAN-USB", sizeof info.name - 1);
        s.attached.push_back(info);
    }
}

// The channel's mode is looked up when the frame is queued, so an FD channel must be open before
// its frames are pushed. The data is copied and must hold length bytes.
__attribute__((visibility("default"))) void fakepcan_push_rx(std::uint16_t channel, std::uint32_t id,
                                                             std::uint8_t msgType, const std::uint8_t* data, int length)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const bool fd = s.open[channel] == 2;
    std::uint8_t code = static_cast<std::uint8_t>(length);
    if (fd) {
        // Finds the smallest code whose length fits the data. For 10 bytes it stops at code 9,
        // which stands for 12; CAN_ReadFD() then delivers the 10 bytes followed by two zeros. The
        // search ends at code 15 at the latest.
        code = 0;
        while (lengthOf(code) < length && code < 15)
            ++code;
    }
    s.rx.push(channel, Frame{id, msgType, code, std::vector<std::uint8_t>(data, data + length)});
}

// Returns 1 with the oldest written frame, or 0 with the outputs untouched. The data buffer needs
// room for 64 bytes if FD frames were written, and the data's size has to be worked out from
// lengthOrDlc.
__attribute__((visibility("default"))) int fakepcan_pop_tx(std::uint16_t channel, std::uint32_t* id,
                                                           std::uint8_t* msgType, std::uint8_t* lengthOrDlc,
                                                           std::uint8_t* data)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto next = s.tx.pop(channel);
    if (!next)
        return 0;
    const Frame& f = *next;
    *id = f.id;
    *msgType = f.type;
    *lengthOrDlc = f.lengthOrDlc;
    if (!f.data.empty())
        std::memcpy(data, f.data.data(), f.data.size());
    return 1;
}

__attribute__((visibility("default"))) int fakepcan_open_mode(std::uint16_t channel)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.open.find(channel);
    // 0 when the channel is not open, 1 for classic, 2 for FD. find() is used so that asking adds
    // no entry.
    return it == s.open.end() ? 0 : it->second;
}

__attribute__((visibility("default"))) const char* fakepcan_last_bit_timing()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The pointer refers to the state's own string, so callers copy it before the next
    // CAN_InitializeFD() or reset changes it.
    return s.lastBitTiming.c_str();
}

} // extern "C"

#endif // GANTREL_FAKE_VENDOR_LIBRARY
