#pragma once
// Per-channel frame queues of the fake vendor libraries (FakePcanLibrary, FakeCanlib), shared as
// a header because each fake is its own shared library. Not locked: callers hold their state's
// mutex.
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace gantrel::test::fakes {

template <typename Key, typename Frame>
class FakeFrameQueues
{
public:
    void push(const Key& channel, Frame frame) { m_queues[channel].push_back(std::move(frame)); }

    // The oldest frame of the channel, taken off its queue; nothing while the queue is empty.
    std::optional<Frame> pop(const Key& channel)
    {
        const auto it = m_queues.find(channel);
        if (it == m_queues.end() || it->second.empty())
            return std::nullopt;
        Frame frame = std::move(it->second.front());
        it->second.pop_front();
        return frame;
    }

    void clear() { m_queues.clear(); }

private:
    std::map<Key, std::deque<Frame>> m_queues;
};

} // namespace gantrel::test::fakes
