#pragma once
// The supporter's remote operations on the Quorra bike's modules during a session: each one is
// queued as it arrives on the session socket (up to MAX_REMOTE_OPERATIONS taken at once, the
// rest refused with a chat answer to the supporter and a console line for the technician, each
// at most once a second and counting the refusals since the last one, RefusalNotice) and
// run in turn by one pool task. The one operation there is reads torque-sensor parameters through
// the CAN relay and answers the supporter on the session socket.
//
// Threads: queue comes from the socket's thread, the queue runs on the networking instance's
// pool, deliver comes from the CAN relay's threads.
#include "connectivity/CANMessage.h"
#include "core/remote/RefusalNotice.h"
#include "core/remote/RemoteOperations.h"

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::utility {
template <typename T>
class OneTimeCountDownLatch;
} // namespace gantrel::utility

namespace gantrel::core::remote {

class QuorraRemoteOperations : public RemoteOperations
{
public:
    // Largest answer of a torque-sensor parameter read sent to the peer.
    static constexpr std::size_t MAX_OPERATION_ANSWER = 1024;
    // Remote operations taken at once (the one running and those waiting); more are refused,
    // with a chat answer to the supporter and a console line for the technician. A supporter's
    // tool asks for one parameter read and waits for its answer (up to a few seconds); room for
    // a few more covers repeated clicks, and each waiting one keeps its frame (2 KiB at most).
    static constexpr std::size_t MAX_REMOTE_OPERATIONS = 4;
    static constexpr std::int32_t TS_COMMAND_REQUEST_ID = 0x302;
    static constexpr std::int32_t TS_COMMAND_RESPONSE_ID = 0x312;
    static constexpr std::uint8_t TS_READ_PARAMETER = 0x31;
    static constexpr std::uint8_t TS_STATE_OK = 0x80;

    struct Timings
    {
        std::chrono::milliseconds parameterWait{1500}; // one torque-sensor parameter, per pass
        int parameterPasses = 3;
    };

    QuorraRemoteOperations(Context context, Timings timings);

    // On the socket's thread: takes an operation (its code and arguments) into the queue, or
    // refuses it when MAX_REMOTE_OPERATIONS are taken already.
    void queue(const QByteArray& payload) override;
    // One operation's code and arguments.
    void handle(const QByteArray& payload);
    void readMSParameters(std::span<const std::uint8_t> codes);

    // A frame the bike sent through the relay: released to the reads waiting for its id.
    void deliver(const connectivity::CANMessage& message) override;

private:
    // On the pool: runs the queued operations in turn until none is left or the session ends.
    void runQueued();
    // On the socket's thread: tells a refusal that is due, and arms a timer for those held back.
    void tellRefusals(std::optional<RefusalNotice::Told> told, bool armTimer);

    const Context m_context;
    const Timings m_timings;

    // Waits for torque-sensor answers, by CAN id.
    using Latch = utility::OneTimeCountDownLatch<QByteArray>;
    std::mutex m_latchMutex;
    std::map<std::int32_t, std::vector<std::shared_ptr<Latch>>> m_interestingIds;

    std::mutex m_mutex;
    std::deque<QByteArray> m_waiting;
    std::size_t m_taken = 0;     // waiting and running, at most MAX_REMOTE_OPERATIONS
    bool m_runnerActive = false; // a pool task takes the queue
    // The owner, kept alive by the pool task's run. Held here rather than in the task, whose
    // hand-over inside the pool is ordered by locks that ThreadSanitizer does not see: the task
    // carries a bare pointer, and the run's first step takes m_mutex.
    std::shared_ptr<const void> m_runnerHold;
    RefusalNotice m_refusals;    // under m_mutex
    bool m_refusalTimer = false; // under m_mutex: the timer for the held-back refusals runs
};

} // namespace gantrel::core::remote
