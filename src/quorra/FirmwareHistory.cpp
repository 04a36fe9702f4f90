#include "quorra/FirmwareHistory.h"

#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <array>

namespace gantrel::quorra {

namespace {

using A = FirmwareArticle;

// The articles of the built-in table's version columns, in column order.
constexpr std::array<A::Value, 13> Columns{
    A::MOTOR_G4_APP, A::MOTOR_G4_BL, A::MOTOR_G4_BL_UPDATER, A::MOTOR_F4_APP, A::MOTOR_F4_BL,    A::MOTOR_F4_BL_UPDATER,
    A::HRTHUB_APP,   A::HRTHUB_BL,   A::GLIMRAHUB_APP,       A::GLIMRAHUB_BL, A::VESSA430_S_APP, A::VESSA480_P_APP,
    A::TS_APP,
};

struct ReleaseRow
{
    const char *name;
    const char *date;
    std::array<const char *, Columns.size()> versions; // nullptr: the bundle lists no version
};

// The released bundles, newest first (there is no bundle "011").
constexpr std::array<ReleaseRow, 16> ReleaseTable{{
    {"017",
     "31.03.2026",
     {"2.6", "0.9", nullptr, "2.6", "0.9", nullptr, "2.6", "1.9", "2.6", "1.9", "0.1.38", "4.1.1", "2.8.0"}},
    {"016",
     "18.12.2025",
     {"2.5", "0.9", nullptr, "2.5", "0.9", nullptr, "2.5", "1.9", "2.5", "1.9", "0.1.32", "3.5.17", "2.8.0"}},
    {"015",
     "05.11.2025",
     {"2.5", "0.9", nullptr, "2.5", "0.9", nullptr, "2.5", "1.9", "2.5", "1.9", "0.1.32", "3.5.14", "2.8.0"}},
    {"014",
     "25.09.2025",
     {"2.4", "0.9", nullptr, "2.4", "0.9", nullptr, "2.4", "1.9", "2.4", "1.9", "0.1.32", "3.5.14", "2.8.0"}},
    {"013",
     "21.06.2025",
     {"2.3", "0.9", nullptr, "2.3", "0.9", nullptr, "2.3", "1.7", "2.3", "1.7", "0.1.32", "3.5.14", "2.8.0"}},
    {"012",
     "23.05.2025",
     {"2.3", "0.9", "0.9", "2.3", "0.9", "0.9", "2.2", "1.7", "2.2", "1.7", "0.1.32", "3.5.14", "2.8.0"}},
    {"010",
     "18.11.2024",
     {"2.1", "0.9", "0.9", "2.1", "0.9", "0.9", "2.0", "1.7", "2.0", "1.7", "0.1.32", nullptr, "2.7.0"}},
    {"009", "08.09.2023", {"2.0", "0.9", "0.9", "2.0", "0.9", "0.9", "1.9", "1.9", "1.9", "1.9", nullptr, nullptr, "2.5.0"}},
    {"008",
     "26.06.2023",
     {"1.9", "0.9", "0.9", "1.9", "0.9", "0.9", "1.8", "1.7", "1.8", "1.7", "0.1.28", nullptr, "2.4.0"}},
    {"007",
     "16.05.2023",
     {"1.8", "0.9", "0.9", "1.8", "0.9", "0.9", "1.8", "1.7", "1.8", "1.7", "0.1.28", nullptr, "2.4.0"}},
    {"006",
     "17.04.2023",
     {"1.7", "0.9", "0.9", "1.7", "0.9", "0.9", "1.7", "1.7", "1.7", "1.7", "0.1.28", nullptr, "2.4.0"}},
    {"005",
     "23.02.2023",
     {"1.6", "0.8", "0.8", "1.6", "0.8", "0.8", "1.6", "1.6", "1.6", "1.6", "0.1.28", nullptr, "2.4.0"}},
    {"004",
     "20.02.2023",
     {"1.6", "0.8", "0.8", "1.6", "0.8", "0.8", "1.6", "1.6", "1.6", "1.6", "0.1.22", nullptr, "2.4.0"}},
    {"003",
     "30.09.2022",
     {"1.5", "0.7", nullptr, "1.5", "0.7", nullptr, "1.5", "1.5", "1.5", "1.5", "0.1.21", nullptr, "2.4.0"}},
    {"002",
     "11.07.2022",
     {"1.4", nullptr, nullptr, nullptr, nullptr, nullptr, "1.4", nullptr, "1.4", nullptr, "0.1.21", nullptr, "2.4.0"}},
    {"001",
     "10.06.2022",
     {"1.3", nullptr, nullptr, nullptr, nullptr, nullptr, "1.3", nullptr, "1.3", nullptr, "0.1.20", nullptr, "2.4.0"}},
}};

} // namespace

FirmwareHistory::BundleHistory::BundleHistory(const QString &date, QString name,
                                              const std::map<FirmwareArticle, QString> &versions)
    : m_name(std::move(name))
{
    const QDate day = QLocale(QLocale::English).toDate(date, DATE_FORMAT);
    m_date = day.isValid() ? QDateTime(day, QTime(0, 0), Qt::LocalTime) : QDateTime::currentDateTime();
    for (const auto &[article, text] : versions)
        m_versions[article] = static_cast<std::int64_t>(
            VersionUtil::constructVersion(article.getModuleType(), article.getFirmwareType(), text));
}

FirmwareHistory::FirmwareHistory() : m_onlineBundles(std::make_shared<const BundleList>())
{
    std::vector<BundleHistory> rows;
    rows.reserve(ReleaseTable.size());
    for (const ReleaseRow &row : ReleaseTable) {
        std::map<FirmwareArticle, QString> versions;
        for (std::size_t c = 0; c < Columns.size(); ++c)
            if (row.versions[c])
                versions.emplace(Columns[c], QString::fromLatin1(row.versions[c]));
        rows.emplace_back(QString::fromLatin1(row.date), QString::fromLatin1(row.name), versions);
    }
    m_builtInBundles.reserve(rows.size());
    for (const BundleHistory &row : rows)
        m_builtInBundles.push_back(createBundleFromBundleHistory(row));
}

std::shared_ptr<const FirmwareBundle> FirmwareHistory::createBundleFromBundleHistory(const BundleHistory &row)
{
    std::map<ModuleType, std::map<FirmwareType, FirmwareBundle::FirmwareEntry>> byModule;
    for (const auto &[article, version] : row.getVersions()) {
        if (version < 1)
            continue;
        byModule[article.getModuleType()].insert_or_assign(
            article.getFirmwareType(),
            FirmwareBundle::FirmwareEntry(article, version, QString(), QString(), std::nullopt));
    }
    FirmwareBundle::ModuleFirmwareMap firmwares;
    for (const auto &[type, entries] : byModule)
        firmwares.emplace(type, FirmwareBundle::ModuleFirmware(type, entries));
    return std::make_shared<const FirmwareBundle>(row.getName(), row.getDate(), true, std::move(firmwares));
}

QString FirmwareHistory::lockUpMatch(std::span<const QuorraModule *const> modules) const
{
    const std::shared_ptr<const BundleList> online = snapshot();
    for (const BundleList *list : {online.get(), &m_builtInBundles})
        for (const auto &bundle : *list)
            if (bundle && matches(*bundle, modules))
                return bundle->getName().value_or(QString());
    return MIXED;
}

bool FirmwareHistory::matches(const FirmwareBundle &bundle, std::span<const QuorraModule *const> modules)
{
    int counted = 0;
    int matched = 0;
    for (const QuorraModule *module : modules) {
        if (!module)
            continue;
        const ModuleState state = module->getState();
        const std::optional<ModuleType> type = module->getType();
        const bool appOnly = type == ModuleType::VESSA430_S || type == ModuleType::TORQUE_SENSOR;
        const bool counts = state == ModuleState::APP_CONNECTED
                            || ((state == ModuleState::BL_CONNECTED || state == ModuleState::TEST_CONNECTED) && !appOnly);
        if (!counts)
            continue;
        ++counted;
        const std::optional<FirmwareType> running = FirmwareArticle::from(*module);
        if (!running)
            continue;
        const FirmwareBundle::FirmwareEntry *entry = bundle.getFirmware(type, *running);
        if (entry && entry->getVersion() == static_cast<std::int64_t>(module->getRawFWVersion()))
            ++matched;
    }
    return counted > 0 && matched == counted;
}

void FirmwareHistory::updateOnlineBundles(BundleList &bundles)
{
    if (bundles.empty())
        return;
    auto nameOf = [](const std::shared_ptr<const FirmwareBundle> &b) {
        return b && b->getName() ? *b->getName() : QString();
    };
    std::stable_sort(bundles.begin(), bundles.end(), [&nameOf](const auto &a, const auto &b) {
        return QString::compare(nameOf(a), nameOf(b), Qt::CaseSensitive) > 0;
    });
    auto replacement = std::make_shared<const BundleList>(bundles);
    std::lock_guard lock(m_onlineMutex);
    m_onlineBundles.swap(replacement);
} // the old list is released here, outside the lock

std::shared_ptr<const FirmwareHistory::BundleList> FirmwareHistory::snapshot() const
{
    std::lock_guard lock(m_onlineMutex);
    return m_onlineBundles;
}

FirmwareHistory::BundleList FirmwareHistory::getOnlineBundles() const
{
    return *snapshot();
}

} // namespace gantrel::quorra
