// A stand-in for Kvaser CANlib built as a shared library: the calls the Kvaser adapter binds,
// over in-memory channels that the tests script through the fakecanlib_* control calls.
// Built only as the fake shared library (see CMakeLists.txt, which defines the guard below).
#ifdef GANTREL_FAKE_VENDOR_LIBRARY

#include "FakeFrameQueues.h"
#include "FakeVendorControl.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int kOk = 0;
// Answer of canRead() when the channel has no frame waiting.
constexpr int kNoMessage = -2;
constexpr int kNotFound = -3;
constexpr int kInvalidHandle = -10;

struct Frame
{
    long id;
    std::vector<std::uint8_t> data;
    unsigned flags;
};

struct Channel
{
    int number = 0;
    int flags = 0;
    bool onBus = false;
};

// The library's whole state, shared by the vendor calls and the control calls; each of them that
// touches it holds the mutex. Frames are queued by channel number rather than by handle, so they
// outlast canClose() and are shared by handles opened on the same channel.
struct State
{
    std::mutex mutex;
    bool failOpen = false;
    // Non-zero: the status canReadStatus() returns in place of its normal answer.
    int statusFailure = 0;
    int nextHandle = 1;
    std::map<int, Channel> handles;
    gantrel::test::fakes::FakeFrameQueues<int, Frame> rx; // by channel number
    gantrel::test::fakes::FakeFrameQueues<int, Frame> tx;
};

// Created on first use, which C++ makes thread-safe, so no call depends on the load order of the
// library's globals.
State& state()
{
    static State s;
    return s;
}

// The caller must hold the mutex, and use the pointer only while holding it, since canClose() and
// the reset erase entries.
Channel* find(State& s, int handle)
{
    const auto it = s.handles.find(handle);
    return it == s.handles.end() ? nullptr : &it->second;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void canInitializeLibrary() {}

// Gives out a new handle on each successful call, even for a channel that is already open. The
// handle starts off the bus, so canRead() and canWrite() refuse it until canBusOn().
__attribute__((visibility("default"))) int canOpenChannel(int channel, int flags)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.failOpen)
        return kNotFound;
    const int handle = s.nextHandle++;
    s.handles[handle] = Channel{channel, flags, false};
    return handle;
}

// Checks the handle and ignores the timing values, so a test cannot detect wrong bit timing
// through this call.
__attribute__((visibility("default"))) int canSetBusParams(int handle, long, unsigned, unsigned, unsigned, unsigned,
                                                           unsigned)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return find(s, handle) ? kOk : kInvalidHandle;
}

__attribute__((visibility("default"))) int canSetBusParamsFd(int handle, long, unsigned, unsigned, unsigned)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return find(s, handle) ? kOk : kInvalidHandle;
}

__attribute__((visibility("default"))) int canBusOn(int handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Channel* c = find(s, handle);
    if (!c)
        return kInvalidHandle;
    c->onBus = true;
    return kOk;
}

__attribute__((visibility("default"))) int canBusOff(int handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Channel* c = find(s, handle);
    if (!c)
        return kInvalidHandle;
    // Queued frames stay and can be read again after the next canBusOn().
    c->onBus = false;
    return kOk;
}

__attribute__((visibility("default"))) int canClose(int handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // erase() returns the number of entries removed, so closing a handle twice gives
    // kInvalidHandle the second time.
    return s.handles.erase(handle) ? kOk : kInvalidHandle;
}

__attribute__((visibility("default"))) int canWrite(int handle, long id, void* msg, unsigned dlc, unsigned flags)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Channel* c = find(s, handle);
    if (!c || !c->onBus)
        return kInvalidHandle;
    const auto* bytes = static_cast<const std::uint8_t*>(msg);
    // The bytes are copied, so the caller may reuse its buffer at once. At most 8 are kept: a dlc
    // of 12 stores 8 bytes, and fakecanlib_pop_tx() then reports 8.
    s.tx.push(c->number, Frame{id, std::vector<std::uint8_t>(bytes, bytes + std::min(dlc, 8u)), flags});
    return kOk;
}

// Takes the oldest scripted frame off the channel's queue without waiting. The output arguments
// are written only when the result is kOk.
__attribute__((visibility("default"))) int canRead(int handle, long* id, void* msg, unsigned* dlc, unsigned* flags,
                                                   unsigned long* time)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Channel* c = find(s, handle);
    if (!c || !c->onBus)
        return kInvalidHandle;
    const auto next = s.rx.pop(c->number);
    if (!next)
        return kNoMessage;
    const Frame& f = *next;
    *id = f.id;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!f.data.empty())
        std::memcpy(msg, f.data.data(), f.data.size());
    *dlc = static_cast<unsigned>(f.data.size());
    *flags = f.flags;
    // The caller may pass null for the time; otherwise each frame gets the same fixed value.
    if (time)
        *time = 1;
    return kOk;
}

__attribute__((visibility("default"))) int canReadStatus(int handle, unsigned long* flags)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Comes before the handle check, so a scripted failure is reported for unknown handles too.
    if (s.statusFailure)
        return s.statusFailure;
    if (!find(s, handle))
        return kInvalidHandle;
    *flags = 0;
    return kOk;
}

// Returns the state to its start between tests, except that nextHandle keeps counting. A handle
// left over from an earlier test therefore does not match one opened later.
__attribute__((visibility("default"))) void fakecanlib_reset()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.failOpen = false;
    s.statusFailure = 0;
    s.handles.clear();
    s.rx.clear();
    s.tx.clear();
}

__attribute__((visibility("default"))) void fakecanlib_set_fail_open(int fail)
{
    std::lock_guard lock(state().mutex);
    state().failOpen = fail != 0;
}

__attribute__((visibility("default"))) void fakecanlib_set_status_failure(int status)
{
    std::lock_guard lock(state().mutex);
    state().statusFailure = status;
}

// Needs no open handle: a frame queued in advance waits until a handle on that channel is on the
// bus and reads. The data is copied, and must hold at least dlc bytes.
__attribute__((visibility("default"))) void fakecanlib_push_rx(int channel, long id, const std::uint8_t* data,
                                                               unsigned dlc, unsigned flags)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.rx.push(channel, Frame{id, std::vector<std::uint8_t>(data, data + dlc), flags});
}

// Returns 1 and the oldest frame written to the channel, or 0 with the outputs untouched. The data
// buffer needs room for 8 bytes, the most canWrite() stores.
__attribute__((visibility("default"))) int fakecanlib_pop_tx(int channel, long* id, std::uint8_t* data, unsigned* dlc,
                                                             unsigned* flags)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto next = s.tx.pop(channel);
    if (!next)
        return 0;
    const Frame& f = *next;
    *id = f.id;
    if (!f.data.empty())
        std::memcpy(data, f.data.data(), f.data.size());
    *dlc = static_cast<unsigned>(f.data.size());
    *flags = f.flags;
    return 1;
}

__attribute__((visibility("default"))) int fakecanlib_is_on_bus(int channel)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Tests know channel numbers, not handles, so this searches the open handles; one of them on
    // the bus is enough.
    for (const auto& [handle, c] : s.handles) {
        if (c.number == channel && c.onBus)
            return 1;
    }
    return 0;
}

} // extern "C"

#endif // GANTREL_FAKE_VENDOR_LIBRARY
