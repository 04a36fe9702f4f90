/*
 * Plays the unit's end of a half-duplex block link, driven by the opens, reads and writes of
 * whoever uses the device. A write reaches onWrite, which moves the link state on and, when a
 * transfer ends, passes the assembled bytes to handleRequest; answerRequest then records the frame
 * and puts timed answers in m_outgoing. A read on an idle link starts the first answer that is
 * due, and the tool's acknowledgements draw out its blocks one at a time. Both paths share their
 * state under m_unitMutex, which is not recursive, so code running under it must not call a method
 * that locks it.
 */
#include "support/arvion/SimulatedTorvelUnit.h"

#include "support/arvion/XmodemPackets.h"

#include <algorithm>

namespace gantrel::test::arvion {

namespace {

using Clock = std::chrono::steady_clock;
using Link = connectivity::xmodem::XmodemModel;

// Packs a request's two bytes into one map key: [3, 5] gives 3 * 256 + 5 = 773. The case labels
// below spell out the same formula, so the two must stay alike.
int keyOf(std::uint8_t group, std::uint8_t item)
{
    return group << 8 | item;
}

} // namespace

QByteArray SimulatedTorvelUnit::Reply::message() const
{
    QByteArray m;
    m.append(static_cast<char>(group));
    m.append(static_cast<char>(item));
    m.append(payload);
    // The cut counts group and item too: length 2 leaves no payload and 0 or less leaves an empty
    // message. A length beyond the end changes nothing.
    if (length)
        m = m.left(std::max(*length, 0));
    return m;
}

SimulatedTorvelUnit::SimulatedTorvelUnit(std::string path, std::uint16_t productId, std::string product)
    : SimulatedTorvelUnit(std::move(path), productId, std::move(product), Timings{})
{
}

SimulatedTorvelUnit::SimulatedTorvelUnit(std::string path, std::uint16_t productId, std::string product, Timings timings)
    : ScriptedHidDevice(Info{std::move(path), kVendorId, productId, "SIM1", "sim", std::move(product)})
    , m_timings(timings)
{
    // The responder captures this, which is why the destructor has to take it out again.
    setResponder([this](const QByteArray& report) { onWrite(report); });
    // Short empty reads keep the link turning quickly between transfers.
    setMaxWait(std::chrono::milliseconds(1));
}

SimulatedTorvelUnit::~SimulatedTorvelUnit()
{
    // The base class outlives this class's members, so the responder goes first; a later write can
    // then no longer reach onWrite.
    setResponder(nullptr);
    // Declared outside the locked block so that the join comes at the end of the body, while the
    // members a running hook may use still exist. Joining under the lock would deadlock with a
    // hook that calls a locking method.
    utility::WorkerThread hook;
    {
        std::lock_guard lock(m_unitMutex);
        hook = std::move(m_hookThread);
    }
    // hook's destructor joins it, outside the unit's lock.
}

// Tells where a request ends inside its padded blocks: a 504-byte battery chunk arrives as 16
// blocks, 512 bytes, and the last 8 are dropped. A request with a body needs its own case here, or
// only its group and item are kept.
int SimulatedTorvelUnit::frameLength(std::uint8_t group, std::uint8_t item)
{
    switch (keyOf(group, item)) {
    case 3 << 8 | 1:
        return 42;
    case 3 << 8 | 4:
        return 10;
    case 3 << 8 | 5:
        return 44;
    case 6 << 8 | 7:
        return 7;
    case 16 << 8 | 1:
        return 504;
    default:
        return 2;
    }
}

// ---- behaviour ------------------------------------------------------------------------------

void SimulatedTorvelUnit::setKeepsRidingBehaviour(bool keeps)
{
    std::lock_guard lock(m_unitMutex);
    m_keepsRidingBehaviour = keeps;
}

// Splits the message into numbered packets, rounding the block count up: 42 bytes give (42 + 31) /
// 32 = 2 blocks, the second holding 10 bytes. Numbers start at 1 and wrap in 8 bits, so the 256th
// block carries 0. An empty message still gets one block, for which the bounds below yield a
// length of 0.
SimulatedTorvelUnit::MessagePtr SimulatedTorvelUnit::makeMessage(const QByteArray& bytes)
{
    auto message = std::make_shared<Message>();
    message->bytes = bytes;
    const auto length = static_cast<std::size_t>(bytes.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t blocks = std::max<std::size_t>(1, (length + Link::kBlockSize - 1) / Link::kBlockSize);
    message->packets.reserve(blocks);
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t from = block * Link::kBlockSize;
        message->packets.push_back(XmodemPackets::packet(static_cast<std::uint8_t>(block + 1),
                                                         data + std::min(from, length),
                                                         from < length ? std::min(Link::kBlockSize, length - from) : 0));
    }
    return message;
}

std::vector<SimulatedTorvelUnit::Prepared> SimulatedTorvelUnit::prepare(const std::vector<Reply>& replies)
{
    std::vector<Prepared> prepared;
    prepared.reserve(replies.size());
    // A dropped reply keeps its place with a null message, which enqueue skips. The delay stays
    // relative here and becomes a due time anew for each request.
    for (const Reply& r : replies)
        prepared.push_back(Prepared{r.drop ? nullptr : makeMessage(r.message()), r.delay});
    return prepared;
}

std::vector<SimulatedTorvelUnit::MessagePtr> SimulatedTorvelUnit::liveMessages(const std::vector<QByteArray>& payloads)
{
    std::vector<MessagePtr> messages;
    messages.reserve(payloads.size());
    for (const QByteArray& payload : payloads)
        messages.push_back(makeMessage(answer(4, 1, payload).message()));
    return messages;
}

void SimulatedTorvelUnit::setAnswers(std::uint8_t group, std::uint8_t item, std::vector<Reply> replies)
{
    // The packets are built before the lock is taken, so a transfer under way is not held up.
    // Answers already in m_outgoing are not changed by the new set.
    auto prepared = prepare(replies);
    std::lock_guard lock(m_unitMutex);
    m_answers[keyOf(group, item)] = std::move(prepared);
}

void SimulatedTorvelUnit::setAnswer(std::uint8_t group, std::uint8_t item, const QByteArray& payload)
{
    setAnswers(group, item, {answer(group, item, payload)});
}

void SimulatedTorvelUnit::clearAnswers(std::uint8_t group, std::uint8_t item)
{
    std::lock_guard lock(m_unitMutex);
    m_answers.erase(keyOf(group, item));
}

void SimulatedTorvelUnit::push(const Reply& reply)
{
    std::lock_guard lock(m_unitMutex);
    // The delay counts from this call, and the message leaves with a later read that finds the
    // link idle.
    enqueue(reply, Clock::now());
}

// The handler is called with m_unitMutex held, so it must not call the unit's locking methods,
// such as push or setAnswer; it returns its replies instead.
void SimulatedTorvelUnit::setRequestHandler(RequestHandler handler)
{
    std::lock_guard lock(m_unitMutex);
    m_handler = std::move(handler);
}

// Only swaps the series and rewinds it. Whether it is streamed depends on m_streaming, which the
// requests [4,1] and [4,2] switch.
void SimulatedTorvelUnit::setLiveData(std::vector<QByteArray> payloads)
{
    auto messages = liveMessages(payloads);
    std::lock_guard lock(m_unitMutex);
    m_liveData = std::move(messages);
    m_liveIndex = 0;
}

void SimulatedTorvelUnit::setLiveDataOnRequest(std::uint8_t group, std::uint8_t item, std::vector<QByteArray> payloads)
{
    auto messages = liveMessages(payloads);
    std::lock_guard lock(m_unitMutex);
    m_liveDataOnRequest[keyOf(group, item)] = std::move(messages);
}

bool SimulatedTorvelUnit::isStreaming() const
{
    std::lock_guard lock(m_unitMutex);
    return m_streaming;
}

void SimulatedTorvelUnit::setAcknowledgeBatteryChunks(bool acknowledge)
{
    std::lock_guard lock(m_unitMutex);
    m_ackChunks = acknowledge;
}

void SimulatedTorvelUnit::setRestartHook(std::function<void()> hook)
{
    std::lock_guard lock(m_unitMutex);
    m_restartHook = std::move(hook);
}

void SimulatedTorvelUnit::enqueue(const Reply& reply, Clock::time_point now)
{
    if (reply.drop)
        return;
    m_outgoing.push_back(Pending{makeMessage(reply.message()), now + reply.delay});
}

// Shares the packets built by prepare, so a repeated request costs a pointer copy and not a new
// split into blocks.
void SimulatedTorvelUnit::enqueue(const Prepared& reply, Clock::time_point now)
{
    if (!reply.message)
        return; // dropped
    m_outgoing.push_back(Pending{reply.message, now + reply.delay});
}

// ---- what was received ----------------------------------------------------------------------

std::vector<QByteArray> SimulatedTorvelUnit::receivedFrames() const
{
    std::lock_guard lock(m_unitMutex);
    return m_received;
}

std::vector<QByteArray> SimulatedTorvelUnit::receivedFrames(std::uint8_t group, std::uint8_t item) const
{
    std::vector<QByteArray> out;
    // Filters a copy taken by the other overload, which does the locking; taking the lock here as
    // well would deadlock.
    for (const QByteArray& f : receivedFrames())
        if (f.size() >= 2 && static_cast<std::uint8_t>(f.at(0)) == group && static_cast<std::uint8_t>(f.at(1)) == item)
            out.push_back(f);
    return out;
}

bool SimulatedTorvelUnit::waitForFrames(std::uint8_t group, std::uint8_t item, std::size_t count)
{
    return waitForFrames(group, item, count, m_timings.waitLimit);
}

// Counts all matching frames since the unit was made, not just those arriving during the call: to
// wait for a second [3,5], pass 2. Reading bytes 0 and 1 unchecked relies on onWrite passing on no
// request shorter than two bytes and on frameLength never being below 2.
bool SimulatedTorvelUnit::waitForFrames(std::uint8_t group, std::uint8_t item, std::size_t count,
                                        std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_unitMutex);
    return m_unitChanged.wait_for(lock, limit, [&] {
        return static_cast<std::size_t>(std::count_if(m_received.begin(), m_received.end(),
                                                      [&](const QByteArray& f) {
                                                          return static_cast<std::uint8_t>(f.at(0)) == group
                                                                 && static_cast<std::uint8_t>(f.at(1)) == item;
                                                      }))
               >= count;
    });
}

// An empty queue is not enough, because a message leaves m_outgoing when its transfer starts; the
// state shows whether it is still in flight. Delayed answers hold the wait up too. Another thread
// must keep reading and writing meanwhile, since nothing else moves the link.
bool SimulatedTorvelUnit::waitUntilSent(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_unitMutex);
    return m_unitChanged.wait_for(lock, limit, [&] {
        return m_outgoing.empty() && (m_state == LinkState::Idle || m_state == LinkState::Receiving);
    });
}

std::size_t SimulatedTorvelUnit::sentMessages() const
{
    std::lock_guard lock(m_unitMutex);
    return m_sent;
}

// ---- the link -------------------------------------------------------------------------------

bool SimulatedTorvelUnit::open()
{
    // The base class's open count tells a new session from a repeated open. A repeated one must
    // not reset a transfer in progress.
    const int sessions = openCount();
    if (!ScriptedHidDevice::open())
        return false;
    if (openCount() == sessions)
        return true; // open already
    std::lock_guard lock(m_unitMutex);
    m_state = LinkState::Idle;
    m_incoming.clear();
    m_sending.reset();
    m_block = 0;
    clearInput();
    m_unitChanged.notify_all();
    return true;
}

// The unlocked look at m_state is only a shortcut: startTransferIfIdle checks the state again
// under the lock before it changes anything.
int SimulatedTorvelUnit::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    // Input is queued only here and by the link's own writes, so an idle unit with nothing to
    // send has nothing to wait for: the read is empty at once instead of after its time-out.
    // While a transfer is in flight its next report is queued by the link's own writes: there is
    // nothing to start, and the lock is not needed to see that.
    const bool nothingToCome = m_state.load(std::memory_order_relaxed) == LinkState::Idle && startTransferIfIdle();
    return ScriptedHidDevice::read(buffer, nothingToCome ? 0 : timeoutMs);
}

bool SimulatedTorvelUnit::startTransferIfIdle()
{
    // Unread reports block a new start, so the tool gets the ACK_EOT of its own request before the
    // SOT of the answer.
    std::lock_guard lock(m_unitMutex);
    if (m_state != LinkState::Idle || pendingReports() > 0)
        return false;
    if (m_outgoing.empty() && !(m_streaming && !m_liveData.empty()))
        return true;
    const auto now = Clock::now();
    // At most one live message is queued per call, and the next is timed from now, so a pause in
    // reading causes no burst afterwards. With three payloads the index goes 0, 1, 2, 2 and so on.
    if (m_streaming && !m_liveData.empty() && now >= m_nextLive) {
        const MessagePtr& message = m_liveData[std::min(m_liveIndex, m_liveData.size() - 1)];
        if (m_liveIndex + 1 < m_liveData.size())
            ++m_liveIndex;
        m_outgoing.push_back(Pending{message, now});
        m_nextLive = now + m_timings.livePeriod;
    }
    // Takes the first message that is due, not simply the front one, so an answer held back by a
    // long delay does not block those queued behind it.
    const auto due = std::find_if(m_outgoing.begin(), m_outgoing.end(), [&](const Pending& p) { return p.due <= now; });
    if (due == m_outgoing.end())
        return false;
    // m_sending keeps the message alive after its queue entry is erased, for repeated blocks and
    // for a refused start.
    m_sending = due->message;
    m_outgoing.erase(due);
    m_block = 0;
    m_state = LinkState::SendStart;
    queueReport(XmodemPackets::one(Link::SOT));
    return false;
}

void SimulatedTorvelUnit::queueBlock()
{
    // The transfer ends after the block that holds the last byte, so m_block names a packet.
    queueReport(m_sending->packets[m_block]);
}

void SimulatedTorvelUnit::onWrite(const QByteArray& report)
{
    // Byte 0 is the report id and byte 1 the control byte; a report without both is ignored.
    if (report.size() < 2)
        return;
    const auto control = static_cast<std::uint8_t>(report.at(1));
    QByteArray request;
    {
        std::lock_guard lock(m_unitMutex);
        switch (m_state.load()) {
        case LinkState::Idle:
        case LinkState::Receiving:
            if (control == Link::SOT) {
                // A SOT in the middle of a reception starts over: the bytes so far are discarded
                // and numbering returns to 1.
                m_state = LinkState::Receiving;
                m_incoming.clear();
                m_expectedBlock = 1;
                queueReport(XmodemPackets::one(Link::ACK_SOT));
            } else if (m_state == LinkState::Receiving && control == Link::SOH) {
                // A view of the packet behind the report id: no copy per block.
                const QByteArray packet = QByteArray::fromRawData(
                    report.constData() + 1, std::min(report.size() - 1, static_cast<qsizetype>(Link::kPacketSize)));
                if (XmodemPackets::isGood(packet, m_expectedBlock)) {
                    // The data follows SOH, number and complement, hence the offset of 3.
                    // m_expectedBlock wraps from 255 to 0, in step with 8-bit block numbers.
                    m_incoming.append(packet.constData() + 3, static_cast<qsizetype>(Link::kBlockSize));
                    ++m_expectedBlock;
                    queueReport(XmodemPackets::one(Link::ACK));
                } else {
                    // The expected number stays as it is, so the tool has to send the same block
                    // again.
                    queueReport(XmodemPackets::one(Link::NAK));
                }
            } else if (m_state == LinkState::Receiving && control == Link::EOT) {
                queueReport(XmodemPackets::one(Link::ACK_EOT));
                m_state = LinkState::Idle;
                // Handed out of the locked block, because handleRequest takes the same lock
                // itself.
                request = m_incoming;
            } else if (control == Link::CAN) {
                m_state = LinkState::Idle;
            }
            break;
        case LinkState::SendStart:
            if (control == Link::ACK_SOT) {
                m_state = LinkState::Sending;
                queueBlock();
            } else if (control == Link::NAK_SOT) {
                // Refused: offer the message again at the next idle read.
                m_outgoing.push_front(Pending{m_sending, Clock::now()});
                m_state = LinkState::Idle;
            }
            break;
        case LinkState::Sending:
            if (control == Link::ACK) {
                ++m_block;
                // m_block now counts the acknowledged blocks. For 42 bytes, 1 * 32 is short of the
                // end and block index 1 follows; 2 * 32 covers it and EOT goes out. An empty
                // message ends after its single block.
                if (m_block * Link::kBlockSize >= static_cast<std::size_t>(m_sending->bytes.size())) {
                    m_state = LinkState::SendEnd;
                    queueReport(XmodemPackets::one(Link::EOT));
                } else {
                    queueBlock();
                }
            } else if (control == Link::NAK) {
                queueBlock();
            } else if (control == Link::CAN) {
                // A cancelled message is neither offered again nor counted in m_sent, but
                // waitUntilSent has to be woken for it.
                m_state = LinkState::Idle;
                m_unitChanged.notify_all();
            }
            break;
        case LinkState::SendEnd:
            if (control == Link::ACK_EOT) {
                m_state = LinkState::Idle;
                ++m_sent;
                m_unitChanged.notify_all();
            } else if (control == Link::NAK_EOT) {
                queueReport(XmodemPackets::one(Link::EOT));
            }
            break;
        }
    }
    // Empty unless an EOT has just completed a reception, and also when that reception brought no
    // block.
    if (request.size() >= 2)
        handleRequest(request);
}

void SimulatedTorvelUnit::handleRequest(const QByteArray& padded)
{
    const auto group = static_cast<std::uint8_t>(padded.at(0));
    const auto item = static_cast<std::uint8_t>(padded.at(1));
    const QByteArray frame = padded.left(frameLength(group, item));
    std::function<void()> restart;
    {
        std::lock_guard lock(m_unitMutex);
        answerRequest(frame, restart);
    }
    if (restart) {
        // The hook may call into the unit: the previous hook thread is joined outside the lock.
        utility::WorkerThread previous;
        {
            std::lock_guard lock(m_unitMutex);
            previous = std::move(m_hookThread);
        }
        // Ends the wait for the previous hook before the next thread starts, so two hooks do not
        // overlap.
        previous = utility::WorkerThread();
        std::lock_guard lock(m_unitMutex);
        m_hookThread = utility::WorkerThread("SimTorvelHook", std::move(restart));
    }
}

// The order matters: the frame is recorded and its live series put in place first, so both happen
// even when the handler then takes the request over.
void SimulatedTorvelUnit::answerRequest(const QByteArray& frame, std::function<void()>& restart)
{
    const auto group = static_cast<std::uint8_t>(frame.at(0));
    const auto item = static_cast<std::uint8_t>(frame.at(1));
    m_received.push_back(frame);
    m_unitChanged.notify_all();
    const auto now = Clock::now();
    if (const auto series = m_liveDataOnRequest.find(keyOf(group, item)); series != m_liveDataOnRequest.end()) {
        m_liveData = series->second;
        m_liveIndex = 0;
    }

    if (m_handler) {
        // An empty list is also a decision: nothing is answered, and the rules below, streaming
        // and restart included, are skipped. Only nullopt falls through to them.
        if (const auto replies = m_handler(frame)) {
            for (const Reply& r : *replies)
                enqueue(r, now);
            return;
        }
    }
    switch (keyOf(group, item)) {
    case 4 << 8 | 1:
        m_streaming = true;
        // Makes the first live message due at once instead of one period later.
        m_nextLive = now;
        break;
    case 4 << 8 | 2:
        m_streaming = false;
        break;
    case 5 << 8 | 1:
        // Only copied out here; handleRequest starts it after the lock is released.
        restart = m_restartHook;
        break;
    // Bytes 2 to 19 of the write replace whatever answer was set for [3,6]; a shorter frame leaves
    // that answer alone.
    case 3 << 8 | 5:
        // The write's body has the layout of the read's answer.
        if (m_keepsRidingBehaviour && frame.size() >= 2 + 18)
            m_answers[keyOf(3, 6)] = prepare({answer(3, 6, frame.mid(2, 18))});
        break;
    case 16 << 8 | 1:
        // Echoes bytes 2 and 3, the chunk's number: a frame starting 16, 1, 5, 0 is answered with
        // 16, 1, 5, 0.
        if (m_ackChunks && frame.size() >= 4)
            enqueue(answer(16, 1, frame.mid(2, 2)), now);
        break;
    default:
        break;
    }
    // Answers set by a test come on top of what the rules above queued. Each delay runs from the
    // request's arrival, not from the answer before it.
    const auto it = m_answers.find(keyOf(group, item));
    if (it != m_answers.end())
        for (const Prepared& r : it->second)
            enqueue(r, now);
}

} // namespace gantrel::test::arvion
