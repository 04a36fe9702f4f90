#include "quorra/RequestEngine.h"

#include "connectivity/CANif.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "quorra/parameters/FCT_PARAM_RESPONSE_RESULT.h"
#include "quorra/parameters/PARAM_RESPONSE_RESULT.h"
#include "quorra/parameters/ParamResponse.h"
#include "quorra/parameters/ReadableParameter.h"
#include "utility/MyStruct.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <span>
#include <stdexcept>
#include <stop_token>

namespace gantrel::quorra {

using connectivity::CANif;
using connectivity::CANMessage;
using parameters::Param;
using parameters::ParamResponse;
using parameters::Parameters;
using parameters::PieceValues;
using CANID = QorCANMessage::CANID;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The plain bytes of an answer: an authenticated frame's payload is its four data bytes
// followed by the block's CRC, which is no part of the answer.
std::span<const std::uint8_t> answerBytes(const QorCANMessage &message)
{
    const auto payload = message.payload();
    return message.securityLevel() > 0 ? payload.first(std::min<std::size_t>(payload.size(), 4)) : payload;
}

// Unpacks a success answer's value bytes with "<" + the piece's value format; false when they
// cannot be decoded (a field ends past the data, or more fields than a piece holds).
bool decodeValues(const Param &piece, std::span<const std::uint8_t> data, PieceValues &out)
{
    out.clear();
    const std::string_view mask = piece.getValueMask();
    if (mask.empty())
        return true;
    if (mask.size() > 14)
        return false;
    std::array<char, 16> format{'<'};
    std::copy(mask.begin(), mask.end(), format.begin() + 1);
    std::array<std::int64_t, 16> numbers{};
    std::size_t n = 0;
    try {
        n = utility::MyStruct::unpack(std::string_view(format.data(), mask.size() + 1), data, numbers);
    } catch (const std::out_of_range &) {
        return false;
    }
    if (n > PieceValues::Capacity)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::int32_t>(numbers[i]));
    return true;
}

PieceValues zerosFor(const Param &piece)
{
    PieceValues zeros;
    const std::size_t n = std::min(piece.getValueMask().size(), PieceValues::Capacity);
    for (std::size_t i = 0; i < n; ++i)
        zeros.push_back(0);
    return zeros;
}

QString nameOf(const Param &piece)
{
    const std::string_view n = piece.name();
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

bool isInvalidParam(RequestEngine::Channel channel, std::span<const std::uint8_t> data)
{
    if (channel == RequestEngine::Channel::FactoryTest)
        return parameters::fctParamResponseResultOf(data) == parameters::FCT_PARAM_RESPONSE_RESULT::INVALID_PARAM;
    return parameters::paramResponseResultOf(data) == parameters::PARAM_RESPONSE_RESULT::INVALID_PARAM;
}

// Sleeps until the deadline; false as soon as the current worker thread is asked to stop.
bool sleepUntil(SteadyClock::time_point deadline)
{
    const std::stop_token token = utility::ThisThread::stopToken();
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    cv.wait_until(lock, token, deadline, [] { return false; });
    return !token.stop_requested();
}

} // namespace

// --- one running read -----------------------------------------------------------------------

class RequestEngine::Exchange
{
public:
    enum class Mode { Single, Batch };
    struct Entry
    {
        std::uint32_t id = 0;
        const Param *piece = nullptr;
        bool answered = false;
        bool ok = false;                       // batch: a success answer was decoded
        PieceValues values;                    // batch: its numbers
        std::optional<ParamResponse> response; // single: the answer of the current try

        static Entry of(std::uint32_t id, const Param *piece)
        {
            Entry e;
            e.id = id;
            e.piece = piece;
            return e;
        }
    };

    Exchange(Mode mode, Channel channel, std::vector<Entry> entries, const QuorraModule &module)
        : m_mode(mode), m_channel(channel), m_module(module), m_entries(std::move(entries))
    {
    }

    Channel channel() const { return m_channel; }

    // An answer for this exchange's channel; taken while the exchange is open.
    void offer(std::uint32_t id, bool errorBit, std::span<const std::uint8_t> data)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            Entry *entry = find(id);
            if (entry == nullptr)
                return;
            if (m_mode == Mode::Single)
                takeSingle(*entry, errorBit, data);
            else
                takeBatch(*entry, errorBit, data);
        }
        m_changed.notify_all();
    }

    // Forgets the current answer of entry i (before a try's request goes out).
    void arm(std::size_t i)
    {
        std::lock_guard lock(m_mutex);
        m_entries[i].response.reset();
    }

    std::optional<ParamResponse> awaitResponse(std::size_t i, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, utility::ThisThread::stopToken(), SteadyClock::now() + timeout,
                             [&] { return m_entries[i].response.has_value(); });
        return m_entries[i].response;
    }

    void awaitComplete(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, utility::ThisThread::stopToken(), SteadyClock::now() + timeout,
                             [&] { return m_answered == m_entries.size(); });
    }

    bool isAnswered(std::size_t i) const
    {
        std::lock_guard lock(m_mutex);
        return m_entries[i].answered;
    }
    std::size_t unanswered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size() - m_answered;
    }
    std::size_t size() const { return m_entries.size(); }
    const Param &piece(std::size_t i) const { return *m_entries[i].piece; }

    // Takes no answer from now on; entries() may be read afterwards.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    const std::vector<Entry> &entries() const { return m_entries; }
    const Entry *entryFor(std::uint32_t id) const
    {
        for (const Entry &e : m_entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }

private:
    Entry *find(std::uint32_t id)
    {
        for (Entry &e : m_entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }

    bool isError(std::uint32_t id, bool errorBit) const
    {
        return m_channel == Channel::FactoryTest ? errorBit : m_module.isErrorAnswer(id, errorBit);
    }

    void takeSingle(Entry &entry, bool errorBit, std::span<const std::uint8_t> data)
    {
        const bool error = isError(entry.id, errorBit);
        if (m_channel == Channel::Parameters && error) {
            if (data.empty()) {
                QuorraModule::debugError(QStringLiteral("Dropped error answer without result code of ")
                                         + m_module.roleText());
                return;
            }
            if (parameters::paramResponseResultOf(data) == parameters::PARAM_RESPONSE_RESULT::OK)
                return;
        }
        entry.response.emplace(error, data);
        if (!entry.answered) {
            entry.answered = true;
            ++m_answered;
        }
    }

    void takeBatch(Entry &entry, bool errorBit, std::span<const std::uint8_t> data)
    {
        const Param &piece = *entry.piece;
        const QString role = m_module.roleText();
        if (!isError(entry.id, errorBit)) {
            PieceValues values;
            if (!decodeValues(piece, data, values)) {
                QuorraModule::debugError(QStringLiteral("Dropped undecodable answer for ") + role
                                         + QStringLiteral(" param ") + nameOf(piece));
                return;
            }
            store(entry, true, values);
            return;
        }
        if (data.empty()) {
            QuorraModule::debugError(QStringLiteral("Dropped error answer without result code for ") + role
                                     + QStringLiteral(" param ") + nameOf(piece));
            return;
        }
        const auto result = parameters::paramResponseResultOf(data);
        if (result == parameters::PARAM_RESPONSE_RESULT::OK)
            return;
        if (result == parameters::PARAM_RESPONSE_RESULT::INVALID_PARAM)
            store(entry, false, {});
        QuorraModule::debugError(QStringLiteral("Error reading ") + role + QStringLiteral(" param ") + nameOf(piece)
                                 + QStringLiteral(": ") + parameters::toString(result));
    }

    void store(Entry &entry, bool ok, const PieceValues &values)
    {
        if (!entry.answered)
            ++m_answered;
        entry.answered = true;
        entry.ok = ok;
        entry.values = values;
    }

    const Mode m_mode;
    const Channel m_channel;
    const QuorraModule &m_module;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<Entry> m_entries;
    std::size_t m_answered = 0;
    bool m_closed = false;
};

// --- the engine -----------------------------------------------------------------------------

RequestEngine::RequestEngine(QuorraModule &module)
    : m_module(module), m_exchanges(std::make_shared<const ExchangeList>())
{
}

RequestEngine::~RequestEngine() = default;

void RequestEngine::AnswerListener::receiveCANMessage(const CANMessage &message)
{
    m_engine.deliver(message);
}

void RequestEngine::deliver(const CANMessage &frame)
{
    const QorCANMessage message(frame);
    if (!message.valid())
        return;
    const auto &wiring = m_module.getWiring();
    Channel channel = Channel::Parameters;
    if (m_module.hasParameterIds() && (message.canId() == wiring.resp || message.canId() == wiring.respAuth))
        channel = Channel::Parameters;
    else if (wiring.respTest && message.canId() == *wiring.respTest)
        channel = Channel::FactoryTest;
    else
        return;
    const auto bytes = answerBytes(message);
    if (bytes.size() < 2) {
        QuorraModule::debugError((channel == Channel::FactoryTest ? QStringLiteral("Dropped short factory-test answer of ")
                                                                  : QStringLiteral("Dropped short parameter answer of "))
                                 + m_module.roleText());
        return;
    }
    const std::uint32_t id = bytes[0] + 256u * (bytes[1] & 0x7Fu);
    const bool errorBit = (bytes[1] & 0x80u) != 0;
    std::shared_ptr<const ExchangeList> exchanges;
    {
        std::lock_guard lock(m_mutex);
        exchanges = m_exchanges;
    }
    for (const auto &exchange : *exchanges)
        if (exchange->channel() == channel)
            exchange->offer(id, errorBit, bytes.subspan(2));
}

void RequestEngine::list(const std::shared_ptr<Exchange> &exchange)
{
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<ExchangeList>(*m_exchanges);
    next->push_back(exchange);
    m_exchanges = std::move(next);
}

void RequestEngine::unlist(const std::shared_ptr<Exchange> &exchange)
{
    exchange->close();
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<ExchangeList>(*m_exchanges);
    std::erase(*next, exchange);
    m_exchanges = std::move(next);
}

bool RequestEngine::sendMessage(const QorCANMessage &message)
{
    QorCANMessage::Frames frames;
    try {
        frames = message.getCANMessagesToSend();
    } catch (const KeysUnavailableError &e) {
        QuorraKeys::reportRefusedRequest(QorCANMessage::toString(message.canId()), QString::fromUtf8(e.what()));
        return false;
    }
    for (const CANMessage &frame : frames) {
        const auto canIf = m_module.getCaNif();
        if (!canIf || !canIf->isConnected() || !canIf->writeImpl(frame))
            return false;
    }
    return true;
}

bool RequestEngine::sendRequest(const Param &piece, CANID entry, bool write, const PieceValues &values)
{
    std::array<std::int64_t, PieceValues::Capacity> numbers{};
    std::size_t count = 0;
    for (const std::int32_t v : values)
        numbers[count++] = v;
    std::array<std::uint8_t, 2 + 8 * 16> bytes{};
    try {
        piece.encodeInto(write, std::span<const std::int64_t>(numbers.data(), count), bytes);
    } catch (const QuorraError &e) {
        QuorraModule::debugError(QStringLiteral("Not sent ") + m_module.roleText() + QStringLiteral(" param ")
                                 + nameOf(piece) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Always four data bytes: cut, or filled with zeros (the buffer starts zeroed).
    return sendMessage(QorCANMessage(entry, std::span<const std::uint8_t>(bytes.data(), 4)));
}

std::optional<PieceValues> RequestEngine::readOne(Channel channel, const Param &piece, CANID entry, bool onceOnly)
{
    const auto &t = m_module.timings();
    const bool plain = channel == Channel::Parameters;
    const int tries = plain ? t.singleReadTries : t.fctReadTries;
    const std::chrono::milliseconds timeout(plain ? t.singleReadTimeoutMs : t.fctReadTimeoutMs);
    const ModuleState gate = plain ? ModuleState::APP_CONNECTED : ModuleState::TEST_CONNECTED;
    const QString role = m_module.roleText();

    auto exchange = std::make_shared<Exchange>(Exchange::Mode::Single, channel,
                                               std::vector<Exchange::Entry>{Exchange::Entry::of(piece.getId(), &piece)},
                                               m_module);
    list(exchange);
    struct Unlist
    {
        RequestEngine &engine;
        const std::shared_ptr<Exchange> &exchange;
        ~Unlist() { engine.unlist(exchange); }
    } unlistAtEnd{*this, exchange};

    for (int n = 1; n <= tries; ++n) {
        if (plain && (m_module.getState() != gate || !m_module.getCaNif()))
            break;
        exchange->arm(0); // armed before the request goes out
        sendRequest(piece, entry, false, {});
        if (!m_module.getCaNif())
            break;
        const auto response = exchange->awaitResponse(0, timeout);
        if (!response) {
            if (!plain)
                QuorraModule::debugError(QStringLiteral("Reading ") + role + QStringLiteral(" parameter ")
                                         + nameOf(piece) + QStringLiteral(" failed on try ") + QString::number(n));
            if (utility::ThisThread::isInterrupted() || onceOnly)
                return std::nullopt;
            continue;
        }
        if (!response->errorFlag()) {
            PieceValues values;
            if (decodeValues(piece, response->answerData(), values))
                return values;
            QuorraModule::debugError(QStringLiteral("Dropped undecodable answer for ") + role
                                     + QStringLiteral(" parameter ") + nameOf(piece));
            continue;
        }
        if (isInvalidParam(channel, response->answerData()))
            return zerosFor(piece);
    }
    if (plain) {
        const auto canIf = m_module.getCaNif();
        if (m_module.getState() == gate && canIf && canIf->isConnected())
            QuorraModule::debugError(QStringLiteral("Error reading ") + role + QStringLiteral(" parameter ")
                                     + nameOf(piece) + QStringLiteral(" after ") + QString::number(tries)
                                     + QStringLiteral(" tries"));
    }
    return std::nullopt;
}

bool RequestEngine::readBatch(Parameters &parameters)
{
    auto *reader = parameters.getReader();
    const auto &t = m_module.timings();
    const QString role = m_module.roleText();

    std::vector<Exchange::Entry> entries;
    for (const auto &[typed, results] : reader->entries()) {
        for (const Param *piece : typed->getParams()) {
            const std::uint32_t id = piece->getId();
            if (std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.id == id; }))
                entries.push_back(Exchange::Entry::of(id, piece));
        }
    }
    auto exchange = std::make_shared<Exchange>(Exchange::Mode::Batch, Channel::Parameters, std::move(entries), m_module);
    list(exchange);

    const auto stillOpen = [&] { return m_module.isAppConnected() && m_module.getCaNif(); };
    const auto pause = std::chrono::milliseconds(t.requestPauseMs);
    for (int pass = 0; pass < t.batchPasses; ++pass) {
        if (!stillOpen())
            break;
        bool interrupted = false;
        // Each request goes out at its own deadline, one pause after the one before: a late
        // wake-up shortens the next pause instead of adding up over the batch.
        auto due = SteadyClock::now();
        for (std::size_t i = 0; i < exchange->size(); ++i) {
            const Param &piece = exchange->piece(i);
            if (exchange->isAnswered(i) || !piece.canRead() || !m_module.getCaNif())
                continue;
            due += pause;
            if (!sleepUntil(due)) {
                interrupted = true;
                break;
            }
            sendRequest(piece, m_module.requestEntry(piece, false, false), false, {});
        }
        if (interrupted || !m_module.getCaNif())
            break;
        const auto unanswered = static_cast<std::int64_t>(exchange->unanswered());
        if (unanswered == 0)
            break;
        exchange->awaitComplete(
            std::chrono::milliseconds(std::max(t.batchWaitPerRequestMs, t.batchWaitPerRequestMs * unanswered)));
        if (exchange->unanswered() == 0 || utility::ThisThread::isInterrupted())
            break;
    }
    unlist(exchange);
    const bool complete = exchange->unanswered() == 0;

    for (const auto &[typed, constResults] : reader->entries()) {
        parameters::PieceMap *results = reader->results(*typed);
        for (const Param *piece : typed->getParams()) {
            const auto *entry = exchange->entryFor(piece->getId());
            if (entry != nullptr && entry->answered && entry->ok) {
                results->put(piece, entry->values);
                continue;
            }
            // A failed parameter keeps its pieces' places but no numbers.
            std::vector<const Param *> held;
            for (const auto &[p, v] : *results)
                held.push_back(p);
            for (const Param *p : held)
                results->put(p, PieceValues{});
            QuorraModule::debugError(QStringLiteral("Error reading ") + role + QStringLiteral(" param ") + nameOf(*piece));
            break;
        }
    }
    return complete;
}

} // namespace gantrel::quorra
