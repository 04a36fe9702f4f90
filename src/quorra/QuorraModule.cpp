#include "quorra/QuorraModule.h"

#include "connectivity/CANif.h"
#include "quorra/parameters/FCT_PARAM_RESPONSE_RESULT.h"
#include "quorra/parameters/PARAM_RESPONSE_RESULT.h"
#include "quorra/parameters/ReadableParameter.h"
#include "utility/MyStruct.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace gantrel::quorra {

using connectivity::CANif;
using connectivity::CANMessage;
using parameters::FCTParam;
using parameters::FCTParamResponse;
using parameters::Param;
using parameters::ParamResponse;
using parameters::Parameters;
using parameters::PieceValues;
using CANID = QorCANMessage::CANID;

namespace {

// An answer split into its id word and the bytes after it.
struct Answer
{
    std::uint32_t id = 0;
    bool errorBit = false;
    std::span<const std::uint8_t> data;
};

std::optional<Answer> splitAnswer(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 2)
        return std::nullopt;
    Answer a;
    a.id = payload[0] + 256u * (payload[1] & 0x7Fu);
    a.errorBit = (payload[1] & 0x80u) != 0;
    a.data = payload.subspan(2);
    return a;
}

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

QString hookFailure(const QString &role, const char *hook, const char *what)
{
    return role + QStringLiteral(": ") + QString::fromLatin1(hook) + QStringLiteral(" failed: ")
           + (what ? QString::fromUtf8(what) : QStringLiteral("null"));
}

std::shared_ptr<utility::OutputConsole> console()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto installed = utility::OutputConsole::instance();
    if (!installed) {
        utility::OutputConsole::init(std::make_shared<CANif::FallbackConsole>());
        installed = utility::OutputConsole::instance();
    }
    return installed;
}

void writeLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Writes the pieces of every parameter of writer in order with write(piece, values), stopping at
// the first that fails; true when all were written.
template <typename WriterT, typename Write>
bool writeInOrder(const WriterT &writer, Write write)
{
    for (const auto &[typed, pieces] : writer.entries()) {
        for (const auto &[piece, values] : pieces) {
            if (!write(*piece, values))
                return false;
        }
    }
    return true;
}

// The frame id to listen on for key: only while canIf is connected and key has a Quorra entry.
std::optional<std::int32_t> listenableId(const std::shared_ptr<connectivity::CANif> &canIf, const PropertyBase &key)
{
    const auto entry = key.getCanId();
    if (!canIf || !canIf->isConnected() || !entry || *entry == CANID::NOT_QUORRA)
        return std::nullopt;
    return QorCANMessage::idOf(*entry);
}

} // namespace

// --- the batch read's own listener ----------------------------------------------------------

class QuorraModule::BatchListener : public connectivity::CANMessageListener
{
public:
    struct Entry
    {
        std::uint32_t id = 0;
        const Param *piece = nullptr;
        bool answered = false;
        bool ok = false;
        PieceValues values;
    };

    BatchListener(QuorraModule &module, std::vector<Entry> entries)
        : m_module(module), m_entries(std::move(entries))
    {
    }

    void receiveCANMessage(const CANMessage &frame) override
    {
        const QorCANMessage message(frame);
        if (!message.valid()
            || (message.canId() != m_module.m_wiring.resp && message.canId() != m_module.m_wiring.respAuth))
            return;
        const auto answer = splitAnswer(answerBytes(message));
        if (!answer)
            return;
        const Entry *entry = find(answer->id);
        if (entry == nullptr)
            return;
        const Param &piece = *entry->piece;
        if (!m_module.isErrorAnswer(answer->id, answer->errorBit)) {
            PieceValues values;
            if (!decodeValues(piece, answer->data, values)) {
                debugError(QStringLiteral("Dropped undecodable answer for ") + m_module.roleText()
                           + QStringLiteral(" param ") + nameOf(piece));
                return;
            }
            store(answer->id, true, values);
            return;
        }
        if (answer->data.empty()) {
            debugError(QStringLiteral("Dropped error answer without result code for ") + m_module.roleText()
                       + QStringLiteral(" param ") + nameOf(piece));
            return;
        }
        const auto result = parameters::paramResponseResultOf(answer->data);
        if (result == parameters::PARAM_RESPONSE_RESULT::OK)
            return;
        if (result == parameters::PARAM_RESPONSE_RESULT::INVALID_PARAM)
            store(answer->id, false, {});
        debugError(QStringLiteral("Error reading ") + m_module.roleText() + QStringLiteral(" param ") + nameOf(piece)
                   + QStringLiteral(": ") + parameters::toString(result));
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
    bool complete() const { return unanswered() == 0; }
    // Read only after the listener has left the interface.
    const std::vector<Entry> &entries() const { return m_entries; }
    const Entry *entryFor(std::uint32_t id) const { return find(id); }
    std::optional<bool> await(std::chrono::milliseconds timeout) { return m_latch.awaitResult(timeout); }

private:
    const Entry *find(std::uint32_t id) const
    {
        // The entries never change their ids or pieces, so the search needs no lock.
        for (const Entry &e : m_entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }

    void store(std::uint32_t id, bool ok, const PieceValues &values)
    {
        bool complete = false;
        {
            std::lock_guard lock(m_mutex);
            for (Entry &e : m_entries) {
                if (e.id != id)
                    continue;
                if (!e.answered)
                    ++m_answered;
                e.answered = true;
                e.ok = ok;
                e.values = values;
                break;
            }
            complete = m_answered == m_entries.size();
        }
        if (complete)
            m_latch.release(true);
    }

    QuorraModule &m_module;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::size_t m_answered = 0;
    utility::OneTimeCountDownLatch<bool> m_latch;
};

// --- construction and wiring ----------------------------------------------------------------

QuorraModule::CanWiring QuorraModule::wiringOf(DeviceRole role)
{
    switch (role) {
    case DeviceRole::MOTOR:
        return {CANID::MotorParCmdReq, CANID::MotorParCmdReq_auth, CANID::MotorParCmdResp,
                CANID::MotorParCmdResp_auth, CANID::MotorFCT_ParCmdReq, CANID::MotorFCT_ParCmdResp};
    case DeviceRole::TS:
        return {CANID::TSParCmdReq, CANID::TSParCmdReq_auth, CANID::TSParCmdResp, CANID::TSParCmdResp_auth, {}, {}};
    case DeviceRole::BATTERY:
        return {CANID::BattParCmdReq, CANID::BattParCmdReq_auth, CANID::BattParCmdResp, CANID::BattParCmdResp_auth,
                {}, {}};
    case DeviceRole::RANGE_EXTENDER:
        return {CANID::RangeExtParCmdReq, CANID::RangeExtParCmdReq_auth, CANID::RangeExtParCmdResp,
                CANID::RangeExtParCmdResp_auth, {}, {}};
    case DeviceRole::DISPLAY:
        return {CANID::DispParCmdReq, CANID::DispParCmdReq_auth, CANID::DispParCmdResp, CANID::DispParCmdResp_auth,
                {}, {}};
    case DeviceRole::IOT:
        return {CANID::IOTParCmdReq, CANID::IOTParCmdReq_auth, CANID::IOTParCmdResp, CANID::IOTParCmdResp_auth,
                {}, {}};
    default:
        return {};
    }
}

QuorraModule::QuorraModule(DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey)
    : m_role(role)
    , m_wiring(wiringOf(role))
    , m_connectivityProperty(stateKey)
    , m_heartBeatProperty(heartBeatKey)
    , m_heartBeatCanID(heartBeatKey.getCanId().value_or(CANID::NOT_QUORRA))
{
    if (!heartBeatKey.getCanId())
        throw InvalidArgumentError("the heart-beat key of a Quorra module needs its CAN id");
}

QuorraModule::~QuorraModule()
{
    shutDown();
}

void QuorraModule::shutDown()
{
    {
        std::lock_guard bind(m_bindMutex);
        std::shared_ptr<CANif> canIf;
        {
            std::lock_guard lock(m_ifMutex);
            canIf = std::move(m_canIf);
            m_canIf.reset();
        }
        if (canIf) {
            canIf->removeMessageListener(this, {});
            canIf->removeMessageListener(&m_heartBeatListener, {});
        }
    }
    std::list<std::unique_ptr<AsyncTask>> tasks;
    {
        std::lock_guard lock(m_asyncMutex);
        m_shutDown = true;
        tasks.swap(m_asyncTasks);
    }
    for (auto &task : tasks)
        task->thread.requestStop();
    tasks.clear(); // joins
}

void QuorraModule::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::int64_t QuorraModule::now() const
{
    return m_clock ? m_clock() : CANMessage::currentTimeMillis();
}

// --- accessors ------------------------------------------------------------------------------

std::optional<ModuleType> QuorraModule::getType() const
{
    std::lock_guard lock(m_dataMutex);
    return m_moduleType;
}

std::optional<DeviceStatus> QuorraModule::getDeviceStatus() const
{
    std::lock_guard lock(m_dataMutex);
    return m_deviceStatus;
}

std::optional<QString> QuorraModule::getFWVersion() const
{
    std::lock_guard lock(m_dataMutex);
    return m_fwVersion;
}

std::optional<std::uint64_t> QuorraModule::getRawBlFWVersion() const
{
    std::lock_guard lock(m_dataMutex);
    return m_rawBlFWVersion;
}

std::optional<QString> QuorraModule::getSerialNumber() const
{
    std::lock_guard lock(m_dataMutex);
    return m_serialNumber;
}

void QuorraModule::setSerialNumber(std::optional<QString> serialNumber)
{
    std::lock_guard lock(m_dataMutex);
    m_serialNumber = std::move(serialNumber);
}

std::shared_ptr<CANif> QuorraModule::getCaNif() const
{
    std::lock_guard lock(m_ifMutex);
    return m_canIf;
}

bool QuorraModule::isConnected() const
{
    const ModuleState s = getState();
    return s == ModuleState::APP_CONNECTED || s == ModuleState::BL_CONNECTED || s == ModuleState::TEST_CONNECTED;
}

QString QuorraModule::roleText() const
{
    return toString(m_role);
}

// --- heart-beats and state ------------------------------------------------------------------

void QuorraModule::HeartBeatListener::receiveCANMessage(const CANMessage &message)
{
    m_module.handleHeartBeatFrame(message);
}

void QuorraModule::handleHeartBeatFrame(const CANMessage &message)
{
    if (message.getId() != QorCANMessage::idOf(m_heartBeatCanID))
        return;
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    const auto heartBeat = HeartBeat::decode(qor.payload());
    if (!heartBeat) {
        debugError(QStringLiteral("Dropped short heart-beat of ") + roleText() + QStringLiteral(": ")
                   + QString::number(qor.payload().size()) + QStringLiteral(" bytes"));
        return;
    }
    handleHeartBeat(*heartBeat);
}

void QuorraModule::handleHeartBeat(const HeartBeat &heartBeat)
{
    m_lastMessageTime.store(now());
    std::uint64_t rawFW = heartBeat.fwVersion();
    ModuleType type = heartBeat.moduleType();
    // Torque sensors of the first series announce 0xF900: they run version 2.4.0.
    if (m_role == DeviceRole::TS && rawFW == 0xF900) {
        rawFW = 0x02040000;
        type = ModuleType::TORQUE_SENSOR;
    }
    m_hwVersion.store(heartBeat.hwVersion());
    m_rawFWVersion.store(rawFW);
    m_bootloaderMode.store(heartBeat.bootloaderMode());
    m_fctTestMode.store(heartBeat.deviceStatus() == DeviceStatus::FCT_TEST_MODE);
    {
        std::lock_guard lock(m_dataMutex);
        m_deviceStatus = heartBeat.deviceStatus();
        m_moduleType = type;
        m_fwVersion = heartBeat.fwVersionString();
        // In bootloader mode the version field carries the bootloader's version.
        if (heartBeat.bootloaderMode() && heartBeat.deviceStatus() != DeviceStatus::BL_UPDATER)
            m_rawBlFWVersion = rawFW;
    }
    updateConnected();
    dispatchProperty(m_heartBeatProperty, heartBeat);
}

bool QuorraModule::updateConnected()
{
    const auto canIf = getCaNif();
    const std::int64_t heardAgo = now() - m_lastMessageTime.load();
    const bool connected = canIf && canIf->isConnected() && heardAgo < m_timings.connectionWindowMs;
    ModuleState newState = ModuleState::DISCONNECTED;
    if (connected && m_bootloaderMode.load())
        newState = ModuleState::BL_CONNECTED;
    else if (connected && m_fctTestMode.load())
        newState = ModuleState::TEST_CONNECTED;
    else if (connected)
        newState = ModuleState::APP_CONNECTED;

    // Exactly one caller claims each change; the others see it done.
    ModuleState oldState = m_state.load();
    do {
        if (oldState == newState)
            return connected;
    } while (!m_state.compare_exchange_weak(oldState, newState));
    runTransition(oldState, newState);
    return connected;
}

void QuorraModule::runTransition(ModuleState oldState, ModuleState newState)
{
    if (newState == ModuleState::APP_CONNECTED || newState == ModuleState::TEST_CONNECTED) {
        {
            std::lock_guard lock(m_dataMutex);
            if (oldState != ModuleState::BL_CONNECTED)
                m_rawBlFWVersion.reset();
            if (newState == ModuleState::APP_CONNECTED)
                m_serialNumber.reset();
        }
        refreshSubscribers();
    }

    const bool connected = newState != ModuleState::DISCONNECTED;
    const QString mode = newState == ModuleState::APP_CONNECTED    ? QStringLiteral("normal")
                         : newState == ModuleState::TEST_CONNECTED ? QStringLiteral("test")
                                                                   : QStringLiteral("bootloader");
    logInfo(roleText() + QStringLiteral(" is now ")
            + (connected ? QStringLiteral("connected in ") + mode + QStringLiteral(" mode.")
                         : QStringLiteral("disconnected")));

    // A failing hook is reported; the remaining actions of the change still run.
    try {
        handleStateChange(oldState, newState);
    } catch (const std::exception &e) {
        logError(hookFailure(roleText(), "handleStateChange", e.what()));
    } catch (...) {
        logError(hookFailure(roleText(), "handleStateChange", nullptr));
    }

    moveAnswerListeners(getCaNif());
    dispatchProperty(m_connectivityProperty, newState);

    if (newState == ModuleState::APP_CONNECTED) {
        const bool oldBattery = getType() == ModuleType::VESSA430_S && getRawFWVersion() < 0x10015;
        if (!oldBattery) {
            // In the background: the read waits for answers that the dispatcher threads deliver,
            // so it must not block one of them.
            runAsync([this] {
                try {
                    readEssentialParameters();
                } catch (const std::exception &e) {
                    logError(hookFailure(roleText(), "readEssentialParameters", e.what()));
                }
            });
        }
    }
}

void QuorraModule::moveAnswerListeners(const std::shared_ptr<CANif> &canIf)
{
    if (!canIf)
        return;
    const ModuleState state = getState();
    std::array<std::int32_t, 3> ids{};
    std::size_t n = 0;
    if (hasParameterIds()) {
        ids[n++] = QorCANMessage::idOf(m_wiring.resp);
        ids[n++] = QorCANMessage::idOf(m_wiring.respAuth);
    }
    if (getType() == ModuleType::TORQUE_SENSOR)
        ids[n++] = QorCANMessage::idOf(CANID::TSCmdResp);
    if (n > 0) {
        const std::span<const std::int32_t> span(ids.data(), n);
        if (state == ModuleState::APP_CONNECTED)
            canIf->addMessageListener(this, span);
        else
            canIf->removeMessageListener(this, span);
    }
    if (m_wiring.respTest) {
        const std::int32_t test[] = {QorCANMessage::idOf(*m_wiring.respTest)};
        if (state == ModuleState::TEST_CONNECTED)
            canIf->addMessageListener(this, test);
        else
            canIf->removeMessageListener(this, test);
    }
}

void QuorraModule::setCANIf(std::shared_ptr<CANif> canIf)
{
    std::lock_guard bind(m_bindMutex);
    const auto old = getCaNif();
    if (old == canIf)
        return;
    const std::int32_t heartBeatId[] = {QorCANMessage::idOf(m_heartBeatCanID)};
    if (old) {
        old->removeMessageListener(this, {});
        old->removeMessageListener(&m_heartBeatListener, heartBeatId);
        {
            std::lock_guard lock(m_ifMutex);
            m_canIf.reset();
        }
        m_lastMessageTime.store(0);
    }
    updateConnected();
    {
        std::lock_guard lock(m_ifMutex);
        m_canIf = canIf;
    }
    if (canIf)
        canIf->addMessageListener(&m_heartBeatListener, heartBeatId);
    updateConnected();
}

void QuorraModule::startListeningTo(const PropertyBase &key)
{
    const auto canIf = getCaNif();
    if (const auto id = listenableId(canIf, key))
        canIf->addMessageListener(this, {*id});
}

void QuorraModule::stopListeningTo(const PropertyBase &key)
{
    const auto canIf = getCaNif();
    if (const auto id = listenableId(canIf, key))
        canIf->removeMessageListener(this, {*id});
}

// --- subscribers ----------------------------------------------------------------------------

void QuorraModule::rememberKey(const PropertyBase &key)
{
    std::lock_guard lock(m_subscriberMutex);
    if (std::find(m_registeredProperties.begin(), m_registeredProperties.end(), &key) == m_registeredProperties.end())
        m_registeredProperties.push_back(&key);
}

void QuorraModule::takeOwnerEntry(const void *owner, const PropertyBase &key, std::optional<OwnerEntry> replacement)
{
    std::optional<OwnerEntry> old;
    {
        std::lock_guard lock(m_subscriberMutex);
        auto &entries = m_collectiveSubscribers[owner];
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const OwnerEntry &e) { return e.key == &key; });
        if (it != entries.end()) {
            old = std::move(*it);
            entries.erase(it);
        }
        if (replacement)
            entries.push_back(std::move(*replacement));
    }
    if (old)
        old->unsubscribe();
}

void QuorraModule::removeSubscribers(const void *owner, std::initializer_list<const PropertyBase *> keys)
{
    for (const PropertyBase *key : keys) {
        std::optional<OwnerEntry> taken;
        {
            std::lock_guard lock(m_subscriberMutex);
            const auto owned = m_collectiveSubscribers.find(owner);
            if (owned == m_collectiveSubscribers.end())
                return;
            auto &entries = owned->second;
            const auto it =
                std::find_if(entries.begin(), entries.end(), [&](const OwnerEntry &e) { return e.key == key; });
            if (it != entries.end()) {
                taken = std::move(*it);
                entries.erase(it);
            }
        }
        if (taken)
            taken->unsubscribe();
    }
}

void QuorraModule::removeAllSubscribers(const void *owner)
{
    std::vector<OwnerEntry> taken;
    {
        std::lock_guard lock(m_subscriberMutex);
        const auto owned = m_collectiveSubscribers.find(owner);
        if (owned == m_collectiveSubscribers.end())
            return;
        taken.swap(owned->second); // the owner stays known, with no entries
    }
    for (OwnerEntry &entry : taken)
        entry.unsubscribe();
}

void QuorraModule::refreshSubscribers()
{
    std::vector<const PropertyBase *> keys;
    {
        std::lock_guard lock(m_subscriberMutex);
        keys = m_registeredProperties;
    }
    for (const PropertyBase *key : keys) {
        if (key->hasSubscribers())
            startListeningTo(*key);
        else
            stopListeningTo(*key);
    }
}

void QuorraModule::logDispatchError(const char *what)
{
    debugError(QStringLiteral("Error dispatching property: ") + (what ? QString::fromUtf8(what) : QStringLiteral("null")));
}

// --- frames ---------------------------------------------------------------------------------

void QuorraModule::receiveCANMessage(const CANMessage &message)
{
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    m_lastMessageTime.store(now());
    const CANID entry = qor.canId();
    if (hasParameterIds() && (entry == m_wiring.resp || entry == m_wiring.respAuth))
        parseParamResponse(answerBytes(qor));
    else if (m_wiring.respTest && entry == *m_wiring.respTest)
        fctParseParamResponse(answerBytes(qor));
    else
        handleQorCANMessage(qor);
}

bool QuorraModule::isErrorAnswer(std::uint32_t id, bool flag) const
{
    // The first battery series flags errors without bit 15 for every id from 16 on.
    return flag || (id >= 16 && getType() == ModuleType::VESSA430_S);
}

void QuorraModule::parseParamResponse(std::span<const std::uint8_t> payload)
{
    const auto answer = splitAnswer(payload);
    if (!answer) {
        debugError(QStringLiteral("Dropped short parameter answer of ") + roleText());
        return;
    }
    const bool error = isErrorAnswer(answer->id, answer->errorBit);
    if (error && answer->data.empty()) {
        debugError(QStringLiteral("Dropped error answer without result code of ") + roleText());
        return;
    }
    if (error && parameters::paramResponseResultOf(answer->data) == parameters::PARAM_RESPONSE_RESULT::OK)
        return;
    std::vector<std::shared_ptr<Waiter<ParamResponse>>> waiters;
    {
        std::lock_guard lock(m_waitMutex);
        const auto it = std::find_if(m_paramLocks.begin(), m_paramLocks.end(),
                                     [&](const auto &e) { return e.first->getId() == answer->id; });
        if (it == m_paramLocks.end() || it->second.empty())
            return;
        waiters.swap(it->second); // every waiter is released, so every one leaves the list
    }
    const ParamResponse response(error, answer->data);
    for (const auto &waiter : waiters)
        waiter->release(response);
}

void QuorraModule::fctParseParamResponse(std::span<const std::uint8_t> payload)
{
    const auto answer = splitAnswer(payload);
    if (!answer) {
        debugError(QStringLiteral("Dropped short factory-test answer of ") + roleText());
        return;
    }
    std::vector<std::shared_ptr<Waiter<FCTParamResponse>>> waiters;
    {
        std::lock_guard lock(m_waitMutex);
        const auto it = m_testParamLocks.find(answer->id);
        if (it == m_testParamLocks.end() || it->second.empty())
            return;
        waiters.swap(it->second);
    }
    const FCTParamResponse response(answer->errorBit, answer->data);
    for (const auto &waiter : waiters)
        waiter->release(response);
}

// --- sending --------------------------------------------------------------------------------

bool QuorraModule::sendQorCanMessage(const QorCANMessage &message)
{
    QorCANMessage::Frames frames;
    try {
        frames = message.getCANMessagesToSend();
    } catch (const KeysUnavailableError &e) {
        debugError(QStringLiteral("Not sent ") + QorCANMessage::toString(message.canId()) + QStringLiteral(": ")
                   + QString::fromUtf8(e.what()));
        return false;
    }
    for (const CANMessage &frame : frames) {
        const auto canIf = getCaNif();
        if (!canIf || !canIf->isConnected() || !canIf->writeImpl(frame))
            return false;
    }
    return true;
}

QorCANMessage::CANID QuorraModule::requestEntry(const Param &piece, bool write, bool execute) const
{
    const bool secure = write ? piece.canSecureWrite() : execute ? piece.canSecureExecute() : piece.canSecureRead();
    return secure ? m_wiring.reqAuth : m_wiring.req;
}

bool QuorraModule::sendRequest(const Param &piece, CANID entry, bool write, const PieceValues &values)
{
    std::array<std::int64_t, PieceValues::Capacity> numbers{};
    std::size_t count = 0;
    for (const std::int32_t v : values)
        numbers[count++] = v;
    std::array<std::uint8_t, 2 + 8 * 16> bytes{};
    try {
        piece.encodeInto(write, std::span<const std::int64_t>(numbers.data(), count), bytes);
    } catch (const QuorraError &e) {
        debugError(QStringLiteral("Not sent ") + roleText() + QStringLiteral(" param ") + nameOf(piece)
                   + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Always four data bytes: cut, or filled with zeros (the buffer starts zeroed).
    return sendQorCanMessage(QorCANMessage(entry, std::span<const std::uint8_t>(bytes.data(), 4)));
}

// --- batch and single reads -----------------------------------------------------------------

bool QuorraModule::readParameters(Parameters &parameters)
{
    auto *reader = parameters.getReader();
    const auto canIf = getCaNif();
    if (!isAppConnected() || !canIf || !hasParameterIds() || reader == nullptr || reader->empty())
        return false;

    std::vector<BatchListener::Entry> entries;
    for (const auto &[typed, results] : reader->entries()) {
        for (const Param *piece : typed->getParams()) {
            const std::uint32_t id = piece->getId();
            if (std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.id == id; }))
                entries.push_back({id, piece, false, false, {}});
        }
    }
    BatchListener listener(*this, std::move(entries));
    const std::int32_t answerIds[] = {QorCANMessage::idOf(m_wiring.resp), QorCANMessage::idOf(m_wiring.respAuth)};
    canIf->addMessageListener(&listener, answerIds);

    const auto &pending = listener.entries();
    for (int pass = 0; pass < m_timings.batchPasses; ++pass) {
        if (!isAppConnected() || !getCaNif())
            break;
        bool interrupted = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Param &piece = *pending[i].piece;
            if (listener.isAnswered(i) || !piece.canRead() || !getCaNif())
                continue;
            if (!utility::ThisThread::sleepFor(std::chrono::milliseconds(m_timings.requestPauseMs))) {
                interrupted = true;
                break;
            }
            sendRequest(piece, requestEntry(piece, false, false), false, {});
        }
        if (interrupted || !getCaNif())
            break;
        const auto unanswered = static_cast<std::int64_t>(listener.unanswered());
        const std::int64_t wait =
            std::max(m_timings.batchWaitPerRequestMs, m_timings.batchWaitPerRequestMs * unanswered);
        listener.await(std::chrono::milliseconds(wait));
        if (listener.complete() || utility::ThisThread::isInterrupted())
            break;
    }
    canIf->removeMessageListener(&listener, {});
    const bool complete = listener.complete();

    for (const auto &[typed, constResults] : reader->entries()) {
        parameters::PieceMap *results = reader->results(*typed);
        for (const Param *piece : typed->getParams()) {
            const auto *entry = listener.entryFor(piece->getId());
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
            debugError(QStringLiteral("Error reading ") + roleText() + QStringLiteral(" param ") + nameOf(*piece));
            break;
        }
    }
    if (complete)
        handleParameters(parameters);
    return complete;
}

bool QuorraModule::readParametersIgnoreFailed(Parameters &parameters)
{
    readParameters(parameters);
    return true;
}

void QuorraModule::readParametersAsync(std::shared_ptr<Parameters> parameters)
{
    if (!parameters)
        return;
    runAsync([this, parameters] { readParameters(*parameters); });
}

std::optional<PieceValues> QuorraModule::readParameter(const Param &piece)
{
    if (!isAppConnected() || !piece.canRead() || !getCaNif() || !hasParameterIds())
        return std::nullopt;
    const CANID entry = requestEntry(piece, false, false);
    const auto removeWaiter = [this, &piece](const std::shared_ptr<Waiter<ParamResponse>> &waiter) {
        std::lock_guard lock(m_waitMutex);
        for (auto &[p, list] : m_paramLocks)
            if (p == &piece)
                std::erase(list, waiter);
    };
    int tries = 0;
    while (tries < m_timings.singleReadTries) {
        if (!isAppConnected() || !getCaNif())
            break;
        ++tries;
        auto waiter = std::make_shared<Waiter<ParamResponse>>();
        {
            std::lock_guard lock(m_waitMutex);
            auto it = std::find_if(m_paramLocks.begin(), m_paramLocks.end(), [&](const auto &e) { return e.first == &piece; });
            if (it == m_paramLocks.end()) {
                m_paramLocks.emplace_back(&piece, std::vector<std::shared_ptr<Waiter<ParamResponse>>>{});
                it = std::prev(m_paramLocks.end());
            }
            it->second.push_back(waiter); // armed before the request goes out
        }
        sendRequest(piece, entry, false, {});
        if (!getCaNif()) {
            removeWaiter(waiter);
            break;
        }
        const auto response = waiter->awaitResult(std::chrono::milliseconds(m_timings.singleReadTimeoutMs));
        if (!response) {
            // A waiter that gave up leaves the list at once, so unanswered pieces leave no trace.
            removeWaiter(waiter);
            if (utility::ThisThread::isInterrupted())
                return std::nullopt;
            if (readOnceOnly(piece))
                return std::nullopt;
            continue;
        }
        if (!response->errorFlag()) {
            PieceValues values;
            if (decodeValues(piece, response->answerData(), values))
                return values;
            debugError(QStringLiteral("Dropped undecodable answer for ") + roleText() + QStringLiteral(" parameter ")
                       + nameOf(piece));
            continue;
        }
        if (parameters::paramResponseResultOf(response->answerData()) == parameters::PARAM_RESPONSE_RESULT::INVALID_PARAM)
            return zerosFor(piece);
    }
    const auto canIf = getCaNif();
    if (isAppConnected() && canIf && canIf->isConnected())
        debugError(QStringLiteral("Error reading ") + roleText() + QStringLiteral(" parameter ") + nameOf(piece)
                   + QStringLiteral(" after ") + QString::number(m_timings.singleReadTries) + QStringLiteral(" tries"));
    return std::nullopt;
}

// --- writes and executes --------------------------------------------------------------------

bool QuorraModule::writeParameter(const Param &piece, const PieceValues &values)
{
    const auto canIf = getCaNif();
    if (!isAppConnected() || !canIf || !canIf->isConnected() || !piece.canWrite() || !hasParameterIds())
        return false;
    return sendRequest(piece, requestEntry(piece, true, false), true, values);
}

bool QuorraModule::writeParameters(const Parameters &parameters)
{
    const auto *writer = parameters.getWriter();
    if (!isAppConnected() || writer == nullptr || writer->empty())
        return false;
    return writeInOrder(*writer, [this](const Param &piece, const PieceValues &values) {
        return writeParameter(piece, values);
    });
}

std::future<bool> QuorraModule::writeParametersAsync(std::shared_ptr<const Parameters> parameters)
{
    auto promise = std::make_shared<std::promise<bool>>();
    auto future = promise->get_future();
    if (!parameters) {
        promise->set_value(false);
        return future;
    }
    const bool started = runAsync([this, parameters, promise] {
        try {
            promise->set_value(writeParameters(*parameters));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (!started)
        promise->set_value(false);
    return future;
}

bool QuorraModule::executeParameter(const Param &piece, const PieceValues &values)
{
    if (!getCaNif() || !isAppConnected() || !piece.canExecute() || !hasParameterIds())
        return false;
    return sendRequest(piece, requestEntry(piece, false, true), false, values);
}

bool QuorraModule::executeParameters(const Parameters *parameters)
{
    (void)parameters; // batch execution has no behaviour beyond its gate
    return false;
}

// --- factory-test requests ------------------------------------------------------------------

std::optional<PieceValues> QuorraModule::readFCTParameter(const FCTParam &piece)
{
    if (!isTestConnected() || !piece.canRead() || !getCaNif() || !m_wiring.reqTest)
        return std::nullopt;
    const std::uint32_t id = piece.getId();
    const auto removeWaiter = [this, id](const std::shared_ptr<Waiter<FCTParamResponse>> &waiter) {
        std::lock_guard lock(m_waitMutex);
        if (const auto it = m_testParamLocks.find(id); it != m_testParamLocks.end())
            std::erase(it->second, waiter);
    };
    for (int n = 1; n <= m_timings.fctReadTries; ++n) {
        auto waiter = std::make_shared<Waiter<FCTParamResponse>>();
        {
            std::lock_guard lock(m_waitMutex);
            m_testParamLocks[id].push_back(waiter);
        }
        sendRequest(piece, *m_wiring.reqTest, false, {});
        if (!getCaNif()) {
            removeWaiter(waiter);
            return std::nullopt;
        }
        const auto response = waiter->awaitResult(std::chrono::milliseconds(m_timings.fctReadTimeoutMs));
        if (!response) {
            removeWaiter(waiter);
            debugError(QStringLiteral("Reading ") + roleText() + QStringLiteral(" parameter ") + nameOf(piece)
                       + QStringLiteral(" failed on try ") + QString::number(n));
            if (utility::ThisThread::isInterrupted())
                return std::nullopt;
            continue;
        }
        if (!response->errorFlag()) {
            PieceValues values;
            if (decodeValues(piece, response->answerData(), values))
                return values;
            debugError(QStringLiteral("Dropped undecodable factory-test answer for ") + nameOf(piece));
            continue;
        }
        if (parameters::fctParamResponseResultOf(response->answerData())
            == parameters::FCT_PARAM_RESPONSE_RESULT::INVALID_PARAM)
            return zerosFor(piece);
    }
    return std::nullopt;
}

bool QuorraModule::readFCTParameters(Parameters &parameters)
{
    auto *reader = parameters.getReader();
    if (!isTestConnected() || reader == nullptr || reader->empty())
        return false;
    for (const auto &[typed, constResults] : reader->entries()) {
        parameters::PieceMap *results = reader->results(*typed);
        for (const Param *piece : typed->getParams()) {
            const auto *fct = dynamic_cast<const FCTParam *>(piece);
            if (fct == nullptr)
                return false;
            const auto values = readFCTParameter(*fct);
            if (!values)
                return false;
            results->put(piece, *values);
        }
    }
    return true;
}

bool QuorraModule::writeFCTParameter(const FCTParam &piece, const PieceValues &values)
{
    const auto canIf = getCaNif();
    if (!canIf || !canIf->isConnected() || !m_wiring.reqTest || !piece.canWrite())
        return false;
    return sendRequest(piece, *m_wiring.reqTest, true, values);
}

bool QuorraModule::writeFCTParameters(const Parameters &parameters)
{
    const auto *writer = parameters.getWriter();
    if (!isTestConnected() || writer == nullptr || writer->empty())
        return false;
    return writeInOrder(*writer, [this](const Param &piece, const PieceValues &values) {
        const auto *fct = dynamic_cast<const FCTParam *>(&piece);
        return fct != nullptr && writeFCTParameter(*fct, values);
    });
}

bool QuorraModule::executeFCTParameter(const FCTParam &piece, const PieceValues &values)
{
    if (!getCaNif() || !m_wiring.reqTest || !isTestConnected() || !piece.canExecute())
        return false;
    return sendRequest(piece, *m_wiring.reqTest, false, values);
}

bool QuorraModule::executeFCTParameters(const Parameters *parameters)
{
    (void)parameters;
    return false;
}

// --- shared pool ----------------------------------------------------------------------------

bool QuorraModule::runAsync(std::function<void()> task)
{
    std::lock_guard lock(m_asyncMutex);
    if (m_shutDown)
        return false;
    m_asyncTasks.remove_if([](const std::unique_ptr<AsyncTask> &t) { return t->done.load(); }); // joins them
    auto entry = std::make_unique<AsyncTask>();
    AsyncTask *raw = entry.get();
    entry->thread = utility::WorkerThread("Quorra-" + roleText().toStdString(), [this, raw, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception &e) {
            logError(roleText() + QStringLiteral(": background task failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            logError(roleText() + QStringLiteral(": background task failed"));
        }
        raw->done.store(true);
    });
    m_asyncTasks.push_back(std::move(entry));
    return true;
}

// --- console lines --------------------------------------------------------------------------

void QuorraModule::debugError(const QString &text)
{
    console()->debugError(text);
}

void QuorraModule::debugInfo(const QString &text)
{
    console()->debugMessage(text);
}

void QuorraModule::debugWarning(const QString &text)
{
    console()->debugWarning(text);
}

void QuorraModule::logError(const QString &text)
{
    console()->printError(text);
    writeLine(stderr, text);
}

void QuorraModule::logInfo(const QString &text)
{
    console()->printMessage(text);
    writeLine(stdout, text);
}

} // namespace gantrel::quorra
