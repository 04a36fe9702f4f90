#include "core/process/ProcessError.h"

namespace gantrel::core::process {

QString ProcessError::levelName(ErrorLevel level)
{
    const std::string_view n = ErrorLevelNames[static_cast<std::size_t>(level)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

ProcessError::ProcessError(std::int32_t errorNumber, ProcessCode code, std::int32_t category, ErrorLevel level,
                           const QString& message, const QStringList& details)
    : std::runtime_error(message.isNull() ? std::string("null") : message.toStdString())
    , m_errorNumber(errorNumber)
    , m_globalCode(generateGlobalCode(errorNumber, ProcessCodes::code(code)))
    , m_category(category)
    , m_level(level)
    , m_message(message)
{
    addToDetails(details);
}

QString ProcessError::generateGlobalCode(std::int32_t errorNumber, std::int32_t processCode)
{
    const QString c = QString::number(processCode);
    const qsizetype width = 6 - c.size();
    QString n = QString::number(errorNumber);
    if (width > n.size()) {
        // Zeros go after a minus sign, which counts toward the width.
        const bool negative = errorNumber < 0;
        const QString digits = negative ? n.mid(1) : n;
        n = (negative ? QStringLiteral("-") : QString()) + QString(width - n.size(), u'0') + digits;
    }
    return c + n;
}

const ProcessError& ProcessError::STOPPED_BY_USER()
{
    static const ProcessError error(0, ProcessCode::NA, -1, ErrorLevel::SEVERE, QStringLiteral("Stopped by user"));
    return error;
}

const ProcessError& ProcessError::UNKNOWN_ERROR()
{
    static const ProcessError error(1, ProcessCode::NA, -1, ErrorLevel::SEVERE, QStringLiteral("Unknown"));
    return error;
}

void ProcessError::addToDetails(const QStringList& texts)
{
    for (const QString& text : texts)
        m_details.insert(text);
}

QString ProcessError::toString() const
{
    QString out = m_level == ErrorLevel::WARNING ? QStringLiteral("Warning ") : QStringLiteral("Error ");
    out += m_globalCode;
    out += QStringLiteral(": ");
    out += m_message.isNull() ? QStringLiteral("null") : m_message;
    for (const QString& detail : m_details) {
        out += u'\n';
        out += detail;
    }
    return out;
}

} // namespace gantrel::core::process
