#pragma once
// The parameter request protocol of one module, shared by plain, authenticated and factory-test
// requests: building and sending the 4-byte requests, single reads with their tries, batch
// reads paced on a schedule of deadlines, and the answers.
//
// Every running read is an exchange of its own, keyed by parameter id and listed with the
// engine only while the read runs; the engine's answer listener (registered by the module on
// its answer ids) offers each answer to the exchanges listed at that moment. An exchange that
// has ended takes no more answers, so a read never leaves a waiter behind and an answer never
// touches a piece whose read is over. Reads block their caller; any thread may run them except
// the UI thread and the interface's dispatcher threads, which carry the answers.
#include "connectivity/CANMessageListener.h"
#include "quorra/QorCANMessage.h"
#include "quorra/parameters/Param.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/PieceValues.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::quorra {

class QuorraModule;

class RequestEngine
{
public:
    // Which protocol a request speaks: the parameter ids or the motor's factory-test ids.
    enum class Channel { Parameters, FactoryTest };

    explicit RequestEngine(QuorraModule &module);
    ~RequestEngine();
    RequestEngine(const RequestEngine &) = delete;
    RequestEngine &operator=(const RequestEngine &) = delete;

    // The listener the module registers on its answer ids while an interface is bound.
    connectivity::CANMessageListener &answerListener() { return m_listener; }

    // Writes every frame of the message; false when a frame could not be handed over.
    bool sendMessage(const QorCANMessage &message);
    // One request for the piece on entry: the id word (bit 15 for a write), then the values.
    bool sendRequest(const parameters::Param &piece, QorCANMessage::CANID entry, bool write,
                     const parameters::PieceValues &values);
    // A single read with the channel's tries and time-outs; onceOnly gives up after the first
    // unanswered try.
    std::optional<parameters::PieceValues> readOne(Channel channel, const parameters::Param &piece,
                                                   QorCANMessage::CANID entry, bool onceOnly);
    // A batch read of the Reader's pieces into its results; true when every piece was answered.
    bool readBatch(parameters::Parameters &parameters);

private:
    class Exchange; // one running read
    class AnswerListener : public connectivity::CANMessageListener
    {
    public:
        explicit AnswerListener(RequestEngine &engine) : m_engine(engine) {}
        void receiveCANMessage(const connectivity::CANMessage &message) override;

    private:
        RequestEngine &m_engine;
    };
    using ExchangeList = std::vector<std::shared_ptr<Exchange>>;

    void deliver(const connectivity::CANMessage &frame);
    void list(const std::shared_ptr<Exchange> &exchange);
    void unlist(const std::shared_ptr<Exchange> &exchange);

    QuorraModule &m_module;
    AnswerListener m_listener{*this};
    mutable std::mutex m_mutex; // the list pointer only
    std::shared_ptr<const ExchangeList> m_exchanges;
};

} // namespace gantrel::quorra
