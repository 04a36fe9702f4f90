#pragma once
// Reads back the console lines of an adapter's bad input: a line "<n> more bad <unit>s dropped"
// stands for n items, any other line of the adapter for one.
#include <QRegularExpression>
#include <QStringList>

#include <cstddef>

namespace gantrel::test {

struct BadInputTally
{
    std::size_t lines = 0; // console lines of the adapter
    std::size_t items = 0; // bad items they report

    // Tallies the lines that contain `marker` (the lines of one adapter's bad input).
    static BadInputTally of(const QStringList& consoleLines, const QString& marker)
    {
        static const QRegularExpression counted(QStringLiteral("(\\d+) more bad \\w+ dropped"));
        BadInputTally tally;
        for (const QString& line : consoleLines) {
            if (!line.contains(marker))
                continue;
            ++tally.lines;
            const auto match = counted.match(line);
            tally.items += match.hasMatch() ? match.captured(1).toULongLong() : 1;
        }
        return tally;
    }
};

} // namespace gantrel::test
