#include "support/kovanta/SimulatedKovantaEventLog.h"

#include <algorithm>
#include <thread>

namespace gantrel::test::kovanta {

namespace {

using M = SimulatedKovantaComponent::Messages;
using gantrel::kovanta::DeviceRole;

M dataMessageOf(DeviceRole role)
{
    switch (role) {
    case DeviceRole::BATTERY:
        return M::Battery_EventLogData;
    case DeviceRole::DRIVE_UNIT:
        return M::DriveUnit_EventLogData;
    case DeviceRole::VCU:
        return M::VCU_EventLogData;
    case DeviceRole::CONNECTOR_BRACKET:
        return M::ConnectorBracket_EventLogData;
    case DeviceRole::TS:
        return M::TorqueSensor_EventLogData;
    default:
        return M::NotApplicable;
    }
}

int u16(const QByteArray &b, qsizetype at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

void put32(QByteArray &out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.append(static_cast<char>((v >> (8 * k)) & 0xFF));
}

constexpr std::int32_t GetEventLogInfo = 0x19;
constexpr std::int32_t GetEventLogBlockInfo = 0x1A;
constexpr std::int32_t GetEventLogBlock = 0x1B;
constexpr std::int32_t GetEventLogChunks = 0x1C;

} // namespace

SimulatedKovantaEventLog::SimulatedKovantaEventLog(SimulatedKovantaComponent &component, std::uint32_t blockSize,
                                                   std::uint32_t numberOfBlocks, std::vector<Block> blocks)
    : m_component(component)
    , m_blockSize(blockSize)
    , m_numberOfBlocks(numberOfBlocks)
    , m_blocks(std::move(blocks))
    , m_data(dataMessageOf(component.options().role))
{
    QByteArray info;
    put32(info, blockSize);
    put32(info, numberOfBlocks);
    put32(info, 0);
    component.setExecuteAnswer(GetEventLogInfo, info);
    component.setExecuteHandler(
        GetEventLogBlockInfo, [this](const QByteArray &argument) { return blockInfoAnswer(argument); }, this);
    component.setExecuteHandler(
        GetEventLogBlock,
        [this](const QByteArray &argument) {
            const auto index = static_cast<std::uint16_t>(u16(argument, 0));
            {
                std::lock_guard lock(m_mutex);
                m_blockRequests.push_back(index);
            }
            std::vector<int> all((m_blockSize + 61) / 62);
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = static_cast<int>(i);
            sendChunks(index, all, true);
            return QByteArray();
        },
        this);
    component.setExecuteHandler(
        GetEventLogChunks,
        [this](const QByteArray &argument) {
            {
                std::lock_guard lock(m_mutex);
                m_chunkRequests.push_back(argument.left(56));
            }
            std::vector<int> listed;
            for (qsizetype at = 2; at + 1 < std::min<qsizetype>(argument.size(), 56); at += 2) {
                const int index = u16(argument, at);
                if (index != 0xFFFF)
                    listed.push_back(index);
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_faults.onlyChunk >= 0)
                    listed.assign(1, m_faults.onlyChunk);
            }
            sendChunks(static_cast<std::uint16_t>(u16(argument, 0)), listed, false);
            return QByteArray();
        },
        this);
}

SimulatedKovantaEventLog::~SimulatedKovantaEventLog()
{
    m_component.removeExecuteHandlers(this);
}

void SimulatedKovantaEventLog::setFaults(const Faults &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

std::vector<QByteArray> SimulatedKovantaEventLog::chunkRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_chunkRequests;
}

int SimulatedKovantaEventLog::blockRequests(std::uint16_t index) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_blockRequests.begin(), m_blockRequests.end(), index));
}

int SimulatedKovantaEventLog::blockInfoRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_blockInfoRequests;
}

QByteArray SimulatedKovantaEventLog::blockOf(std::uint32_t blockSize, const std::vector<QByteArray> &records)
{
    QByteArray out(32, '\x11');
    for (const QByteArray &r : records)
        out += r;
    out = out.left(blockSize);
    if (out.size() < static_cast<qsizetype>(blockSize))
        out.append(QByteArray(blockSize - out.size(), '\xFF'));
    return out;
}

const SimulatedKovantaEventLog::Block *SimulatedKovantaEventLog::find(std::uint16_t index) const
{
    for (const Block &b : m_blocks) {
        if (b.index == index)
            return &b;
    }
    return nullptr;
}

QByteArray SimulatedKovantaEventLog::blockInfoAnswer(const QByteArray &argument)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_blockInfoRequests;
    }
    QByteArray out(56, '\xFF');
    for (int slot = 0; slot < 7 && 8 * slot + 1 < argument.size(); ++slot) {
        const int index = u16(argument, 8 * slot);
        if (index == 0xFFFF || index >= static_cast<int>(m_numberOfBlocks))
            continue;
        const Block *block = find(static_cast<std::uint16_t>(index));
        QByteArray entry;
        entry.append(static_cast<char>(index & 0xFF));
        entry.append(static_cast<char>(index >> 8));
        entry.append(static_cast<char>(block ? block->state : 0xFF));
        entry.append(static_cast<char>(block ? block->format : 0));
        put32(entry, block ? block->counter : 0);
        out.replace(8 * slot, 8, entry);
    }
    return out;
}

void SimulatedKovantaEventLog::sendChunk(const Block &block, int index)
{
    QByteArray frame(64, '\xFF');
    frame[0] = static_cast<char>(index & 0xFF);
    frame[1] = static_cast<char>(index >> 8);
    const QByteArray piece = block.bytes.mid(static_cast<qsizetype>(index) * 62, 62);
    frame.replace(2, piece.size(), piece);
    m_component.sendFrame(m_data, frame);
}

void SimulatedKovantaEventLog::sendChunks(std::uint16_t blockIndex, std::vector<int> indexes, bool blockRequest)
{
    Faults faults;
    std::vector<ChunkOf> late;
    std::vector<ChunkOf> previous;
    {
        std::lock_guard lock(m_mutex);
        faults = m_faults;
        if (m_lastBlock != blockIndex) {
            // Another block is asked for: what was held back goes out first.
            late.swap(m_heldBack);
            if (m_lastBlock >= 0)
                m_previousBlock = m_lastBlock;
            m_lastBlock = blockIndex;
        }
        if (blockRequest && m_previousBlock >= 0) {
            for (int chunk : faults.previous)
                previous.push_back({static_cast<std::uint16_t>(m_previousBlock), chunk});
        }
        if (!blockRequest && faults.repairsStrayFirst && m_previousBlock >= 0) {
            for (int chunk : indexes)
                previous.push_back({static_cast<std::uint16_t>(m_previousBlock), chunk});
        }
    }
    bool first = true;
    const auto spaced = [&](const Block &of, int index) {
        if (!first && faults.frameGap.count() > 0)
            std::this_thread::sleep_for(faults.frameGap);
        first = false;
        sendChunk(of, index);
    };
    for (const std::vector<ChunkOf> *others : {&late, &previous}) {
        for (const ChunkOf &c : *others) {
            if (const Block *other = find(c.block))
                spaced(*other, c.chunk);
        }
    }
    const Block *block = find(blockIndex);
    if (!block || faults.noChunks)
        return;
    if (faults.reverse)
        std::reverse(indexes.begin(), indexes.end());
    const int total = static_cast<int>((m_blockSize + 61) / 62);
    std::vector<int> sending;
    for (int index : indexes) {
        if (faults.lostAlways.contains(index) || (blockRequest && faults.lostInBlockAnswers.contains(index)))
            continue;
        {
            std::lock_guard lock(m_mutex);
            if (faults.lostOnce.contains(index) && m_sentOnce.insert(index).second)
                continue;
            const ChunkOf which{blockIndex, index};
            const bool first = m_sentFirst.insert(which).second;
            if (first && faults.lostFirst.contains(which))
                continue;
            if (first && faults.late.contains(which)) {
                m_heldBack.push_back(which);
                continue;
            }
        }
        sending.push_back(index);
        if (faults.duplicate)
            sending.push_back(index);
    }
    if (faults.strays) {
        sending.push_back(total);
        sending.push_back(total + 7);
    }
    const bool lastLater = blockRequest && faults.lastFrameGap.count() > 0 && !sending.empty();
    if (lastLater) {
        const int last = sending.back();
        sending.pop_back();
        QByteArray frame(64, '\xFF');
        frame[0] = static_cast<char>(last & 0xFF);
        frame[1] = static_cast<char>(last >> 8);
        const QByteArray piece = block->bytes.mid(static_cast<qsizetype>(last) * 62, 62);
        frame.replace(2, piece.size(), piece);
        ++*m_stillToCome;
        m_component.schedule(faults.lastFrameGap, [component = &m_component, data = m_data, frame, count = m_stillToCome] {
            component->sendFrame(data, frame);
            --*count;
        });
    }
    for (int index : sending)
        spaced(*block, index);
    if (faults.foreign) {
        QByteArray frame(64, '\0');
        m_component.sendFrame(M::VCU_Status, frame);
    }
}

} // namespace gantrel::test::kovanta
