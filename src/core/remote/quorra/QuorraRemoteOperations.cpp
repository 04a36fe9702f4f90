#include "core/remote/quorra/QuorraRemoteOperations.h"

#include "connectivity/remote/ParasiteCAN.h"
#include "core/VertxManager.h"
#include "core/remote/RemoteSessionSocket.h"
#include "core/remote/Util.h"
#include "quorra/QorCANMessage.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/OutputConsole.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>

namespace gantrel::core::remote {

using connectivity::CANMessage;
using connectivity::remote::RemoteOperation;

QuorraRemoteOperations::QuorraRemoteOperations(Context context, Timings timings)
    : m_context(std::move(context)), m_timings(timings)
{
}

void QuorraRemoteOperations::deliver(const CANMessage& message)
{
    std::vector<std::shared_ptr<Latch>> waiting;
    {
        std::lock_guard lock(m_latchMutex);
        if (auto it = m_interestingIds.find(message.getId()); it != m_interestingIds.end())
            waiting = it->second;
    }
    if (!waiting.empty()) {
        const QByteArray data = message.dataBytes();
        for (const auto& latch : waiting)
            latch->release(data);
    }
}

void QuorraRemoteOperations::queue(const QByteArray& payload)
{
    bool refused = false;
    bool armTimer = false;
    std::optional<RefusalNotice::Told> told;
    bool startRunner = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_taken >= MAX_REMOTE_OPERATIONS) {
            refused = true;
            told = m_refusals.refused(1, RefusalNotice::Clock::now());
            armTimer = !m_refusalTimer && m_refusals.nextDue();
            m_refusalTimer = m_refusalTimer || armTimer;
        } else {
            m_waiting.push_back(payload);
            ++m_taken;
            startRunner = !m_runnerActive;
            m_runnerActive = true;
            if (startRunner)
                m_runnerHold = m_context.holdOwner();
        }
    }
    if (refused) {
        tellRefusals(told, armTimer);
        return;
    }
    // One pool worker takes the operations in turn, so the supporter's queue never holds more of
    // the pool (which also runs the session loop) than that.
    if (startRunner)
        VertxManager::getVertx()->start([this] { runQueued(); });
}

void QuorraRemoteOperations::tellRefusals(std::optional<RefusalNotice::Told> told, bool armTimer)
{
    if (told) {
        const QString text = QStringLiteral("Remote operation refused (%1 since the last answer): %2 remote operations "
                                            "are already waiting on this tool; send it again once they are answered")
                                 .arg(told->count)
                                 .arg(MAX_REMOTE_OPERATIONS);
        // The supporter's answer: queued by the socket, which writes it once the read that
        // brought the request is over.
        m_context.socket->send(Util::encodeChatMessage(text, m_context.socket->serviceTime()));
        if (told->console)
            utility::OutputConsole::error(QStringLiteral("Remote support: ") + text);
    }
    if (!armTimer)
        return;
    // The refusals held back are told when their second is over, on this (the socket's) thread;
    // the owner, and these operations with it, may be gone by then.
    std::chrono::milliseconds wait{0};
    {
        std::lock_guard lock(m_mutex);
        if (const auto due = m_refusals.nextDue())
            wait = std::max(wait, std::chrono::ceil<std::chrono::milliseconds>(*due - RefusalNotice::Clock::now()));
    }
    std::weak_ptr<const void> owner = m_context.holdOwner();
    QTimer::singleShot(wait, Qt::PreciseTimer, [this, owner] {
        const auto hold = owner.lock();
        if (!hold)
            return;
        std::optional<RefusalNotice::Told> due;
        bool again = false;
        {
            std::lock_guard lock(m_mutex);
            due = m_refusals.takeDue(RefusalNotice::Clock::now());
            again = m_refusals.nextDue().has_value();
            m_refusalTimer = again;
        }
        tellRefusals(due, again);
    });
}

void QuorraRemoteOperations::runQueued()
{
    std::shared_ptr<const void> hold; // goes last, after the lock: it may end the owner and these operations
    while (true) {
        QByteArray payload;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty() || !m_context.running()) {
                m_waiting.clear();
                m_taken = 0;
                m_runnerActive = false;
                m_refusals.rearm();
                hold = std::move(m_runnerHold);
                return;
            }
            payload = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        try {
            handle(payload);
        } catch (const std::exception& e) {
            if (auto console = utility::OutputConsole::instance())
                console->debugError(QStringLiteral("RemoteCustomerAuthenticator: remote operation: ")
                                    + QString::fromUtf8(e.what()));
        }
        std::lock_guard lock(m_mutex);
        --m_taken;
        // Room again: the next refusal is told to the technician too.
        m_refusals.rearm();
    }
}

void QuorraRemoteOperations::handle(const QByteArray& payload)
{
    if (payload.isEmpty())
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.constData());
    if (connectivity::remote::remoteOperationOf(bytes[0]) == RemoteOperation::READ_MS_TS_PARAMETERS)
        readMSParameters({bytes + 1, static_cast<std::size_t>(payload.size() - 1)});
}

void QuorraRemoteOperations::readMSParameters(std::span<const std::uint8_t> codes)
{
    using quorra::torquesensor::TSParametersMS;
    using Steady = std::chrono::steady_clock;
    const auto& relay = m_context.relay;
    const auto* owner = m_context.owner;
    const auto connectedHost = [&relay] {
        const auto host = relay->getHost();
        return host && host->isConnected();
    };
    if (codes.empty() || !connectedHost())
        return;
    std::vector<const TSParametersMS::TSParCmdReq*> wanted;
    for (std::uint8_t code : codes) {
        const auto& item = TSParametersMS::TSParCmdReq::of(static_cast<std::int8_t>(code));
        if (&item != &TSParametersMS::TSParCmdReq::NA)
            wanted.push_back(&item);
    }
    if (wanted.empty())
        return;
    // The answer must fit the peer's receive buffer: a request that cannot is not served.
    std::size_t answerSize = 0;
    for (const auto* item : wanted)
        answerSize += 1 + item->valueLength();
    if (answerSize > MAX_OPERATION_ANSWER) {
        if (auto console = utility::OutputConsole::instance())
            console->debugWarning(
                QStringLiteral("RemoteCustomerAuthenticator: a parameter read of %1 answer bytes was refused")
                    .arg(answerSize));
        return;
    }
    const std::int32_t responseId[] = {TS_COMMAND_RESPONSE_ID};
    relay->listenTo(responseId, owner);

    std::map<const TSParametersMS::TSParCmdReq*, QByteArray> values;
    const auto allRead = [&] {
        for (const auto* item : wanted)
            if (!values.contains(item))
                return false;
        return true;
    };
    for (int pass = 0; pass < m_timings.parameterPasses && connectedHost() && m_context.running(); ++pass) {
        for (const auto* item : wanted) {
            if (values.contains(item))
                continue;
            const quorra::QorCANMessage requestMessage(quorra::QorCANMessage::CANID::TSCmdReq,
                                                       {TS_READ_PARAMETER, item->id(), 0, 0, 0, 0, 0, 0});
            const auto frames = requestMessage.getCANMessagesToSend();
            const auto started = Steady::now();
            do {
                auto latch = std::make_shared<Latch>();
                {
                    std::lock_guard lock(m_latchMutex);
                    m_interestingIds[TS_COMMAND_RESPONSE_ID].push_back(latch);
                }
                relay->exclusiveWrite(std::span<const CANMessage>(frames.begin(), frames.end()), owner);
                const QByteArray answer = latch->awaitResult(m_timings.parameterWait).value_or(QByteArray());
                {
                    std::lock_guard lock(m_latchMutex);
                    auto& list = m_interestingIds[TS_COMMAND_RESPONSE_ID];
                    list.erase(std::remove(list.begin(), list.end(), latch), list.end());
                }
                if (answer.size() >= 3 && static_cast<std::uint8_t>(answer[0]) == TS_READ_PARAMETER
                    && static_cast<std::uint8_t>(answer[1]) == TS_STATE_OK) {
                    values[item] = answer.mid(2, static_cast<qsizetype>(item->valueLength()));
                    break;
                }
            } while (Steady::now() - started < m_timings.parameterWait && m_context.running());
        }
        if (allRead())
            break;
    }
    if (values.empty())
        return;
    if (!allRead()) {
        if (auto console = utility::OutputConsole::instance())
            console->debugWarning(QStringLiteral("RemoteCustomerAuthenticator: not every torque-sensor parameter "
                                                 "answered; nothing sent"));
        return;
    }
    std::array<std::uint8_t, MAX_OPERATION_ANSWER> answer{};
    std::size_t length = 0;
    for (const auto* item : wanted) {
        const QByteArray& value = values[item];
        answer[length++] = item->id();
        std::memcpy(answer.data() + length, value.constData(), static_cast<std::size_t>(value.size()));
        length += static_cast<std::size_t>(value.size());
    }
    m_context.socket->write(Util::encodeRemoteOperation(RemoteOperation::READ_MS_TS_PARAMETERS, {answer.data(), length}));
}

} // namespace gantrel::core::remote
