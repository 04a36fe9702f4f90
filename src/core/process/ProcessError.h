#pragma once
// An error of a step process, thrown by a step or stored by the process: its number in its
// process's table, a level, an English message, a set of detail texts and the global code that
// joins the process kind's code with the number ("310005").
//
// A value type: the process's error store keeps its own copies, so the two shared errors
// below are never changed by anything stored or reported.
#include "core/process/ProcessCode.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string_view>

namespace gantrel::core::process {

class ProcessError : public std::runtime_error
{
public:
    enum class ErrorLevel { WARNING, ERROR, SEVERE };
    static constexpr std::array<std::string_view, 3> ErrorLevelNames{"WARNING", "ERROR", "SEVERE"};
    static QString levelName(ErrorLevel level);

    // The detail texts become a set: a text given twice is kept once. A null message stands for
    // an error without one.
    ProcessError(std::int32_t errorNumber, ProcessCode code, std::int32_t category, ErrorLevel level,
                 const QString& message, const QStringList& details = {});

    // Code digits followed by the number, zero-padded so that the whole has six characters
    // (a minus sign counts toward the width); a number too long for that is written unpadded.
    static QString generateGlobalCode(std::int32_t errorNumber, std::int32_t processCode);

    // Shared errors of every process: number 0 "Stopped by user" and number 1 "Unknown", both
    // SEVERE with the code of ProcessCode::NA (global codes 000000 and 000001).
    static const ProcessError& STOPPED_BY_USER();
    static const ProcessError& UNKNOWN_ERROR();

    void addToDetails(const QStringList& texts);

    std::int32_t getErrorNumber() const { return m_errorNumber; }
    const QString& getGlobalCode() const { return m_globalCode; }
    std::int32_t getCategory() const { return m_category; }
    ErrorLevel getLevel() const { return m_level; }
    const QString& getMessage() const { return m_message; }
    const std::set<QString>& getDetails() const { return m_details; }
    // WARNING leaves its step passed; ERROR and SEVERE fail it.
    bool failsStep() const { return m_level != ErrorLevel::WARNING; }

    // "Warning " or "Error ", the global code, ": ", the message ("null" when none), then each
    // detail text on a line of its own.
    QString toString() const;

private:
    std::int32_t m_errorNumber;
    QString m_globalCode;
    std::int32_t m_category;
    ErrorLevel m_level;
    QString m_message;
    std::set<QString> m_details;
};

} // namespace gantrel::core::process
