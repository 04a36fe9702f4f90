/*
 * Holds the constant table of update errors and builds a process error from one of its rows. The
 * constructor takes number and message from the row and keeps the text lookup of that moment,
 * which getLocalizedDescription asks before it falls back on the table.
 */
#include "core/process/brenna/FWUpdate/FWUpdateError.h"

namespace gantrel::core::process::FWUpdate {

namespace {

using E = FWUpdateError::E;

// Shared by rows 5 and 7, whose messages are equal too; only name and number tell which wait ran
// out.
constexpr std::string_view kTimeoutDescription = "Timeout in the update process.\nPlease try again!";

// Must stay in the order of E, because row() indexes by the enum value: ERROR_INSTALLING_FIRMWARE
// has ordinal 3 and is the fourth row, with error number 4. A new row needs Count raised as well.
constexpr std::array<FWUpdateError::Row, FWUpdateError::Count> kRows{{
    {E::ERROR_READING_FIRMWARE_FILE, "ERROR_READING_FIRMWARE_FILE", 1, "Error reading Firmware file",
     "The Firmware file could not be read.\nPlease try again!"},
    {E::UPDATE_SERVER_DOWN, "UPDATE_SERVER_DOWN", 2, "Update server is down",
     "The Firmware could not be downloaded because the server was unavailable.\nPlease make sure that you are using "
     "the latest software version of the VELKO Gantrel, which is available for download on the VELKO Website.\n"
     "Please try again or perform a manual update."},
    {E::BAD_INTERNET_CONNECTION, "BAD_INTERNET_CONNECTION", 3, "Check your internet connection and try again",
     "You need a stable internet connection to download the Firmware.\nPlease connect your computer to the internet "
     "or perform a manual update!"},
    {E::ERROR_INSTALLING_FIRMWARE, "ERROR_INSTALLING_FIRMWARE", 4, "Error installing the Firmware",
     "Unfortunately, the Firmware could not be installed.\nPlease try again!"},
    {E::OPERATION_TIMEOUT, "OPERATION_TIMEOUT", 5, "operation timed out", kTimeoutDescription},
    {E::INTERRUPTED, "INTERRUPTED", 6, "Operation Interrupted", "The update was interrupted.\nPlease try again!"},
    {E::OPERATIONAL_STATE_TIMEOUT, "OPERATIONAL_STATE_TIMEOUT", 7, "operation timed out", kTimeoutDescription},
    {E::DIFFERENT_TORVEL_DETECTED, "DIFFERENT_TORVEL_DETECTED", 8, "Detected different Torvel during the update",
     "Please try again and keep your Torvel connected!"},
    {E::LOST_TORVEL_CONNECTION, "LOST_TORVEL_CONNECTION", 9, "Lost connection to Torvel", ""},
}};

// A string_view need not end in a null character, so the length is passed along.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

const std::array<FWUpdateError::Row, FWUpdateError::Count>& FWUpdateError::table()
{
    return kRows;
}

const FWUpdateError::Row& FWUpdateError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

// The base class is built before m_row, so its arguments look the row up from e.
FWUpdateError::FWUpdateError(E e)
    : ProcessError(row(e).errorNumber, ProcessCode::BRE_FIRMWARE_UPDATE, -1, ErrorLevel::ERROR, text(row(e).message))
    , m_row(e)
    , m_texts(ProcessContext::coreTexts())
{
}

QString FWUpdateError::getLocalizedDescription() const
{
    const Row& r = row(m_row);
    if (m_texts) {
        if (auto localized = m_texts(QStringLiteral("online_update.error_desc_") + QString::number(r.errorNumber)))
            return *localized;
    }
    // LOST_TORVEL_CONNECTION first asks for "online_update.error_desc_9"; without such a text its
    // empty description leads to toString().
    return r.description.empty() ? toString() : text(r.description);
}

} // namespace gantrel::core::process::FWUpdate
