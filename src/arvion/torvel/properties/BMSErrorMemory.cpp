#include "arvion/torvel/properties/BMSErrorMemory.h"

#include "arvion/torvel/properties/AnswerReader.h"

#include <algorithm>
#include <array>

namespace gantrel::arvion::torvel::properties {

namespace {

// The flag names as texts made once: every row shares its flag's text.
const QString& flagName(BMSError::Flag flag)
{
    static const std::array<QString, BMSError::kFlags.size()> names = [] {
        std::array<QString, BMSError::kFlags.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromLatin1(BMSError::kFlags[i].name.data(),
                                         static_cast<qsizetype>(BMSError::kFlags[i].name.size()));
        return out;
    }();
    return names[static_cast<std::size_t>(flag)];
}

} // namespace

bool BMSErrorMemory::decode(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kHeaderSize))
        return false;
    const int count = r.s8(0);
    const int last = r.u8(1);
    for (int i = 0; i < count; ++i) {
        const std::size_t b = kHeaderSize + kEntrySize * static_cast<std::size_t>(i);
        if (!r.fits(b + kEntrySize))
            return false;
        BMSError e;
        e.errorFlags = BMSError::flagsOf(static_cast<std::uint32_t>(r.u32(b)));
        e.date = ArvionModule::Date(r.u16be(b + 4), r.s8(b + 6), r.s8(b + 7), r.s8(b + 8), r.s8(b + 9), r.s8(b + 10),
                                    false);
        e.number = r.u16(b + 11);
        addError(e);
    }
    if (last == 1)
        setComplete();
    return true;
}

bool BMSErrorMemory::addError(const BMSError& error)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_errors.size() >= kCapacity)
            return false;
    }
    const QString date = error.date.getDate();
    const QString time = error.date.getTime();
    QList<BMSErrorRowPerFlag> rows;
    rows.reserve(static_cast<qsizetype>(error.errorFlags.size()));
    for (const BMSError::Flag flag : error.errorFlags)
        rows.append({error.number, date, time, flagName(flag)});
    std::vector<std::shared_ptr<BatteryFaultSubscriber>> subscribers;
    {
        std::lock_guard lock(m_mutex);
        // Checked again: another decoder thread may have filled the last place meanwhile.
        if (m_errors.size() >= kCapacity)
            return false;
        m_errors.append(error);
        m_rows.append(rows);
        subscribers = m_subscribers;
    }
    // Subscribers run outside the lock, so one that reads the memory cannot deadlock.
    for (const BMSErrorRowPerFlag& row : rows) {
        for (const auto& s : subscribers)
            s->batteryFaultReceived(row);
    }
    fireChanged();
    return true;
}

void BMSErrorMemory::clear()
{
    reset();
    fireChanged();
}

void BMSErrorMemory::reset()
{
    std::lock_guard lock(m_mutex);
    m_errors = {};
    m_rows = {};
    m_complete = false;
}

void BMSErrorMemory::setComplete()
{
    {
        std::lock_guard lock(m_mutex);
        m_complete = true;
    }
    fireChanged();
}

QList<BMSError> BMSErrorMemory::getErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_errors;
}

QList<BMSErrorRowPerFlag> BMSErrorMemory::getRows() const
{
    std::lock_guard lock(m_mutex);
    return m_rows;
}

bool BMSErrorMemory::isComplete() const
{
    std::lock_guard lock(m_mutex);
    return m_complete;
}

void BMSErrorMemory::addSubscriber(const std::shared_ptr<BatteryFaultSubscriber>& subscriber)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end())
        m_subscribers.push_back(subscriber);
}

void BMSErrorMemory::removeSubscriber(const BatteryFaultSubscriber* subscriber)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_subscribers, [subscriber](const auto& s) { return s.get() == subscriber; });
}

} // namespace gantrel::arvion::torvel::properties
