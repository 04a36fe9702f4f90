#include "quorra/torquesensor/TorqueSensor.h"

#include "connectivity/CANif.h"
#include "quorra/torquesensor/IllegalStateError.h"
#include "quorra/torquesensor/TSRemoteParameterExchange.h"
#include "quorra/torquesensor/parameters/TSParam.h"
#include "quorra/torquesensor/parameters/TSParameter.h"
#include "utility/MyStruct.h"
#include "utility/Secrets.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace gantrel::quorra::torquesensor {

namespace {

using Item = TSParametersMS::TSParCmdReq;
using Field = TSParametersMS::Field;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint8_t kLockCode = 0x7F;
constexpr std::uint8_t kStateOk = 0x80;
constexpr int kBusyRewaits = 7;
constexpr int kTries = 3;
constexpr double kTorqueLimit = 3000.0;

// Truncation toward zero into 32 bits: NaN gives 0, values beyond the range are clamped.
std::int32_t saturate32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

const QString TorqueSensor::ACCESS_CODE_SECRET = QStringLiteral("torquesensor.commandAccessCode");

const std::array<double, 49> TorqueSensor::FIR_COEFFICIENTS{0.0,
                                                            -0.000004057938417045,
                                                            0.000043930774575886,
                                                            0.000206077497795481,
                                                            0.000408736847217488,
                                                            0.000396112994499132,
                                                            -0.000145841516640980,
                                                            -0.001294263623729953,
                                                            -0.002581359505718990,
                                                            -0.002957069971172547,
                                                            -0.001256247111454481,
                                                            0.002887547580471630,
                                                            0.008158437465983928,
                                                            0.011439072211352069,
                                                            0.008992937473347678,
                                                            -0.001220013716779341,
                                                            -0.017151869239456628,
                                                            -0.031748478911356376,
                                                            -0.034663936911245682,
                                                            -0.016493438114493962,
                                                            0.026145831770428615,
                                                            0.087264359121419610,
                                                            0.152022927080256109,
                                                            0.201523566775870938,
                                                            0.220054077934494885,
                                                            0.201523566775870938,
                                                            0.152022927080256109,
                                                            0.087264359121419610,
                                                            0.026145831770428615,
                                                            -0.016493438114493962,
                                                            -0.034663936911245682,
                                                            -0.031748478911356376,
                                                            -0.017151869239456628,
                                                            -0.001220013716779341,
                                                            0.008992937473347678,
                                                            0.011439072211352069,
                                                            0.008158437465983928,
                                                            0.002887547580471630,
                                                            -0.001256247111454481,
                                                            -0.002957069971172547,
                                                            -0.002581359505718990,
                                                            -0.001294263623729953,
                                                            -0.000145841516640980,
                                                            0.000396112994499132,
                                                            0.000408736847217488,
                                                            0.000206077497795481,
                                                            0.000043930774575886,
                                                            -0.000004057938417045,
                                                            0.0};

// --- BTC status -----------------------------------------------------------------------------

QString TorqueSensor::BTCStatus::toString() const
{
    switch (m_value) {
    case ON:
        return QStringLiteral("ON");
    case OFF:
        return QStringLiteral("OFF");
    case NA:
        break;
    }
    return QStringLiteral("NA");
}

TorqueSensor::BTCStatus TorqueSensor::BTCStatus::btcStatus(bool flag, double first, double second)
{
    if (!flag)
        return OFF;
    const double d = std::floor((second - first) * 10000.0 + 0.5);
    std::int64_t rounded = 0;
    if (std::isnan(d))
        rounded = 0;
    else if (d >= 9223372036854775807.0)
        rounded = std::numeric_limits<std::int64_t>::max();
    else if (d <= -9223372036854775808.0)
        rounded = std::numeric_limits<std::int64_t>::min();
    else
        rounded = static_cast<std::int64_t>(d);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded)) == 65500 ? ON : OFF;
}

// --- construction ---------------------------------------------------------------------------

TorqueSensor::TorqueSensor(Key key)
    : QuorraModule(key, DeviceRole::TS, TSProperty::CONNECTIVITY(), TSProperty::HEART_BEAT(), TSProperty::STATUS())
    , m_fir(std::vector<double>(FIR_COEFFICIENTS.begin(), FIR_COEFFICIENTS.end()))
{
    // Every torque frame feeds the filter, whether or not anyone subscribes to the records.
    registerSubscriber<TorqueCadence>(this, TSProperty::TORQUE_CADENCE(), [](const TorqueCadence &) {});
}

TorqueSensor::~TorqueSensor() = default;

TorqueSensor::BTCStatus TorqueSensor::getBtcStatus() const
{
    std::lock_guard lock(m_identityMutex);
    return m_btcStatus;
}

std::optional<QString> TorqueSensor::getHardwareID() const
{
    std::lock_guard lock(m_identityMutex);
    return m_hardwareID;
}

bool TorqueSensor::mayStore(const IdentityGuard &guard) const
{
    return guard.epoch == m_connectionEpoch && (!guard.essential || *guard.essential == m_essentialGeneration);
}

void TorqueSensor::storeIdentity(const IdentityGuard &guard, std::optional<BTCStatus> btc, bool clearHardwareID,
                                 std::optional<QString> hardwareID)
{
    std::lock_guard lock(m_identityMutex);
    if (!mayStore(guard))
        return;
    if (btc)
        m_btcStatus = *btc;
    if (clearHardwareID)
        m_hardwareID.reset();
    if (hardwareID)
        m_hardwareID = std::move(hardwareID);
}

// --- frames ---------------------------------------------------------------------------------

void TorqueSensor::handleQorCANMessage(const QorCANMessage &message)
{
    switch (message.canId()) {
    case CANID::TSCmdResp:
        handleCommandAnswer(message.payload());
        break;
    case CANID::TSTrqCadence:
        handleTorqueCadence(message);
        break;
    case CANID::TSRawCadence:
        if (const auto record = RawCadence::decode(message.payload()))
            dispatchProperty(TSProperty::RAW_CADENCE(), *record);
        break;
    case CANID::TSStatus:
        if (const auto record = TSStatus::decode(message.payload(), getType()))
            dispatchProperty(TSProperty::STATUS(), *record);
        break;
    default:
        break;
    }
}

void TorqueSensor::handleTorqueCadence(const QorCANMessage &message)
{
    const auto record = TorqueCadence::decode(message.payload(), message.timestamp());
    if (!record)
        return;
    const double torque = record->getUserTorque();
    if (torque < kTorqueLimit) {
        double output = 0.0;
        {
            std::lock_guard lock(m_firMutex);
            output = m_fir.getOutputSample(torque);
        }
        dispatchProperty(TSProperty::RSN(), RSN(torque, saturate32(output * 10.0) / 10.0, record->getCadence()));
    }
    dispatchProperty(TSProperty::TORQUE_CADENCE(), *record);
}

void TorqueSensor::handleCommandAnswer(std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        return;
    {
        std::lock_guard lock(m_answerMutex);
        const auto &waiter = m_slots[payload[0]].live;
        if (!waiter || waiter->final)
            return; // nobody waits, or the exchange has its answer already
        const bool busy = waiter->busyAware && payload.size() >= 2
                          && TSResponseStates::of(payload[1]) == TSResponseState::BUSY;
        if (busy)
            ++waiter->busy;
        else {
            waiter->final.emplace(payload.begin(), payload.end());
            waiter->busyAtFinal = waiter->busy;
        }
    }
    m_answerArrived.notify_all();
}

// --- command channel ------------------------------------------------------------------------

std::int64_t TorqueSensor::scaled(std::int64_t timeoutMs) const
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(timeoutMs * m_commandTimings.timeoutScale)));
}

TorqueSensor::Outcome TorqueSensor::runExchange(Slot &slot, const QorCANMessage &message, std::int64_t timeoutMs,
                                                bool busyAware)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->busyAware = busyAware;
    std::unique_lock lock(m_answerMutex);
    // Late answers to an exchange that gave up arrive while nobody waits, and are dropped.
    if (SteadyClock::now() < slot.quietUntil) {
        const auto until = slot.quietUntil;
        m_answerArrived.wait_until(lock, utility::ThisThread::stopToken(), until, [] { return false; });
    }
    Outcome outcome;
    if (utility::ThisThread::isInterrupted())
        return outcome;
    slot.live = waiter;
    struct Disarm
    {
        TorqueSensor &sensor;
        Slot &slot;
        const std::shared_ptr<Waiter> &waiter;
        std::unique_lock<std::mutex> &lock;
        ~Disarm()
        {
            if (!lock.owns_lock())
                lock.lock();
            if (slot.live == waiter)
                slot.live.reset();
            if (!waiter->final)
                slot.quietUntil = SteadyClock::now()
                                  + std::chrono::milliseconds(sensor.m_commandTimings.lateAnswerGraceMs);
        }
    } disarm{*this, slot, waiter, lock};

    lock.unlock();
    sendQorCanMessage(message);
    lock.lock();

    int seenBusy = 0;
    int rewaits = 0;
    while (true) {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        m_answerArrived.wait_until(lock, utility::ThisThread::stopToken(), deadline,
                                   [&] { return waiter->final.has_value() || waiter->busy > seenBusy; });
        // Answers count in arrival order: the BUSY answers that came before the final one
        // each end one wait.
        const bool finalIsNext = waiter->final && waiter->busyAtFinal <= seenBusy;
        if (!finalIsNext && waiter->busy > seenBusy) {
            ++seenBusy;
            outcome.answered = true;
            outcome.state = TSResponseState::BUSY;
            if (rewaits >= kBusyRewaits)
                return outcome;
            ++rewaits;
            continue; // wait again without sending anything
        }
        if (waiter->final) {
            outcome.answered = true;
            outcome.answer = *waiter->final;
            outcome.state = outcome.answer.size() >= 2 ? TSResponseStates::of(outcome.answer[1]) : TSResponseState::NA;
            return outcome;
        }
        // Time-out (or interruption): after a BUSY it ends the exchange with no state.
        outcome.state = TSResponseState::NA;
        return outcome;
    }
}

std::optional<TorqueSensor::Bytes> TorqueSensor::sendCommand(const COMMAND &command, std::uint8_t argument,
                                                             std::optional<std::span<const std::uint8_t>> data)
{
    if (command.passwordProtected() && !m_unlockedForCommands.load() && !toggleCommandLock(true))
        return std::nullopt;
    const auto canIf = getCaNif();
    if (!canIf || !canIf->isConnected())
        return std::nullopt;

    std::array<std::uint8_t, 8> request{command.id(), argument};
    if (data)
        std::copy_n(data->begin(), std::min<std::size_t>(data->size(), 6), request.begin() + 2);
    const QorCANMessage message(CANID::TSCmdReq, std::span<const std::uint8_t>(request));
    const std::int64_t timeout = scaled(command.timeout());

    Outcome outcome;
    {
        Slot &slot = m_slots[command.echo()];
        std::lock_guard exclusive(slot.lock);
        outcome = runExchange(slot, message, timeout, true);
    }
    if (!outcome.answered) {
        if (!utility::ThisThread::isInterrupted())
            debugError(
                QStringLiteral("TorqueSensor command: %1 timed out, timeout: %2ms").arg(command.toString()).arg(timeout));
        return std::nullopt;
    }
    if (outcome.state == TSResponseState::SENSOR_LOCKED || command == COMMAND::SOFT_RESET_TS
        || command == COMMAND::JUMP_TO_CAN_BOOTLOADER || command == COMMAND::STORE_SETTINGS)
        m_unlockedForCommands = false;
    if (outcome.state == TSResponseState::OK)
        return Bytes(outcome.answer.begin() + 2, outcome.answer.end());
    debugError(QStringLiteral("TorqueSensor command: %1 failed with response: %2")
                   .arg(command.toString(), torquesensor::toString(outcome.state)));
    return std::nullopt;
}

bool TorqueSensor::sendCommand(const COMMAND &command, std::span<const std::uint8_t> data)
{
    return sendCommand(command, 0, data).has_value();
}

void TorqueSensor::sendCommandAsync(const COMMAND &command)
{
    runTask([this, &command] { sendCommand(command, 0, std::nullopt); });
}

std::optional<std::array<std::uint8_t, 4>> TorqueSensor::accessCode() const
{
    try {
        const QByteArray hex = utility::Secrets::instance().secret(ACCESS_CODE_SECRET).trimmed().toLatin1();
        const bool wellFormed = hex.size() == 8 && std::all_of(hex.begin(), hex.end(), [](char c) {
                                    return std::isxdigit(static_cast<unsigned char>(c));
                                });
        if (!wellFormed) {
            debugError(QStringLiteral("TorqueSensor: the setting %1 is not 8 hexadecimal digits").arg(ACCESS_CODE_SECRET));
            return std::nullopt;
        }
        const QByteArray bytes = QByteArray::fromHex(hex);
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                                           static_cast<std::uint8_t>(bytes[2]), static_cast<std::uint8_t>(bytes[3])};
    } catch (const std::exception &e) {
        // The message names the setting and the file, never a value.
        debugError(QStringLiteral("TorqueSensor: no command access code: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

bool TorqueSensor::toggleCommandLock(bool open)
{
    std::array<std::uint8_t, 4> code{};
    if (open) {
        const auto secret = accessCode();
        if (!secret)
            return false;
        code = *secret;
    }
    const std::array<std::uint8_t, 8> request{kLockCode, 0x00, code[0], code[1], code[2], code[3], 0x00, 0x00};
    const QorCANMessage message(CANID::TSCmdReq, std::span<const std::uint8_t>(request));
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const auto canIf = getCaNif();
        if (!canIf || !canIf->isConnected())
            return false;
        Outcome outcome;
        {
            Slot &slot = m_slots[kLockCode];
            std::lock_guard exclusive(slot.lock);
            outcome = runExchange(slot, message, m_commandTimings.lockAnswerTimeoutMs, false);
        }
        if (outcome.answered && outcome.answer.size() >= 2 && outcome.answer[0] == kLockCode
            && outcome.answer[1] == kStateOk) {
            m_unlockedForCommands = open;
            return true;
        }
        if (utility::ThisThread::isInterrupted())
            return false;
    }
    return false;
}

void TorqueSensor::lockForCommands()
{
    toggleCommandLock(false);
}

std::optional<std::vector<std::int64_t>> TorqueSensor::readParameter(const Item &item)
{
    std::string format("<");
    format.append(item.valueMask());
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (getState() != ModuleState::APP_CONNECTED)
            throw IllegalStateError("App not connected");
        const auto data = sendCommand(COMMAND::READ_PARAMETER, item.id(), std::nullopt);
        // An OK answer shorter than the item's value counts as a failed try.
        if (!data || data->empty() || data->size() < item.valueLength())
            continue;
        if (item.valueMask().empty())
            return std::vector<std::int64_t>{};
        return utility::MyStruct::unpack(format, *data);
    }
    return std::nullopt;
}

bool TorqueSensor::writeParameter(const Item &item, std::optional<std::span<const std::int64_t>> values)
{
    if (item.readOnly() || !values)
        return false;
    const auto encoded = item.encode(*values); // refuses a value that does not fit, before sending
    const std::span<const std::uint8_t> data(encoded.data(), std::min<std::size_t>(encoded.size(), 6));
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const auto answer = sendCommand(COMMAND::WRITE_PARAMETER, item.id(), data);
        if (answer && !answer->empty())
            return true;
        if (utility::ThisThread::isInterrupted())
            break;
    }
    return false;
}

// --- parameter set --------------------------------------------------------------------------

bool TorqueSensor::readParameters(TSParametersMS &set)
{
    IdentityGuard guard;
    {
        std::lock_guard lock(m_identityMutex);
        guard.epoch = m_connectionEpoch;
    }
    return readParametersGuarded(set, guard);
}

bool TorqueSensor::readParametersGuarded(TSParametersMS &set, const IdentityGuard &guard,
                                         const std::function<void(const TSParametersMS &)> &beforeDispatch)
{
    try {
        bool success = true;
        for (std::size_t i = 0; i < TSParametersMS::FieldCount; ++i) {
            const auto field = static_cast<Field>(i);
            if (!set.requests().isRequested(field))
                continue;
            if (field == Field::firmwareRevision && isAppConnected()) {
                set.store(field, static_cast<std::int64_t>(getRawFWVersion()));
                continue;
            }
            if (field == Field::hardwareID) {
                const auto first = readParameter(Item::HW_ID_1);
                const auto second = readParameter(Item::HW_ID_2);
                if (!first || !second || first->size() != 4 || second->size() != 4) {
                    debugError(QStringLiteral("Reading Hardware ID failed"));
                    success = false;
                    continue;
                }
                const QString text = TSParametersMS::hardwareIdText(*first, *second);
                if (!TSParametersMS::isValidHardwareId(text)) {
                    debugError(QStringLiteral("Invalid Hardware ID: ") + text);
                    success = false;
                    continue;
                }
                set.store(field, text);
                storeIdentity(guard, std::nullopt, false, text);
                continue;
            }
            const auto values = readParameter(*TSParametersMS::itemOf(field));
            if (!values) {
                debugError(QStringLiteral("Reading %1 failed").arg(TSParametersMS::displayName(field)));
                success = false;
                continue;
            }
            if (values->empty())
                return false;
            set.store(field, TSParametersMS::fromWire(field, values->front()));
            if (field == Field::serialNumber)
                setSerialNumber(QString::number(values->front()));
        }
        if (success) {
            if (beforeDispatch)
                beforeDispatch(set);
            dispatchProperty(TSProperty::PARAMETERS_MS(), set);
        }
        return success;
    } catch (const std::exception &) {
        return false;
    }
}

bool TorqueSensor::writeParameters(const TSParametersMS &set)
{
    if (!isAppConnected())
        return false;
    // Every value is encoded first: one that does not fit its item refuses the whole write
    // before anything reaches the sensor.
    std::vector<std::pair<const Item *, std::int64_t>> writes;
    for (std::size_t i = 0; i < TSParametersMS::FieldCount; ++i) {
        const auto field = static_cast<Field>(i);
        if (const auto wire = TSParametersMS::toWire(field, set.value(field))) {
            const Item *item = TSParametersMS::itemOf(field);
            item->encode(std::span<const std::int64_t>(&*wire, 1));
            writes.emplace_back(item, *wire);
        }
    }
    bool success = true;
    for (const auto &[item, wire] : writes)
        success = writeParameter(*item, std::span<const std::int64_t>(&wire, 1)) && success;
    // Values the sensor has not stored are lost at its next reset: only a confirmed store counts.
    if (success)
        success = sendCommand(COMMAND::STORE_SETTINGS, 0, std::span<const std::uint8_t>()).has_value();
    return success;
}

void TorqueSensor::readParametersAsync(std::shared_ptr<TSParametersMS> set)
{
    runTask([this, set] {
        try {
            readParameters(*set);
        } catch (const std::exception &e) {
            debugError(QStringLiteral("Error reading parameters: ") + QString::fromUtf8(e.what()));
        }
    });
}

std::future<bool> TorqueSensor::writeParametersAsync(std::shared_ptr<const TSParametersMS> set)
{
    auto promise = std::make_shared<std::promise<bool>>();
    auto future = promise->get_future();
    const bool started = runTask([this, set, promise] {
        try {
            if (!set)
                throw InvalidArgumentError("no parameter set");
            promise->set_value(writeParameters(*set));
        } catch (const std::exception &e) {
            const QString what = QString::fromUtf8(e.what());
            debugError(QStringLiteral("Error writing parameters: ") + (what.isEmpty() ? QStringLiteral("null") : what));
            promise->set_value(false);
        }
    });
    if (!started)
        promise->set_value(false);
    return future;
}

// --- remote read ----------------------------------------------------------------------------

bool TorqueSensor::readRemoteParameters(TSParametersMS &set)
{
    // Request-list order: the hardware id first, the DTC LUT values last.
    static const std::array<Field, 17> kLeading{Field::hardwareID,
                                                Field::hardwareRevision,
                                                Field::firmwareRevision,
                                                Field::serialNumber,
                                                Field::load,
                                                Field::calculationFactor,
                                                Field::minOffsetCorrected,
                                                Field::maxOffsetCorrected,
                                                Field::averageZeroOffsetDate,
                                                Field::dtcInhibit,
                                                Field::dtcCounter,
                                                Field::productionDate,
                                                Field::absoluteShaftTurns,
                                                Field::eolLoad,
                                                Field::eolMin,
                                                Field::eolMax,
                                                Field::eolAverage};
    std::vector<const Item *> requested;
    const auto add = [&](Field field) {
        if (!set.requests().isRequested(field))
            return;
        if (field == Field::hardwareID) {
            requested.push_back(&Item::HW_ID_1);
            requested.push_back(&Item::HW_ID_2);
        } else {
            requested.push_back(TSParametersMS::itemOf(field));
        }
    };
    for (Field field : kLeading)
        add(field);
    for (int n = 0; n < 22; ++n)
        add(TSParametersMS::dtcLutField(n));
    if (requested.empty())
        return false;

    std::map<const Item *, std::vector<std::int64_t>> answered;
    for (int round = 0; round < kTries; ++round) {
        const auto canIf = getCaNif();
        if (!canIf || !canIf->isConnected())
            break;
        std::vector<std::uint8_t> request;
        for (const Item *item : requested)
            if (!answered.contains(item))
                request.push_back(item->id());
        if (request.empty())
            continue;
        auto *exchange = dynamic_cast<TSRemoteParameterExchange *>(canIf.get());
        std::vector<TSRemoteParameterExchange::Answer> answers;
        if (exchange == nullptr || !exchange->exchangeTSParameters(request, answers))
            return false;
        // Outside input: only requested items that carry the values their conversion needs.
        for (auto &[code, values] : answers) {
            const Item &item = Item::of(static_cast<std::int8_t>(code));
            const bool wanted = std::find(requested.begin(), requested.end(), &item) != requested.end();
            const bool hwId = &item == &Item::HW_ID_1 || &item == &Item::HW_ID_2;
            if (wanted && (hwId ? values.size() == 4 : !values.empty()))
                answered.insert_or_assign(&item, std::move(values));
        }
    }

    for (std::size_t i = 0; i < TSParametersMS::FieldCount; ++i) {
        const auto field = static_cast<Field>(i);
        const Item *item = TSParametersMS::itemOf(field);
        if (item == nullptr)
            continue;
        if (const auto it = answered.find(item); it != answered.end())
            set.store(field, TSParametersMS::fromWire(field, it->second.front()));
    }
    const auto id1 = answered.find(&Item::HW_ID_1);
    const auto id2 = answered.find(&Item::HW_ID_2);
    if (id1 != answered.end() && id2 != answered.end()) {
        const QString text = TSParametersMS::hardwareIdText(id1->second, id2->second);
        if (TSParametersMS::isValidHardwareId(text))
            set.store(Field::hardwareID, text);
    }
    if (answered.size() != requested.size())
        return false;
    dispatchProperty(TSProperty::PARAMETERS_MS(), set);
    return true;
}

// --- hooks ----------------------------------------------------------------------------------

void TorqueSensor::handleParameters(quorra::parameters::Parameters &parameters)
{
    dispatchProperty(TSProperty::PARAMETERS(), parameters);
}

void TorqueSensor::handleStateChange(ModuleState oldState, ModuleState newState)
{
    m_unlockedForCommands = false;
    if (oldState == ModuleState::APP_CONNECTED && newState != ModuleState::APP_CONNECTED) {
        // The next sensor on the bus must never show this one's identity.
        std::lock_guard lock(m_identityMutex);
        ++m_connectionEpoch;
        m_btcStatus = BTCStatus::NA;
        m_hardwareID.reset();
    }
}

void TorqueSensor::readEssentialParameters()
{
    IdentityGuard guard;
    {
        std::lock_guard lock(m_identityMutex);
        guard.epoch = m_connectionEpoch;
        guard.essential = ++m_essentialGeneration;
    }
    try {
        if (getType() == ModuleType::TORQUE_SENSOR) {
            if (!utility::ThisThread::sleepFor(std::chrono::milliseconds(m_commandTimings.essentialReadDelayMs)))
                return;
            TSParametersMS set = TSParametersMS::toRead()
                                     .hardwareRevision()
                                     .serialNumber()
                                     .dtcLutValue0()
                                     .dtcLutValue21()
                                     .dtcInhibit()
                                     .hardwareID()
                                     .productionDate()
                                     .build();
            // The BTC status is stored before the set goes out, so that whoever the set reaches
            // (the product information page reads the status then) sees the status it gives.
            const auto storeBtcStatus = [&](const TSParametersMS &read) {
                const auto inhibit = read.getDtcInhibit();
                const auto first = read.getDtcLutValue0();
                const auto second = read.getDtcLutValue21();
                if (inhibit && first && second)
                    storeIdentity(guard, BTCStatus::btcStatus(*inhibit, *first, *second), false);
            };
            if (!isAppConnected() || !readParametersGuarded(set, guard, storeBtcStatus))
                storeIdentity(guard, BTCStatus::NA, true);
            return;
        }
        using parameters::TSParameter;
        auto reader = TSParameter::toRead();
        reader.add({&TSParameter::SERIAL_NUMBER, &TSParameter::PRODUCTION_DATE});
        quorra::parameters::Parameters batch(std::move(reader));
        const bool ok = QuorraModule::readParameters(batch);
        if (ok) {
            const auto serial = quorra::parameters::Parameters::getReadValue(batch, &TSParameter::SERIAL_NUMBER);
            if (const auto *number = std::get_if<std::int64_t>(&serial))
                setSerialNumber(QString::number(*number));
        }
        // These sensor types have no BTC status or hardware id of their own.
        storeIdentity(guard, BTCStatus::NA, true);
    } catch (const std::exception &) {
        // The essential read ends silently; what it changed stays.
    }
}

// --- restart --------------------------------------------------------------------------------

void TorqueSensor::restart(bool toBootloader)
{
    if (isBootloaderMode()) {
        restartBootloader();
        return;
    }
    if (getType() == ModuleType::TORQUE_SENSOR) {
        const auto canIf = getCaNif();
        if (!canIf || !canIf->isConnected())
            return;
        const COMMAND &command = toBootloader ? COMMAND::JUMP_TO_CAN_BOOTLOADER : COMMAND::SOFT_RESET_TS;
        runTask([this, &command] { sendCommand(command, 0, std::nullopt); });
        return;
    }
    executeParameter(toBootloader ? parameters::TSParam::Go2BL : parameters::TSParam::Rst, {0});
}

} // namespace gantrel::quorra::torquesensor
