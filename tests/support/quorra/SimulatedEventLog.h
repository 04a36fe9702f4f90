#pragma once
// The event-log memory of a simulated Quorra display: eight ring sectors, answered over the
// display's event-log channel (requests 0x465, responses 0x455, chunks 0x475) on its own CAN
// interface. A simulated display or the simulated bike hosts it (bike.add<SimulatedEventLog>(o)).
//
// It answers GET_INFO with the oldest and newest sector, GET_SECTOR with SECTOR_START, the
// sector's six-byte chunks and SECTOR_END, and GET_CHUNKS with the chunks asked for. Faults per
// sector on demand: chunks left out of the first burst, never sent, sent late, sent twice;
// stray chunks with indices beyond the sector; SECTOR_START naming another sector; SECTOR_END
// overtaking SECTOR_START (as two dispatcher threads may deliver them); a hook
// after each sector's burst (a test disconnects the tool there). Answers go out from one
// sender thread, in request order, so a late chunk never blocks the dispatcher.
#include "connectivity/CANMessageListener.h"
#include "utility/WorkerThread.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedEventLog : public connectivity::CANMessageListener
{
public:
    struct SectorFaults
    {
        std::set<std::uint16_t> dropFromBurst; // sent only when asked for again
        std::set<std::uint16_t> neverSend;     // never sent, also not when asked for
        std::set<std::uint16_t> late;          // sent `lateDelay` after SECTOR_END instead
        std::vector<std::uint16_t> stray;      // extra chunks of these indices in the burst
        bool repeat = false;                   // every chunk of the burst twice
        int wrongSectorAnswers = 0;            // first answers to GET_SECTOR name another sector
        bool endFirst = false;                 // SECTOR_END goes out before SECTOR_START
    };

    struct Options
    {
        std::uint16_t oldest = 0xFFFF;
        std::uint16_t newest = 0xFFFF;
        // A sector's bytes; a null array answers SECTOR_START with sector 0xFFFF.
        std::array<QByteArray, 8> sectors{};
        std::map<std::uint16_t, SectorFaults> faults;
        std::chrono::milliseconds lateDelay{30};
        // Called on the sender thread after a sector's SECTOR_END went out.
        std::function<void(std::uint16_t sector)> afterSector;
        bool silent = false; // answers nothing
    };

    SimulatedEventLog(std::shared_ptr<connectivity::CANif> end, Options options);
    ~SimulatedEventLog() override;

    void start();
    void stop();

    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // Requests received so far, by code (1 GET_INFO, 2 GET_SECTOR, 3 GET_CHUNKS).
    int requestCount(std::uint8_t code) const;
    // The chunk indices asked for again, in request order (0xFFFF slots left out).
    std::vector<std::uint16_t> chunksAskedFor() const;

private:
    void run(std::stop_token token);
    void answer(const QByteArray &request);
    void sendSector(std::uint16_t sector);
    void sendChunk(const QByteArray &image, std::uint16_t index);
    void send(std::int32_t id, const QByteArray &payload);

    std::shared_ptr<connectivity::CANif> m_end;
    Options m_options;
    std::map<std::uint16_t, int> m_wrongAnswersLeft;
    std::uint16_t m_currentSector = 0; // sender thread only

    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<QByteArray> m_requests;
    std::map<std::uint8_t, int> m_counts;
    std::vector<std::uint16_t> m_askedFor;
    std::atomic<bool> m_listening{false};
    utility::WorkerThread m_sender;
};

} // namespace gantrel::test::quorra
