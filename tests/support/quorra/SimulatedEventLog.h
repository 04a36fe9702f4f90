#pragma once
// The event-log memory of a simulated Quorra display: eight ring sectors, answered over the
// display's event-log channel (requests 0x465, responses 0x455, chunks 0x475) on its own CAN
// interface. A simulated display or the simulated bike hosts it (bike.add<SimulatedEventLog>(o)).
//
// It answers GET_INFO with the oldest and newest sector, GET_SECTOR with SECTOR_START, the
// sector's six-byte chunks and SECTOR_END, and GET_CHUNKS with the chunks asked for. Faults per
// sector on demand: chunks left out of the first burst, never sent, sent late, sent twice;
// stray chunks with indices beyond the sector; SECTOR_START naming another sector; SECTOR_END
// overtaking SECTOR_START (as two dispatcher threads may deliver them); an answer to GET_CHUNKS
// held back and sent in the middle of the next sector's burst (a stale answer at a chosen
// moment); other bytes on a later transfer of the sector (a memory written between reads); a
// hook after each sector's burst (a test disconnects the tool there). Answers go out from one
// sender thread, in request order, so a late chunk never blocks the dispatcher.
//
// With `chaos` set, a seeded random generator also makes the display late and out of order:
// answers wait before they go out, burst chunks are left out (sent when asked again), sent
// twice, swapped with a neighbour or moved behind SECTOR_END, SECTOR_END overtakes
// SECTOR_START, and chunks answering GET_CHUNKS are held back and go out among the frames of
// the next answer. The memory itself never changes, so every read must give its records.
//
// As a real display does, it erases the memory on the display's EventLogErase request (heard on
// its own interface, with the installed test keys): from then on GET_INFO answers an empty
// memory (0xFFFF twice). The request takes its place among the log's own requests in the order
// the interface delivers them (a one-thread interface, as a TCP simulator client is, keeps the
// bus order).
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
#include <optional>
#include <random>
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
        int lateAnswers = 0;                   // first answers to GET_SECTOR wait answerDelay
        std::chrono::milliseconds answerDelay{0};
        // The first answer to a GET_CHUNKS naming `index` is held back and goes out with the
        // next sector's answer: right after that burst's place for chunk `releaseAfter`, right
        // after its SECTOR_START (AfterStart), or just before it (BeforeStart: late, but still
        // in request order).
        static constexpr std::uint16_t AfterStart = 0xFFFF;
        static constexpr std::uint16_t BeforeStart = 0xFFFE;
        struct HeldAnswer
        {
            std::uint16_t index = 0;
            std::uint16_t releaseAfter = AfterStart;
        };
        std::vector<HeldAnswer> heldAnswers;
        // The sector's bytes for its second, third, ... transfer (the last one stays): a memory
        // that changes between reads. Empty: always the bytes of Options::sectors.
        std::vector<QByteArray> rereads;
    };

    // Random lateness and disorder; probabilities per answer or per chunk.
    struct Chaos
    {
        std::uint64_t seed = 1;
        double lateAnswer = 0.15;              // an answer waits before it goes out...
        std::chrono::milliseconds maxLate{12}; // ...for up to this long
        double dropChunk = 0.04;               // a burst chunk is sent only when asked again
        double repeatChunk = 0.03;             // a burst chunk goes out twice
        double swapChunks = 0.08;              // a burst chunk changes places with the next
        double chunkAfterEnd = 0.03;           // a burst chunk goes out after SECTOR_END
        double endFirst = 0.1;                 // SECTOR_END goes out before SECTOR_START
        double holdAnswer = 0.3;               // a GET_CHUNKS answer goes out with the next answer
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
        std::optional<Chaos> chaos;
    };

    SimulatedEventLog(std::shared_ptr<connectivity::CANif> end, Options options);
    ~SimulatedEventLog() override;

    void start();
    void stop();

    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // Requests received so far, by code (1 GET_INFO, 2 GET_SECTOR, 3 GET_CHUNKS).
    int requestCount(std::uint8_t code) const;
    // The display's erase requests carried out so far.
    int eraseCount() const;
    // The chunk indices asked for again, in request order (0xFFFF slots left out).
    std::vector<std::uint16_t> chunksAskedFor() const;

private:
    struct Frame
    {
        std::int32_t id = 0;
        QByteArray payload;
    };
    struct Held
    {
        Frame frame;
        std::uint16_t releaseAfter = 0xFFFF; // for a held answer of the faults table
        bool random = false;                 // held by chaos: goes out anywhere in the next answer
    };

    void run(std::stop_token token);
    void answer(const QByteArray &request);
    // Whether a frame is the display's EventLogErase request.
    static bool isEraseRequest(const connectivity::CANMessage &message);
    void erase();
    void sendSector(std::uint16_t sector);
    std::optional<Frame> chunkFrame(const QByteArray &image, std::uint16_t index) const;
    // Sends an answer's frames, with the frames held back for it mixed in at random.
    void sendAnswer(std::vector<Frame> frames);
    void send(std::int32_t id, const QByteArray &payload);
    bool chance(double probability);

    std::shared_ptr<connectivity::CANif> m_end;
    Options m_options;
    std::map<std::uint16_t, int> m_wrongAnswersLeft;
    std::map<std::uint16_t, int> m_lateAnswersLeft;
    std::uint16_t m_currentSector = 0;                            // sender thread only
    QByteArray m_currentImage;                                    // the bytes of its last transfer, sender thread only
    std::map<std::uint16_t, std::size_t> m_transfers;             // per sector, sender thread only
    std::vector<Held> m_held;                                     // sender thread only
    std::set<std::pair<std::uint16_t, std::uint16_t>> m_heldUsed; // (sector, index), sender thread only
    std::mt19937_64 m_random;                                     // sender thread only

    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<QByteArray> m_requests; // an empty one: the display's erase
    int m_erases = 0;
    std::map<std::uint8_t, int> m_counts;
    std::vector<std::uint16_t> m_askedFor;
    std::atomic<bool> m_listening{false};
    utility::WorkerThread m_sender;
};

} // namespace gantrel::test::quorra
