#pragma once
// How GoogleTest prints the Qt values the suites compare: texts as their characters, bytes as
// an escaped string, variants and other values as QDebug writes them, so that a failed check
// shows what differs instead of an object's raw bytes. Every test sees these (the support
// library puts this header in front of each test source); GoogleTest finds them by argument-
// dependent lookup, Qt's types living in the global namespace.
#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QUrl>
#include <QVariant>

#include <cstdio>
#include <ostream>
#include <string>

namespace gantrel::test::printers {

// A text in double quotes, UTF-8, with quotes, backslashes and control characters escaped.
inline void printText(QStringView text, std::ostream *os)
{
    std::string out = "\"";
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += QString::fromUcs4(&c, 1).toStdString();
        }
    }
    out += '"';
    *os << out;
}

// What QDebug writes for a value.
template <typename T>
void printDebug(const T &value, std::ostream *os)
{
    QString text;
    QDebug(&text).nospace() << value;
    *os << text.toStdString();
}

} // namespace gantrel::test::printers

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString &value, std::ostream *os)
{
    gantrel::test::printers::printText(value, os);
}
inline void PrintTo(QStringView value, std::ostream *os)
{
    gantrel::test::printers::printText(value, os);
}
inline void PrintTo(QLatin1String value, std::ostream *os)
{
    gantrel::test::printers::printText(QString(value), os);
}
inline void PrintTo(QChar value, std::ostream *os)
{
    char code[16];
    std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(value.unicode()));
    *os << '\'' << QString(value).toStdString() << '\'' << code;
}
// Bytes as QDebug escapes them ("ab\x00\x05"), with their length.
inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
    *os << " (" << value.size() << " bytes)";
}
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QDate &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QTime &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QDateTime &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QUrl &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QPoint &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QSize &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QRect &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QJsonValue &value, std::ostream *os)
{
    gantrel::test::printers::printDebug(value, os);
}
inline void PrintTo(const QJsonObject &value, std::ostream *os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray &value, std::ostream *os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

QT_END_NAMESPACE
