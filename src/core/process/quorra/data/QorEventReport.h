#pragma once
// The JSON event report of a configuration change on a Quorra bike: what kind of event, the
// changed values per module (before and after), the program and user header and a snapshot
// of the whole bike. generate blocks for the bike's bus reads: call it off the UI thread.
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "utility/ConcurrentBiKeyHashMap.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace gantrel::core::data {

class QorEventReport
{
public:
    enum class EventType { PARAMETER_CHANGE, MOTORSHAFT_CALIBRATION };
    static constexpr std::array<std::string_view, 2> EventTypeNames{"PARAMETER_CHANGE", "MOTORSHAFT_CALIBRATION"};

    // Row: the parameter's entry name; column 0: the value before, column 1: the value after,
    // each in its report form.
    using ChangeTable = utility::ConcurrentBiKeyHashMap<QString, int, JsonValue>;
    static constexpr int FROM = 0;
    static constexpr int TO = 1;

    // Three empty change tables, no event type, header or bike snapshot.
    QorEventReport();

    // Keeps the event type and the tables (an absent table stays absent), makes the header and
    // takes the bike snapshot (QorBikeReport::collectBikeData).
    void generate(EventType eventType, std::shared_ptr<const ChangeTable> motor,
                  std::shared_ptr<const ChangeTable> display, std::shared_ptr<const ChangeTable> battery);

    // {"version": 1, "eventType", "change" (only with changes), "Gantrel", "Bike"}.
    JsonObject toJson() const;
    QString toJsonString() const { return toJson().toJsonString(); }

private:
    std::optional<EventType> m_eventType;
    std::shared_ptr<const ChangeTable> m_motor;
    std::shared_ptr<const ChangeTable> m_display;
    std::shared_ptr<const ChangeTable> m_battery;
    std::optional<GantrelReport> m_gantrelReport;
    std::optional<QorBikeReport> m_bikeReport;
};

} // namespace gantrel::core::data
