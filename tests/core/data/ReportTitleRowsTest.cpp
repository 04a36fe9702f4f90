// The title and comment texts both families' reports share.
#include "core/data/ReportTitleRows.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using gantrel::core::data::ReportTitleRows;

// Compares the fixed texts of ReportTitleRows, character for character, with hand-written strings.
TEST(ReportTitleRowsTest, DateVersionAndCommentLines)
{
    struct Clock
    {
        int h;
        int m;
        const char* text;
    };
    // Midnight and noon are the edge cases of a 12-hour clock: 0:05 reads 12:05 AM and 12:10 reads
    // 12:10 PM, while 19:59 becomes 07:59 with a leading zero.
    for (const Clock& c : {Clock{19, 59, "17/12/2026 , 07:59 PM"}, Clock{0, 5, "17/12/2026 , 12:05 AM"},
                           Clock{1, 0, "17/12/2026 , 01:00 AM"}, Clock{12, 10, "17/12/2026 , 12:10 PM"},
                           Clock{11, 59, "17/12/2026 , 11:59 AM"}}) {
        const QDateTime now(QDate(2026, 12, 17), QTime(c.h, c.m), QTimeZone::utc());
        EXPECT_EQ(ReportTitleRows::titleDate(now), c.text);
    }
    // The line feed becomes a space, while the carriage return before it stays.
    EXPECT_EQ(ReportTitleRows::commentText("first\nsecond\r\nthird"), "first second\r third");
    EXPECT_TRUE(ReportTitleRows::isBlankComment(std::nullopt));
    EXPECT_TRUE(ReportTitleRows::isBlankComment(QStringLiteral(" \n\t ")));
    EXPECT_FALSE(ReportTitleRows::isBlankComment(QStringLiteral(" x ")));
    EXPECT_EQ(ReportTitleRows::versionLine("2.29"), "VELKO Gantrel Software - Version 2.29");
}
