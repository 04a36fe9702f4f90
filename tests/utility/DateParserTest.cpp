#include "utility/DateParser.h"

#include "ZoneScope.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using gantrel::utility::DateParser;
using gantrel::utility::test::ZoneScope;

namespace {

// The expected point in time from GNU date, an independent reader, in the given zone.
qint64 oracle(const QString& zone, const QString& text)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", zone);
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start("date", {"-d", text, "+%s%3N"});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << text.toStdString() << ": " << p.readAllStandardError().toStdString();
    bool ok = false;
    const qint64 v = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLongLong(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

struct Case
{
    const char* text;
    const char* same; // the same moment in a form GNU date reads
};

// Texts typed in the forms the parser knows, each with the moment it must give.
const Case kDates[] = {
    {"2021-03-04T10:11:12+01:00", "2021-03-04T10:11:12+01:00"},
    {"2021-03-04T10:11:12Z", "2021-03-04T10:11:12Z"},
    {"2021-03-04T10:11:12-05:30", "2021-03-04T10:11:12-05:30"},
    {"2021-03-04 10:11:12", "2021-03-04 10:11:12"},
    {"2021-07-15 23:59:59 and more", "2021-07-15 23:59:59"},
    {"2021-03-04T10:11:12", "2021-03-04 10:11:12"},
    {"2021-03-04T10:11.12Z", "2021-03-04 10:11:12"}, // the literal Z: local time
    {"2021-03-04 10:11:12.345+0200", "2021-03-04 10:11:12.345 +0200"},
    {"Thu Mar 04 10:11:12 CET 2021", "2021-03-04 10:11:12 +0100"},
    {"Thu Jul 15 10:11:12 UTC 2021", "2021-07-15 10:11:12Z"},
    {"thursday march 2021 10:11:12.007+0100", "2021-03-04 10:11:12.007 +0100"},
    {"04.03.21", "2021-03-04"},
    {"04.03.21 10:11:12", "2021-03-04 10:11:12"},
    {"2021-03-04", "2021-03-04"}, // year first, not day 2021 of March
    {"04-03-21", "2021-03-04"},
    {"4.3.2021", "2021-03-04"},
    {"04-03-2021", "2021-03-04"},
    {"12-31-2021", "2021-12-31"}, // month first once day first cannot be
    {"29.02.24", "2024-02-29"},
    {"1614852672", "@1614852672"}, // seconds since the epoch
};

const char* const kNoDates[] = {
    "hello", "12abc", "", "2021-13-01", "31.04.21", "29.02.21", "Wed Mar 04 10:11:12 UTC 2021", "99999999999999999999"};

} // namespace

TEST(DateParserTest, ReadsEveryFormAsTheOracleDoesInSeveralZones)
{
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        ZoneScope scope(zone);
        for (const Case& c : kDates) {
            const auto parsed = DateParser::parse(QString::fromUtf8(c.text));
            ASSERT_TRUE(parsed.has_value()) << zone << ": " << c.text;
            EXPECT_EQ(*parsed, oracle(zone, c.same)) << zone << ": " << c.text;
        }
    }
}

TEST(DateParserTest, TextsThatAreNoDateGiveNone)
{
    ZoneScope scope("Europe/Berlin");
    for (const char* text : kNoDates)
        EXPECT_FALSE(DateParser::parse(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_FALSE(DateParser::parse(QString()).has_value());
}

TEST(DateParserTest, TwoDigitYearsFallInTheHundredYearsFromEightyYearsBack)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime reference(QDate(2026, 6, 1), QTime(12, 0), utc);
    struct Window
    {
        const char* text;
        QDate date;
    };
    const Window cases[] = {
        {"01.01.46", QDate(2046, 1, 1)}, // before the window's start in mid 1946: a century on
        {"01.07.46", QDate(1946, 7, 1)}, {"31.12.45", QDate(2045, 12, 31)},
        {"01.01.47", QDate(1947, 1, 1)}, {"04.03.5", QDate(5, 3, 4)}, // not two digits: the year as written
    };
    for (const Window& c : cases) {
        const auto parsed = DateParser::parse(QString::fromUtf8(c.text), utc, reference);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, QDateTime(c.date, QTime(0, 0), utc).toMSecsSinceEpoch()) << c.text;
    }
}
