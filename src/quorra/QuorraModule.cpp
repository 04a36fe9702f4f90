#include "quorra/QuorraModule.h"

#include "connectivity/CANif.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/VersionUtil.h"
#include "quorra/display/NordicBootloader.h"
#include "utility/OutputConsole.h"
#include "utility/ProgressNotifier.h"

#include <algorithm>
#include <array>

namespace gantrel::quorra {

using connectivity::CANif;
using connectivity::CANMessage;
using parameters::FCTParam;
using parameters::Param;
using parameters::Parameters;
using parameters::PieceValues;
using CANID = QorCANMessage::CANID;

namespace {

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
std::optional<std::int32_t> listenableId(const std::shared_ptr<CANif> &canIf, const PropertyBase &key)
{
    const auto entry = key.getCanId();
    if (!canIf || !canIf->isConnected() || !entry || *entry == CANID::NOT_QUORRA)
        return std::nullopt;
    return QorCANMessage::idOf(*entry);
}

} // namespace

// --- construction and wiring ----------------------------------------------------------------

QuorraModule::CanWiring QuorraModule::wiringOf(DeviceRole role)
{
    switch (role) {
    case DeviceRole::MOTOR:
        return {CANID::MotorParCmdReq,       CANID::MotorParCmdReq_auth, CANID::MotorParCmdResp,
                CANID::MotorParCmdResp_auth, CANID::MotorFCT_ParCmdReq,  CANID::MotorFCT_ParCmdResp};
    case DeviceRole::TS:
        return {CANID::TSParCmdReq, CANID::TSParCmdReq_auth, CANID::TSParCmdResp, CANID::TSParCmdResp_auth, {}, {}};
    case DeviceRole::BATTERY:
        return {
            CANID::BattParCmdReq, CANID::BattParCmdReq_auth, CANID::BattParCmdResp, CANID::BattParCmdResp_auth, {}, {}};
    case DeviceRole::RANGE_EXTENDER:
        return {CANID::RangeExtParCmdReq,
                CANID::RangeExtParCmdReq_auth,
                CANID::RangeExtParCmdResp,
                CANID::RangeExtParCmdResp_auth,
                {},
                {}};
    case DeviceRole::DISPLAY:
        return {
            CANID::DispParCmdReq, CANID::DispParCmdReq_auth, CANID::DispParCmdResp, CANID::DispParCmdResp_auth, {}, {}};
    case DeviceRole::IOT:
        return {CANID::IOTParCmdReq, CANID::IOTParCmdReq_auth, CANID::IOTParCmdResp, CANID::IOTParCmdResp_auth, {}, {}};
    default:
        return {};
    }
}

QuorraModule::QuorraModule(Key, DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey)
    : ModuleCore("Quorra-" + toString(role).toStdString(), toString(role))
    , m_role(role)
    , m_wiring(wiringOf(role))
    , m_connectivityProperty(stateKey)
    , m_heartBeatProperty(heartBeatKey)
    , m_heartBeatCanID(heartBeatKey.getCanId().value_or(CANID::NOT_QUORRA))
{
    if (!heartBeatKey.getCanId())
        throw InvalidArgumentError("the heart-beat key of a Quorra module needs its CAN id");
    // The bootloader client by role: the display's serial DFU client, the CAN client on the
    // role's bootloader ids, or a client without ids that sends nothing.
    if (role == DeviceRole::DISPLAY) {
        auto dfu = std::make_unique<display::NordicBootloader>();
        m_dfuBootloader = dfu.get();
        m_bootloader = std::move(dfu);
    } else if (const auto ids = Bootloader::idsOf(role)) {
        m_bootloader = std::make_unique<Bootloader>(*ids);
    } else {
        m_bootloader = std::make_unique<Bootloader>();
    }
}

QuorraModule::~QuorraModule()
{
    shutDown(); // normally done already by create()'s deleter, while the whole module lived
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

bool QuorraModule::isConnected() const
{
    const ModuleState s = getState();
    return s == ModuleState::APP_CONNECTED || s == ModuleState::BL_CONNECTED || s == ModuleState::TEST_CONNECTED;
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
    tracker().heardAt(now());
    std::uint64_t rawFW = heartBeat.fwVersion();
    ModuleType type = heartBeat.moduleType();
    // Torque sensors of the first series announce 0xF900: they run version 2.4.0.
    if (m_role == DeviceRole::TS && rawFW == 0xF900) {
        rawFW = 0x02040000;
        type = ModuleType::TORQUE_SENSOR;
    }
    m_hwVersion.store(heartBeat.hwVersion());
    m_rawFWVersion.store(rawFW);
    tracker().setModes(heartBeat.bootloaderMode(), heartBeat.deviceStatus() == DeviceStatus::FCT_TEST_MODE);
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
    bool interfaceConnected = canIf && canIf->isConnected();
    if (m_dfuBootloader) {
        // A display heard on CAN counts as connected in its application (its heart-beat's
        // bootloader bit is not taken); otherwise it is connected, in bootloader mode, exactly
        // when its DFU client is.
        const std::int64_t t = now();
        const std::int64_t heard = tracker().lastMessageTime();
        const bool heardOnCan = heard != 0 && heard != m_dfuHeardAt.load() && t - heard < m_timings.connectionWindowMs;
        const bool fct = tracker().fctTestMode();
        tracker().setModes(false, fct);
        if (!(interfaceConnected && heardOnCan)) {
            const bool dfu = m_dfuBootloader->isConnected();
            tracker().setModes(dfu, fct);
            if (dfu) {
                m_dfuHeardAt.store(t);
                tracker().heardAt(t);
                // The probe may learn the hardware type after the version that made the client
                // connected: take it over once it is known.
                if (getState() == ModuleState::BL_CONNECTED && !getType()
                    && m_dfuBootloader->getModuleType() != ModuleType::NA)
                    tasks().post([this] { takeOverDfuInfo(); });
            }
            interfaceConnected = dfu;
        }
    }
    return evaluateState(interfaceConnected, m_timings.connectionWindowMs);
}

// Before the log line of a change: the display's identity from its DFU client, and on entering
// the application the versions and serial number to forget and the listening to renew.
void QuorraModule::enterState(ModuleState oldState, ModuleState newState)
{
    if (newState == ModuleState::BL_CONNECTED && m_dfuBootloader)
        takeOverDfuInfo();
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
}

// After the hook: the answer listeners follow the state, the state is published, and on
// entering the application its essential parameters are read.
void QuorraModule::announceState(ModuleState, ModuleState newState)
{
    moveAnswerListeners(getCaNif(), newState);
    dispatchProperty(m_connectivityProperty, newState);

    if (newState == ModuleState::APP_CONNECTED) {
        const bool oldBattery = getType() == ModuleType::VESSA430_S && getRawFWVersion() < 0x10015;
        if (!oldBattery) {
            // On a task of its own: the read blocks for as long as the module takes to answer,
            // and the next state change must not wait for it.
            runTask([this] {
                try {
                    readEssentialParameters();
                } catch (const std::exception &e) {
                    reportHookFailure("readEssentialParameters", e.what());
                }
            });
        }
    }
}

void QuorraModule::moveAnswerListeners(const std::shared_ptr<CANif> &canIf, ModuleState state)
{
    if (!canIf)
        return;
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
            listenOn(canIf, span);
        else
            canIf->removeMessageListener(this, span);
    }
    if (m_wiring.respTest) {
        const std::int32_t test[] = {QorCANMessage::idOf(*m_wiring.respTest)};
        if (state == ModuleState::TEST_CONNECTED)
            listenOn(canIf, test);
        else
            canIf->removeMessageListener(this, test);
    }
}

// The listeners that follow the binding: the heart-beat listener and the request engine's
// answer listener (on every answer id the role has). Unbinding also takes the module itself
// off every list of the interface.
void QuorraModule::bindListeners(const std::shared_ptr<CANif> &canIf)
{
    const std::int32_t heartBeatId[] = {QorCANMessage::idOf(m_heartBeatCanID)};
    std::array<std::int32_t, 3> answerIds{};
    std::size_t n = 0;
    if (hasParameterIds()) {
        answerIds[n++] = QorCANMessage::idOf(m_wiring.resp);
        answerIds[n++] = QorCANMessage::idOf(m_wiring.respAuth);
    }
    if (m_wiring.respTest)
        answerIds[n++] = QorCANMessage::idOf(*m_wiring.respTest);
    canIf->addMessageListener(&m_heartBeatListener, heartBeatId);
    if (n > 0)
        canIf->addMessageListener(&m_engine.answerListener(), std::span<const std::int32_t>(answerIds.data(), n));
}

void QuorraModule::unbindListeners(const std::shared_ptr<CANif> &canIf)
{
    canIf->removeMessageListener(this, {});
    canIf->removeMessageListener(&m_heartBeatListener, {});
    canIf->removeMessageListener(&m_engine.answerListener(), {});
}

void QuorraModule::bindBootloader(const std::shared_ptr<CANif> &canIf)
{
    m_bootloader->setCAN(canIf);
}

void QuorraModule::listenOn(const std::shared_ptr<CANif> &canIf, std::span<const std::int32_t> ids)
{
    canIf->addMessageListener(this, ids);
    // A shut-down or a new binding that took the module off canIf in the meantime has already
    // cleared its lists (it drops the pointer before it unbinds): take the late entry out again,
    // so that no frame reaches a module that is shut down.
    if (getCaNif() != canIf)
        canIf->removeMessageListener(this, ids);
}

void QuorraModule::startListeningTo(const PropertyBase &key)
{
    const auto canIf = getCaNif();
    if (const auto id = listenableId(canIf, key)) {
        const std::int32_t ids[] = {*id};
        listenOn(canIf, ids);
    }
}

void QuorraModule::stopListeningTo(const PropertyBase &key)
{
    const auto canIf = getCaNif();
    if (const auto id = listenableId(canIf, key))
        canIf->removeMessageListener(this, {*id});
}

// --- subscribers ----------------------------------------------------------------------------

void QuorraModule::removeSubscribers(const void *owner, std::initializer_list<const PropertyBase *> keys)
{
    for (const PropertyBase *key : keys) {
        if (key == nullptr)
            continue;
        if (auto unsubscribe = m_subscribers.take(owner, *key))
            unsubscribe();
    }
}

void QuorraModule::removeAllSubscribers(const void *owner)
{
    removeAllOf(m_subscribers, owner);
}

void QuorraModule::refreshSubscribers()
{
    for (const PropertyBase *key : m_subscribers.keys()) {
        if (hasSubscribers(*key))
            startListeningTo(*key);
        else
            stopListeningTo(*key);
    }
}

// --- frames ---------------------------------------------------------------------------------

void QuorraModule::receiveCANMessage(const CANMessage &message)
{
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    tracker().heardAt(now());
    const CANID entry = qor.canId();
    // Answers are taken by the request engine's own listener; here they only count as heard.
    if (hasParameterIds() && (entry == m_wiring.resp || entry == m_wiring.respAuth))
        return;
    if (m_wiring.respTest && entry == *m_wiring.respTest)
        return;
    handleQorCANMessage(qor);
}

bool QuorraModule::isErrorAnswer(std::uint32_t id, bool flag) const
{
    // The first battery series flags errors without bit 15 for every id from 16 on.
    return flag || (id >= 16 && getType() == ModuleType::VESSA430_S);
}

// --- sending --------------------------------------------------------------------------------

bool QuorraModule::sendQorCanMessage(const QorCANMessage &message)
{
    return m_engine.sendMessage(message);
}

QorCANMessage::CANID QuorraModule::requestEntry(const Param &piece, bool write, bool execute) const
{
    const bool secure = write ? piece.canSecureWrite() : execute ? piece.canSecureExecute() : piece.canSecureRead();
    return secure ? m_wiring.reqAuth : m_wiring.req;
}

// --- batch and single reads -----------------------------------------------------------------

bool QuorraModule::readParameters(Parameters &parameters)
{
    auto *reader = parameters.getReader();
    if (!isAppConnected() || !getCaNif() || !hasParameterIds() || reader == nullptr || reader->empty())
        return false;
    const bool complete = m_engine.readBatch(parameters);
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
    runTask([this, parameters] { readParameters(*parameters); });
}

std::optional<PieceValues> QuorraModule::readParameter(const Param &piece)
{
    if (!isAppConnected() || !piece.canRead() || !getCaNif() || !hasParameterIds())
        return std::nullopt;
    return m_engine.readOne(RequestEngine::Channel::Parameters, piece, requestEntry(piece, false, false),
                            readOnceOnly(piece));
}

// --- writes and executes --------------------------------------------------------------------

bool QuorraModule::writeParameter(const Param &piece, const PieceValues &values)
{
    const auto canIf = getCaNif();
    if (!isAppConnected() || !canIf || !canIf->isConnected() || !piece.canWrite() || !hasParameterIds())
        return false;
    return m_engine.sendRequest(piece, requestEntry(piece, true, false), true, values);
}

bool QuorraModule::writeParameters(const Parameters &parameters)
{
    const auto *writer = parameters.getWriter();
    if (!isAppConnected() || writer == nullptr || writer->empty())
        return false;
    return writeInOrder(*writer,
                        [this](const Param &piece, const PieceValues &values) { return writeParameter(piece, values); });
}

std::future<bool> QuorraModule::writeParametersAsync(std::shared_ptr<const Parameters> parameters)
{
    auto promise = std::make_shared<std::promise<bool>>();
    auto future = promise->get_future();
    if (!parameters) {
        promise->set_value(false);
        return future;
    }
    const bool started = runTask([this, parameters, promise] {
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
    return m_engine.sendRequest(piece, requestEntry(piece, false, true), false, values);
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
    return m_engine.readOne(RequestEngine::Channel::FactoryTest, piece, *m_wiring.reqTest, false);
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
    return m_engine.sendRequest(piece, *m_wiring.reqTest, true, values);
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
    return m_engine.sendRequest(piece, *m_wiring.reqTest, false, values);
}

bool QuorraModule::executeFCTParameters(const Parameters *parameters)
{
    (void)parameters;
    return false;
}

// --- bootloader -----------------------------------------------------------------------------

// Entering BL_CONNECTED, the display takes its identity from what its DFU client learned.
void QuorraModule::takeOverDfuInfo()
{
    const ModuleType learned = m_dfuBootloader->getModuleType();
    const auto version = static_cast<std::uint64_t>(m_dfuBootloader->getBootloaderVersion());
    m_rawFWVersion.store(version);
    std::lock_guard lock(m_dataMutex);
    if (learned != ModuleType::NA)
        m_moduleType = learned;
    if (m_moduleType)
        m_fwVersion = VersionUtil::parseVersion(*m_moduleType, FirmwareType::BOOTLOADER, version);
    m_deviceStatus = DeviceStatus::IN_BOOTLOADER_MODE;
}

std::optional<std::uint64_t> QuorraModule::getBootloaderFWVersion() const
{
    if (getState() == ModuleState::BL_CONNECTED)
        return m_bootloader->getBootloaderFwVersion();
    return getRawBlFWVersion();
}

bool QuorraModule::flashFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier)
{
    return flashFirmware(image, notifier, false, {});
}

bool QuorraModule::flashBootloaderFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier,
                                           const Bootloader::Confirmation &confirmation)
{
    return flashFirmware(image, notifier, true, confirmation);
}

bool QuorraModule::flashFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier,
                                 bool isBootloaderImage, const Bootloader::Confirmation &confirmation)
{
    const bool allowed = getState() == ModuleState::BL_CONNECTED
                         && (!isBootloaderImage || getDeviceStatus() == DeviceStatus::BL_UPDATER);
    if (!allowed) {
        if (notifier)
            notifier->updateFinished(false);
        return false;
    }
    bool result = false;
    try {
        result = m_bootloader->flashFirmware(image, getType().value_or(ModuleType::NA), notifier, isBootloaderImage,
                                             confirmation);
    } catch (...) {
        // A module type without a flash address: the caller learns why, the notifier the end.
        if (notifier)
            notifier->updateFinished(false);
        throw;
    }
    if (notifier)
        notifier->updateFinished(result);
    return result;
}

void QuorraModule::restartBootloader()
{
    const auto type = getType();
    const DeviceRole role = type ? ModuleTypes::role(*type) : m_role;
    if (role == DeviceRole::DISPLAY) {
        if (m_dfuBootloader)
            m_dfuBootloader->abort();
        return;
    }
    m_bootloader->restart();
}

bool QuorraModule::testBootloader()
{
    const auto type = getType();
    if ((type ? ModuleTypes::role(*type) : m_role) == DeviceRole::DISPLAY)
        return false;
    if (getDeviceStatus() != DeviceStatus::BL_UPDATER)
        return false;
    return m_bootloader->testBootloader();
}

void QuorraModule::triggerBootloader()
{
    m_bootloader->sendCommand(Bootloader::BL_CmdReq::BL_CMD_IDENTIFY, 1000);
}

bool QuorraModule::canBeFlashedWith(const FirmwareBundle &bundle) const
{
    const auto type = getType();
    if (!type)
        return false;
    const auto *firmware = bundle.getModuleFirmware(*type);
    return firmware && (firmware->getAppEntry() || firmware->getBlEntry());
}

bool QuorraModule::canBeUpdatedWith(const FirmwareBundle &bundle) const
{
    const auto type = getType();
    if (!type)
        return false;
    const auto *firmware = bundle.getModuleFirmware(*type);
    if (!firmware)
        return false;
    if (getState() == ModuleState::APP_CONNECTED && firmware->getAppEntry()
        && static_cast<std::int64_t>(getRawFWVersion()) < firmware->getAppEntry()->getVersion())
        return true;
    const auto bl = getRawBlFWVersion();
    return bl && firmware->getBlEntry() && firmware->getBlEntry()->getVersion() > static_cast<std::int64_t>(*bl);
}

} // namespace gantrel::quorra
