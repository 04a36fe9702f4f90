#pragma once
// The torque sensor's calibration and identity parameter set, read and written item by item
// over the sensor's command channel: the table of its items (code, value format, value length,
// write protection), and the set itself, 39 optional typed values with the request flags of the
// Reader it was built from. A set built from a Writer carries values to write and requests
// nothing. Only the torque-sensor module stores values into a set.
//
// Threads: the item table is immutable and may be used anywhere; a set is filled by one reading
// thread and handed to others only after the read has ended.
#include "quorra/parameters/Date.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace gantrel::quorra::torquesensor {

class TorqueSensor;

class TSParametersMS
{
public:
    using Date = quorra::parameters::Date;

    // One item of the command channel's parameter table.
    class TSParCmdReq
    {
    public:
        static constexpr std::size_t Count = 41;

        TSParCmdReq(const TSParCmdReq &) = delete;
        TSParCmdReq &operator=(const TSParCmdReq &) = delete;

        constexpr std::string_view name() const { return m_name; }
        constexpr int order() const { return m_order; }
        // The one-byte code, sent as the argument of the read and write commands.
        constexpr std::uint8_t id() const { return m_id; }
        // Struct format without byte-order mark ("I", "i", "H", "h", "BBBB"; empty for NA).
        constexpr std::string_view valueMask() const { return m_mask; }
        constexpr bool readOnly() const { return m_readOnly; }
        // Bytes of the value: 1 per B/b, 2 per H/h, 4 per I/i.
        constexpr std::size_t valueLength() const
        {
            std::size_t n = 0;
            for (char c : m_mask)
                n += (c == 'B' || c == 'b') ? 1 : (c == 'H' || c == 'h') ? 2 : (c == 'I' || c == 'i') ? 4 : 0;
            return n;
        }

        // The value bytes, little-endian by the format; missing values are 0. More values than
        // format letters, or a value outside its field's range, raise InvalidArgumentError and
        // encode nothing.
        std::vector<std::uint8_t> encode(std::span<const std::int64_t> values = {}) const;

        // Every item in table order, as a new list.
        static std::vector<const TSParCmdReq *> values();
        // The item with that code; NA for a code no item has (and for 0x00).
        static const TSParCmdReq &of(std::int8_t code);
        // DTC_LUT_VALUE_0 .. DTC_LUT_VALUE_21.
        static const TSParCmdReq &dtcLutValue(int index);

        static const TSParCmdReq NA;
        static const TSParCmdReq HARDWARE_REVISION;
        static const TSParCmdReq FIRMWARE_REVISION;
        static const TSParCmdReq SERIAL_NUMBER;
        static const TSParCmdReq DTC_LUT_VALUE_0;
        static const TSParCmdReq DTC_LUT_VALUE_1;
        static const TSParCmdReq DTC_LUT_VALUE_2;
        static const TSParCmdReq DTC_LUT_VALUE_3;
        static const TSParCmdReq DTC_LUT_VALUE_4;
        static const TSParCmdReq DTC_LUT_VALUE_5;
        static const TSParCmdReq DTC_LUT_VALUE_6;
        static const TSParCmdReq DTC_LUT_VALUE_7;
        static const TSParCmdReq DTC_LUT_VALUE_8;
        static const TSParCmdReq DTC_LUT_VALUE_9;
        static const TSParCmdReq DTC_LUT_VALUE_10;
        static const TSParCmdReq DTC_LUT_VALUE_11;
        static const TSParCmdReq DTC_LUT_VALUE_12;
        static const TSParCmdReq DTC_LUT_VALUE_13;
        static const TSParCmdReq DTC_LUT_VALUE_14;
        static const TSParCmdReq DTC_LUT_VALUE_15;
        static const TSParCmdReq DTC_LUT_VALUE_16;
        static const TSParCmdReq DTC_LUT_VALUE_17;
        static const TSParCmdReq DTC_LUT_VALUE_18;
        static const TSParCmdReq DTC_LUT_VALUE_19;
        static const TSParCmdReq DTC_LUT_VALUE_20;
        static const TSParCmdReq DTC_LUT_VALUE_21;
        static const TSParCmdReq LOAD;
        static const TSParCmdReq CALCULATION_FACTOR;
        static const TSParCmdReq MIN_OFFSET_CORRECTED;
        static const TSParCmdReq MAX_OFFSET_CORRECTED;
        static const TSParCmdReq AVERAGE_ZERO_OFFSET_DATE;
        static const TSParCmdReq DTC_INHIBIT;
        static const TSParCmdReq DTC_COUNTER;
        static const TSParCmdReq HW_ID_1;
        static const TSParCmdReq HW_ID_2;
        static const TSParCmdReq PRODUCTION_DATE;
        static const TSParCmdReq ABSOLUTE_SHAFT_TURNS;
        static const TSParCmdReq EOL_LOAD;
        static const TSParCmdReq EOL_MIN;
        static const TSParCmdReq EOL_MAX;
        static const TSParCmdReq EOL_AVERAGE;

        friend bool operator==(const TSParCmdReq &a, const TSParCmdReq &b) { return &a == &b; }

    private:
        constexpr TSParCmdReq(int order, std::string_view name, std::uint8_t id, std::string_view mask, bool readOnly)
            : m_order(order), m_name(name), m_id(id), m_mask(mask), m_readOnly(readOnly)
        {
        }

        int m_order;
        std::string_view m_name;
        std::uint8_t m_id;
        std::string_view m_mask;
        bool m_readOnly;
    };

    // The 39 values, in the order of the request flags, of equality and of the local read.
    enum class Field : std::uint8_t {
        hardwareRevision,
        firmwareRevision,
        serialNumber,
        dtcLutValue0,
        dtcLutValue1,
        dtcLutValue2,
        dtcLutValue3,
        dtcLutValue4,
        dtcLutValue5,
        dtcLutValue6,
        dtcLutValue7,
        dtcLutValue8,
        dtcLutValue9,
        dtcLutValue10,
        dtcLutValue11,
        dtcLutValue12,
        dtcLutValue13,
        dtcLutValue14,
        dtcLutValue15,
        dtcLutValue16,
        dtcLutValue17,
        dtcLutValue18,
        dtcLutValue19,
        dtcLutValue20,
        dtcLutValue21,
        load,
        calculationFactor,
        minOffsetCorrected,
        maxOffsetCorrected,
        averageZeroOffsetDate,
        dtcInhibit,
        dtcCounter,
        hardwareID,
        productionDate,
        absoluteShaftTurns,
        eolLoad,
        eolMin,
        eolMax,
        eolAverage
    };
    static constexpr std::size_t FieldCount = 39;
    static constexpr Field dtcLutField(int index) { return static_cast<Field>(3 + index); }

    using FieldValue = std::variant<std::monostate, std::int64_t, std::int32_t, float, double, bool, QString, Date>;

    class Reader
    {
    public:
        Reader() = default;
        Reader(const Reader &other);
        Reader &operator=(const Reader &other);

        Reader &hardwareRevision() { return select(Field::hardwareRevision); }
        Reader &firmwareRevision() { return select(Field::firmwareRevision); }
        Reader &serialNumber() { return select(Field::serialNumber); }
        Reader &dtcLutValue0() { return select(Field::dtcLutValue0); }
        Reader &dtcLutValue1() { return select(Field::dtcLutValue1); }
        Reader &dtcLutValue2() { return select(Field::dtcLutValue2); }
        Reader &dtcLutValue3() { return select(Field::dtcLutValue3); }
        Reader &dtcLutValue4() { return select(Field::dtcLutValue4); }
        Reader &dtcLutValue5() { return select(Field::dtcLutValue5); }
        Reader &dtcLutValue6() { return select(Field::dtcLutValue6); }
        Reader &dtcLutValue7() { return select(Field::dtcLutValue7); }
        Reader &dtcLutValue8() { return select(Field::dtcLutValue8); }
        Reader &dtcLutValue9() { return select(Field::dtcLutValue9); }
        Reader &dtcLutValue10() { return select(Field::dtcLutValue10); }
        Reader &dtcLutValue11() { return select(Field::dtcLutValue11); }
        Reader &dtcLutValue12() { return select(Field::dtcLutValue12); }
        Reader &dtcLutValue13() { return select(Field::dtcLutValue13); }
        Reader &dtcLutValue14() { return select(Field::dtcLutValue14); }
        Reader &dtcLutValue15() { return select(Field::dtcLutValue15); }
        Reader &dtcLutValue16() { return select(Field::dtcLutValue16); }
        Reader &dtcLutValue17() { return select(Field::dtcLutValue17); }
        Reader &dtcLutValue18() { return select(Field::dtcLutValue18); }
        Reader &dtcLutValue19() { return select(Field::dtcLutValue19); }
        Reader &dtcLutValue20() { return select(Field::dtcLutValue20); }
        Reader &dtcLutValue21() { return select(Field::dtcLutValue21); }
        Reader &load() { return select(Field::load); }
        Reader &calculationFactor() { return select(Field::calculationFactor); }
        Reader &minOffsetCorrected() { return select(Field::minOffsetCorrected); }
        Reader &maxOffsetCorrected() { return select(Field::maxOffsetCorrected); }
        Reader &averageZeroOffsetDate() { return select(Field::averageZeroOffsetDate); }
        Reader &dtcInhibit() { return select(Field::dtcInhibit); }
        Reader &dtcCounter() { return select(Field::dtcCounter); }
        Reader &hardwareID() { return select(Field::hardwareID); }
        Reader &productionDate() { return select(Field::productionDate); }
        Reader &absoluteShaftTurns() { return select(Field::absoluteShaftTurns); }
        Reader &eolLoad() { return select(Field::eolLoad); }
        Reader &eolMin() { return select(Field::eolMin); }
        Reader &eolMax() { return select(Field::eolMax); }
        Reader &eolAverage() { return select(Field::eolAverage); }
        Reader &dtcLutValue(int index) { return select(dtcLutField(index)); }

        bool isRequested(Field field) const { return m_flags[static_cast<std::size_t>(field)].load(); }
        bool requestsNothing() const;
        TSParametersMS build() const;
        // Always the empty text.
        QString toString() const { return {}; }

    private:
        Reader &select(Field field)
        {
            m_flags[static_cast<std::size_t>(field)].store(true);
            return *this;
        }
        std::array<std::atomic<bool>, FieldCount> m_flags{};
    };

    class Writer
    {
    public:
        Writer &hardwareRevision(std::int64_t value) { return set(Field::hardwareRevision, value); }
        Writer &firmwareRevision(std::int64_t value) { return set(Field::firmwareRevision, value); }
        Writer &serialNumber(std::int64_t value) { return set(Field::serialNumber, value); }
        Writer &dtcLutValue0(float value) { return set(Field::dtcLutValue0, value); }
        Writer &dtcLutValue1(float value) { return set(Field::dtcLutValue1, value); }
        Writer &dtcLutValue2(float value) { return set(Field::dtcLutValue2, value); }
        Writer &dtcLutValue3(float value) { return set(Field::dtcLutValue3, value); }
        Writer &dtcLutValue4(float value) { return set(Field::dtcLutValue4, value); }
        Writer &dtcLutValue5(float value) { return set(Field::dtcLutValue5, value); }
        Writer &dtcLutValue6(float value) { return set(Field::dtcLutValue6, value); }
        Writer &dtcLutValue7(float value) { return set(Field::dtcLutValue7, value); }
        Writer &dtcLutValue8(float value) { return set(Field::dtcLutValue8, value); }
        Writer &dtcLutValue9(float value) { return set(Field::dtcLutValue9, value); }
        Writer &dtcLutValue10(float value) { return set(Field::dtcLutValue10, value); }
        Writer &dtcLutValue11(float value) { return set(Field::dtcLutValue11, value); }
        Writer &dtcLutValue12(float value) { return set(Field::dtcLutValue12, value); }
        Writer &dtcLutValue13(float value) { return set(Field::dtcLutValue13, value); }
        Writer &dtcLutValue14(float value) { return set(Field::dtcLutValue14, value); }
        Writer &dtcLutValue15(float value) { return set(Field::dtcLutValue15, value); }
        Writer &dtcLutValue16(float value) { return set(Field::dtcLutValue16, value); }
        Writer &dtcLutValue17(float value) { return set(Field::dtcLutValue17, value); }
        Writer &dtcLutValue18(float value) { return set(Field::dtcLutValue18, value); }
        Writer &dtcLutValue19(float value) { return set(Field::dtcLutValue19, value); }
        Writer &dtcLutValue20(float value) { return set(Field::dtcLutValue20, value); }
        Writer &dtcLutValue21(float value) { return set(Field::dtcLutValue21, value); }
        Writer &load(std::int64_t value) { return set(Field::load, value); }
        Writer &calculationFactor(float value) { return set(Field::calculationFactor, value); }
        Writer &dtcInhibit(bool value) { return set(Field::dtcInhibit, value); }
        Writer &productionDate(Date value) { return set(Field::productionDate, value); }
        Writer &absoluteShaftTurns(std::int64_t value) { return set(Field::absoluteShaftTurns, value); }
        Writer &eolLoad(std::int32_t value) { return set(Field::eolLoad, value); }
        Writer &eolMin(double value) { return set(Field::eolMin, value); }
        Writer &eolMax(double value) { return set(Field::eolMax, value); }
        Writer &eolAverage(double value) { return set(Field::eolAverage, value); }
        Writer &dtcLutValue(int index, float value) { return set(dtcLutField(index), value); }

        TSParametersMS build() const;

    private:
        friend class TSParametersMS;
        template <typename T>
        Writer &set(Field field, T value)
        {
            m_values[static_cast<std::size_t>(field)] = value;
            return *this;
        }
        std::array<FieldValue, FieldCount> m_values{};
    };

    static Reader toRead() { return {}; }
    static Writer toWrite() { return {}; }

    explicit TSParametersMS(const Reader &reader);
    explicit TSParametersMS(const Writer &writer);

    std::optional<std::int64_t> getHardwareRevision() const { return get<std::int64_t>(Field::hardwareRevision); }
    std::optional<std::int64_t> getFirmwareRevision() const { return get<std::int64_t>(Field::firmwareRevision); }
    std::optional<std::int64_t> getSerialNumber() const { return get<std::int64_t>(Field::serialNumber); }
    std::optional<float> getDtcLutValue0() const { return get<float>(Field::dtcLutValue0); }
    std::optional<float> getDtcLutValue1() const { return get<float>(Field::dtcLutValue1); }
    std::optional<float> getDtcLutValue2() const { return get<float>(Field::dtcLutValue2); }
    std::optional<float> getDtcLutValue3() const { return get<float>(Field::dtcLutValue3); }
    std::optional<float> getDtcLutValue4() const { return get<float>(Field::dtcLutValue4); }
    std::optional<float> getDtcLutValue5() const { return get<float>(Field::dtcLutValue5); }
    std::optional<float> getDtcLutValue6() const { return get<float>(Field::dtcLutValue6); }
    std::optional<float> getDtcLutValue7() const { return get<float>(Field::dtcLutValue7); }
    std::optional<float> getDtcLutValue8() const { return get<float>(Field::dtcLutValue8); }
    std::optional<float> getDtcLutValue9() const { return get<float>(Field::dtcLutValue9); }
    std::optional<float> getDtcLutValue10() const { return get<float>(Field::dtcLutValue10); }
    std::optional<float> getDtcLutValue11() const { return get<float>(Field::dtcLutValue11); }
    std::optional<float> getDtcLutValue12() const { return get<float>(Field::dtcLutValue12); }
    std::optional<float> getDtcLutValue13() const { return get<float>(Field::dtcLutValue13); }
    std::optional<float> getDtcLutValue14() const { return get<float>(Field::dtcLutValue14); }
    std::optional<float> getDtcLutValue15() const { return get<float>(Field::dtcLutValue15); }
    std::optional<float> getDtcLutValue16() const { return get<float>(Field::dtcLutValue16); }
    std::optional<float> getDtcLutValue17() const { return get<float>(Field::dtcLutValue17); }
    std::optional<float> getDtcLutValue18() const { return get<float>(Field::dtcLutValue18); }
    std::optional<float> getDtcLutValue19() const { return get<float>(Field::dtcLutValue19); }
    std::optional<float> getDtcLutValue20() const { return get<float>(Field::dtcLutValue20); }
    std::optional<float> getDtcLutValue21() const { return get<float>(Field::dtcLutValue21); }
    std::optional<std::int64_t> getLoad() const { return get<std::int64_t>(Field::load); }
    std::optional<float> getCalculationFactor() const { return get<float>(Field::calculationFactor); }
    std::optional<std::int32_t> getMinOffsetCorrected() const { return get<std::int32_t>(Field::minOffsetCorrected); }
    std::optional<std::int32_t> getMaxOffsetCorrected() const { return get<std::int32_t>(Field::maxOffsetCorrected); }
    std::optional<Date> getAverageZeroOffsetDate() const { return get<Date>(Field::averageZeroOffsetDate); }
    std::optional<bool> getDtcInhibit() const { return get<bool>(Field::dtcInhibit); }
    std::optional<std::int64_t> getDtcCounter() const { return get<std::int64_t>(Field::dtcCounter); }
    std::optional<QString> getHardwareID() const { return get<QString>(Field::hardwareID); }
    std::optional<Date> getProductionDate() const { return get<Date>(Field::productionDate); }
    std::optional<std::int64_t> getAbsoluteShaftTurns() const { return get<std::int64_t>(Field::absoluteShaftTurns); }
    std::optional<std::int32_t> getEolLoad() const { return get<std::int32_t>(Field::eolLoad); }
    std::optional<double> getEolMin() const { return get<double>(Field::eolMin); }
    std::optional<double> getEolMax() const { return get<double>(Field::eolMax); }
    std::optional<double> getEolAverage() const { return get<double>(Field::eolAverage); }
    std::optional<float> getDtcLutValue(int index) const { return get<float>(dtcLutField(index)); }

    const Reader &requests() const { return m_requests; }
    const FieldValue &value(Field field) const { return m_values[static_cast<std::size_t>(field)]; }
    bool has(Field field) const { return !std::holds_alternative<std::monostate>(value(field)); }

    // NaN equals NaN, 0.0 differs from -0.0; request flags take no part.
    bool equals(const TSParametersMS &other) const;
    std::size_t hashCode() const;
    friend bool operator==(const TSParametersMS &a, const TSParametersMS &b) { return a.equals(b); }

    // --- conversions between the wire and the set ---------------------------------------------
    // The item that carries a field; nullptr for hardwareID (two items, HW_ID_1 and HW_ID_2).
    static const TSParCmdReq *itemOf(Field field);
    // Text of the field in failure messages ("Serial Number", "DTC LUT Value 3").
    static QString displayName(Field field);
    // The set's value from the first decoded number of its item.
    static FieldValue fromWire(Field field, std::int64_t x);
    // The number sent for a value (the item's encode then checks its range); nothing for the
    // fields that are never written.
    static std::optional<std::int64_t> toWire(Field field, const FieldValue &value);
    // The 8 characters: HW_ID_2 bytes 2, 3, HW_ID_1 bytes 0-3, HW_ID_2 bytes 0, 1 (low 8 bits
    // of each value, US-ASCII; 0x80 and up become U+FFFD). Both lists must hold 4 values.
    static QString hardwareIdText(std::span<const std::int64_t> id1, std::span<const std::int64_t> id2);
    // Two digits, one capital letter, five digits.
    static bool isValidHardwareId(const QString &text);

private:
    friend class TorqueSensor;

    template <typename T>
    std::optional<T> get(Field field) const
    {
        if (const T *v = std::get_if<T>(&value(field)))
            return *v;
        return std::nullopt;
    }
    void store(Field field, FieldValue v) { m_values[static_cast<std::size_t>(field)] = std::move(v); }

    Reader m_requests;
    std::array<FieldValue, FieldCount> m_values{};
};

} // namespace gantrel::quorra::torquesensor
