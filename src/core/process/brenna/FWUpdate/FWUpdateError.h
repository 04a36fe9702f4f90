#pragma once
// An error of a Torvel firmware update: one row of the unit updater's error table as a process
// error of the process code BRE_FIRMWARE_UPDATE (334), level ERROR, no category.
#include "core/process/ProcessContext.h"
#include "core/process/ProcessError.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::FWUpdate {

class FWUpdateError : public ProcessError
{
public:
    // The rows in declaration order.
    enum class E {
        ERROR_READING_FIRMWARE_FILE,
        UPDATE_SERVER_DOWN,
        BAD_INTERNET_CONNECTION,
        ERROR_INSTALLING_FIRMWARE,
        OPERATION_TIMEOUT,
        INTERRUPTED,
        OPERATIONAL_STATE_TIMEOUT,
        DIFFERENT_TORVEL_DETECTED,
        LOST_TORVEL_CONNECTION,
    };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        std::string_view message;
        // The description shown to the user; empty: the error's text form.
        std::string_view description;
    };

    static constexpr std::size_t Count = 9;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);

    explicit FWUpdateError(E e);

    E getRow() const { return m_row; }
    // The core bundle's text of "online_update.error_desc_" + number (the bundle of the language at construction),
    // else the row's English description, else the error's text form.
    QString getLocalizedDescription() const;

private:
    E m_row;
    ProcessContext::TextLookup m_texts;
};

} // namespace gantrel::core::process::FWUpdate
