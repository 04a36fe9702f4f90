#pragma once
// The maker's table of released Quorra firmware image kinds: each article ties one six-digit
// article number to one module type and one firmware type. Bundle files name their images by
// article number; the release history keys its versions by article.
//
// The table is constant; lookups may come from any thread without locking.
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::quorra {

class QuorraModule;

class FirmwareArticle
{
public:
    // The constants in declaration order (the ordinal is the position).
    enum Value : int {
        MOTOR_G4_BL,
        MOTOR_G4_APP,
        MOTOR_F4_BL,
        MOTOR_F4_APP,
        MOTOR_G4_BL_UPDATER,
        MOTOR_F4_BL_UPDATER,
        TS_BL,
        TS_APP,
        VESSA430_S_BL,
        VESSA430_S_APP,
        VESSA480_C_BL,
        VESSA480_C_APP,
        VESSA480_P_BL,
        VESSA480_P_APP,
        VR210_C_BL,
        VR210_C_APP,
        GLIMRAHUB_BL,
        GLIMRAHUB_APP,
        HRTHUB_BL,
        HRTHUB_APP,
    };

    struct Row
    {
        Value value;
        std::string_view name;
        std::int32_t articleNumber;
        ModuleType moduleType;
        FirmwareType firmwareType;
    };

    static constexpr std::size_t Count = 20;

    constexpr FirmwareArticle(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    constexpr int ordinal() const { return static_cast<int>(m_value); }
    const Row &row() const { return table()[static_cast<std::size_t>(m_value)]; }
    QString name() const;
    ModuleType getModuleType() const { return row().moduleType; }
    FirmwareType getFirmwareType() const { return row().firmwareType; }
    std::int32_t getArticleNumber() const { return row().articleNumber; }

    static std::span<const Row> table();
    // All constants in declaration order.
    static std::span<const FirmwareArticle> values();

    // The article with that number, or nothing.
    static std::optional<FirmwareArticle> of(std::int32_t articleNumber);
    // The first article (declaration order) of that module type and firmware type, or nothing.
    static std::optional<FirmwareArticle> of(ModuleType moduleType, FirmwareType firmwareType);
    // The kind of image the module runs now: nothing when it is not connected; otherwise decided
    // by the device status of its last heart-beat (BL_UPDATER, IN_BOOTLOADER_MODE, else APP).
    static std::optional<FirmwareType> from(const QuorraModule &module);

private:
    Value m_value;
};

} // namespace gantrel::quorra
