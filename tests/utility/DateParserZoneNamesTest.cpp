// Every zone name the date parser knows stands for the offset that zone has at that time of year.
// The expected moment comes from GNU date reading the same wall-clock time in a tz-database zone
// that uses the name then; the same call's %Z proves that the zone does use it then.
#include "utility/DateParser.h"

#include "ZoneScope.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using gantrel::utility::DateParser;
using gantrel::utility::test::ZoneScope;

namespace {

struct ZoneCase
{
    const char* name;         // as typed in the date text
    const char* zone;         // a tz-database zone that uses it
    bool summer;              // in July (else January) of 2021
    const char* abbreviation; // the zone's own abbreviation then
};

// Abbreviations, then the English long names of the same zones.
const ZoneCase kNames[] = {
    {"UTC", "UTC", false, "UTC"},
    {"UT", "UTC", true, "UTC"},
    {"GMT", "Europe/London", false, "GMT"},
    {"BST", "Europe/London", true, "BST"},
    {"WET", "Europe/Lisbon", false, "WET"},
    {"WEST", "Europe/Lisbon", true, "WEST"},
    {"CET", "Europe/Berlin", false, "CET"},
    {"CEST", "Europe/Berlin", true, "CEST"},
    {"MET", "MET", false, "MET"},
    {"MEST", "MET", true, "MEST"},
    {"EET", "Europe/Helsinki", false, "EET"},
    {"EEST", "Europe/Helsinki", true, "EEST"},
    {"MSK", "Europe/Moscow", true, "MSK"},
    {"IST", "Asia/Kolkata", true, "IST"},
    {"JST", "Asia/Tokyo", true, "JST"},
    {"KST", "Asia/Seoul", true, "KST"},
    {"AWST", "Australia/Perth", true, "AWST"},
    {"ACST", "Australia/Adelaide", true, "ACST"},
    {"AEST", "Australia/Sydney", true, "AEST"},
    {"AEDT", "Australia/Sydney", false, "AEDT"},
    {"NZST", "Pacific/Auckland", true, "NZST"},
    {"NZDT", "Pacific/Auckland", false, "NZDT"},
    {"HST", "Pacific/Honolulu", true, "HST"},
    {"AKST", "America/Anchorage", false, "AKST"},
    {"AKDT", "America/Anchorage", true, "AKDT"},
    {"PST", "America/Los_Angeles", false, "PST"},
    {"PDT", "America/Los_Angeles", true, "PDT"},
    {"MST", "America/Denver", false, "MST"},
    {"MDT", "America/Denver", true, "MDT"},
    {"CST", "America/Chicago", false, "CST"},
    {"CDT", "America/Chicago", true, "CDT"},
    {"EST", "America/New_York", false, "EST"},
    {"EDT", "America/New_York", true, "EDT"},
    {"Coordinated Universal Time", "UTC", true, "UTC"},
    {"Greenwich Mean Time", "Europe/London", false, "GMT"},
    {"Western European Time", "Europe/Lisbon", false, "WET"},
    {"Western European Summer Time", "Europe/Lisbon", true, "WEST"},
    {"Central European Time", "Europe/Berlin", false, "CET"},
    {"Central European Summer Time", "Europe/Berlin", true, "CEST"},
    {"Eastern European Time", "Europe/Helsinki", false, "EET"},
    {"Eastern European Summer Time", "Europe/Helsinki", true, "EEST"},
    {"Pacific Standard Time", "America/Los_Angeles", false, "PST"},
    {"Pacific Daylight Time", "America/Los_Angeles", true, "PDT"},
    {"Mountain Standard Time", "America/Denver", false, "MST"},
    {"Mountain Daylight Time", "America/Denver", true, "MDT"},
    {"Central Standard Time", "America/Chicago", false, "CST"},
    {"Central Daylight Time", "America/Chicago", true, "CDT"},
    {"Eastern Standard Time", "America/New_York", false, "EST"},
    {"Eastern Daylight Time", "America/New_York", true, "EDT"},
};

struct Reading
{
    qint64 msecs = 0;
    QString abbreviation;
};

// GNU date's reading of a wall-clock time in a zone: the moment and the zone's abbreviation then.
Reading oracle(const char* zone, const QString& wallClock)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", QString::fromLatin1(zone));
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start("date", {"-d", wallClock, "+%s%3N %Z"});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << zone << ": " << p.readAllStandardError().toStdString();
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(u' ');
    Reading r;
    if (parts.size() == 2) {
        r.msecs = parts[0].toLongLong();
        r.abbreviation = parts[1];
    }
    return r;
}

} // namespace

TEST(DateParserZoneNamesTest, EachKnownNameGivesItsZonesOffsetAtThatTime)
{
    // A process zone whose own abbreviation is none of the names, so no name passes as the local one.
    ZoneScope scope("Asia/Kathmandu");
    for (const ZoneCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const QString wallClock = c.summer ? QStringLiteral("2021-07-15 10:11:12")
                                           : QStringLiteral("2021-01-14 10:11:12");
        const Reading expected = oracle(c.zone, wallClock);
        ASSERT_EQ(expected.abbreviation, QString::fromLatin1(c.abbreviation)) << c.zone;

        const QString text = QStringLiteral("Thu %1 10:11:12 %2 2021")
                                 .arg(c.summer ? QStringLiteral("Jul 15") : QStringLiteral("Jan 14"),
                                      QString::fromLatin1(c.name));
        const auto parsed = DateParser::parse(text);
        ASSERT_TRUE(parsed.has_value()) << text.toStdString();
        EXPECT_EQ(*parsed, expected.msecs) << text.toStdString();
        EXPECT_EQ(DateParser::parse(text.toUpper()), parsed) << "names are matched regardless of case";
    }
}

TEST(DateParserZoneNamesTest, AnUnknownNameIsNoDateUnlessItIsTheLocalZones)
{
    ZoneScope scope("Asia/Kathmandu");
    // Names that the parser does not know and that are not this zone's.
    for (const char* text : {"Thu Jul 15 10:11:12 XYZ 2021", "Thu Jul 15 10:11:12 Pacific Time 2021"})
        EXPECT_FALSE(DateParser::parse(QString::fromLatin1(text)).has_value()) << text;
}
