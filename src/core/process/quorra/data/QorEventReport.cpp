#include "core/process/quorra/data/QorEventReport.h"

#include "core/process/quorra/data/QorReportParameterNames.h"

#include <algorithm>

namespace gantrel::core::data {

namespace {

// One element {name: {"from", "to"}} per changed parameter, ordered by name; none for an
// absent or empty table.
std::optional<JsonArray> changes(const std::shared_ptr<const QorEventReport::ChangeTable>& table)
{
    if (!table)
        return std::nullopt;
    const auto rowKeys = table->rowKeySet();
    if (rowKeys.empty())
        return std::nullopt;
    std::vector<QString> names(rowKeys.begin(), rowKeys.end());
    std::sort(names.begin(), names.end());
    const QString passKey = QString::fromLatin1(QorReportParameterNames::BLE_PASS_KEY.data(),
                                                static_cast<qsizetype>(QorReportParameterNames::BLE_PASS_KEY.size()));
    JsonArray array;
    for (const QString& name : names) {
        JsonObject change;
        if (name == passKey) {
            // The display's Bluetooth pass key never enters a report.
            change.insert(QStringLiteral("from"), JsonValue());
            change.insert(QStringLiteral("to"), JsonValue());
        } else {
            change.insert(QStringLiteral("from"), table->get(name, QorEventReport::FROM).value_or(JsonValue()));
            change.insert(QStringLiteral("to"), table->get(name, QorEventReport::TO).value_or(JsonValue()));
        }
        JsonObject element;
        element.insert(name, change);
        array.append(element);
    }
    return array;
}

} // namespace

QorEventReport::QorEventReport()
    : m_motor(std::make_shared<ChangeTable>())
    , m_display(std::make_shared<ChangeTable>())
    , m_battery(std::make_shared<ChangeTable>())
{
}

void QorEventReport::generate(EventType eventType, std::shared_ptr<const ChangeTable> motor,
                              std::shared_ptr<const ChangeTable> display, std::shared_ptr<const ChangeTable> battery)
{
    m_eventType = eventType;
    m_motor = std::move(motor);
    m_display = std::move(display);
    m_battery = std::move(battery);
    m_gantrelReport.emplace();
    m_bikeReport = QorBikeReport::collectBikeData();
}

JsonObject QorEventReport::toJson() const
{
    JsonObject json;
    json.insert(QStringLiteral("version"), 1);
    if (m_eventType) {
        const std::string_view name = EventTypeNames[static_cast<std::size_t>(*m_eventType)];
        json.insert(QStringLiteral("eventType"), QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    } else {
        json.insert(QStringLiteral("eventType"), JsonValue());
    }
    JsonObject change;
    if (auto motor = changes(m_motor))
        change.insert(QStringLiteral("motor"), *motor);
    if (auto display = changes(m_display))
        change.insert(QStringLiteral("display"), *display);
    if (auto battery = changes(m_battery))
        change.insert(QStringLiteral("battery"), *battery);
    if (!change.empty())
        json.insert(QStringLiteral("change"), change);
    if (m_gantrelReport)
        json.insert(QStringLiteral("Gantrel"), m_gantrelReport->toJson());
    if (m_bikeReport)
        json.insert(QStringLiteral("Bike"), m_bikeReport->toJson());
    return json;
}

} // namespace gantrel::core::data
