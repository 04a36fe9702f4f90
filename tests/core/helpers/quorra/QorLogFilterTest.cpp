#include "core/helpers/quorra/QorLogFilter.h"

#include <gtest/gtest.h>

using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::QorLogFilter;
using gantrel::quorra::Event;
using gantrel::quorra::eventlog::Log;

namespace {

// The record's event as the log decoder names it: the code as "%6X".
Log record(unsigned code)
{
    return Log(Event(QString::asprintf("%6X", code)));
}

QStringList codes(const QList<Log> &logs)
{
    QStringList out;
    for (const Log &log : logs)
        out.append(log.getEvent().getCode());
    return out;
}

constexpr AuthRoles kInternal[] = {AuthRoles::VELKO_SERVICE, AuthRoles::VELKO_PRODUCTION, AuthRoles::VELKO_SUPERUSER};
constexpr AuthRoles kExternal[] = {AuthRoles::BASIC, AuthRoles::DEALER, AuthRoles::OEM_PRODUCTION, AuthRoles::OEM};

} // namespace

TEST(QorLogFilterTest, AllowedCodesAreTheSeventyFourOfTheTable)
{
    const QSet<QString> &allowed = QorLogFilter::allowedEventCodes();
    EXPECT_EQ(allowed.size(), 74);
    // A few rows of each group, and neighbours that are not in it.
    for (const char *code : {"600101", "600132", "601324", "604551", "607300", "610550", "611120", "614300", "614322",
                             "699132", "699322", "699508"})
        EXPECT_TRUE(allowed.contains(QString::fromLatin1(code))) << code;
    for (const char *code : {"600108", "600130", "601303", "607301", "610507", "611129", "699108", "699508 ", " 60010"})
        EXPECT_FALSE(allowed.contains(QString::fromLatin1(code))) << code;
    for (const QString &code : allowed)
        EXPECT_EQ(code.size(), 6) << code.toStdString();
}

TEST(QorLogFilterTest, RolesWithoutTheInternalMarkSeeOnlyAllowedCodesInInputOrder)
{
    const QList<Log> logs{record(0x611132), record(0x600108), record(0x600101),
                          record(0x12345),  record(0x699508), record(0x1600101)};
    for (AuthRoles role : kExternal) {
        SCOPED_TRACE(gantrel::core::auth::toString(role).toStdString());
        EXPECT_EQ(codes(QorLogFilter::filterLogsByRole(logs, role)),
                  (QStringList{QStringLiteral("611132"), QStringLiteral("600101"), QStringLiteral("699508")}));
    }
    // A code of five hex digits reads " 12345" and is never shown.
    EXPECT_EQ(logs[3].getEvent().getCode(), QStringLiteral(" 12345"));
}

TEST(QorLogFilterTest, InternalRolesSeeEveryRecordInInputOrder)
{
    const QList<Log> logs{record(0x600108), record(0x600101), record(0x12345)};
    for (AuthRoles role : kInternal) {
        SCOPED_TRACE(gantrel::core::auth::toString(role).toStdString());
        EXPECT_EQ(codes(QorLogFilter::filterLogsByRole(logs, role)), codes(logs));
    }
}

TEST(QorLogFilterTest, ResultIsANewListAndTheInputIsUnchanged)
{
    const QList<Log> logs{record(0x600101), record(0x600102)};
    const QStringList before = codes(logs);

    QList<Log> all = QorLogFilter::filterLogsByRole(logs, AuthRoles::VELKO_SUPERUSER);
    all.append(record(0x600103));
    all.removeFirst();
    QList<Log> some = QorLogFilter::filterLogsByRole(logs, AuthRoles::BASIC);
    some.clear();

    EXPECT_EQ(codes(logs), before);
    for (AuthRoles role : {AuthRoles::BASIC, AuthRoles::VELKO_SERVICE})
        EXPECT_TRUE(QorLogFilter::filterLogsByRole({}, role).isEmpty());
}
