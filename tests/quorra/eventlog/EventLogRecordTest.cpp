/*
 * Checks how Log decodes a raw event record, using records from an independent Python reference
 * and a few built by hand. The reference's JSON is cached and holds, for each layout, valid
 * records with their expected fields and malformed ones with their expected error. The tests turn
 * a record's hex into bytes, construct a Log and compare its getters, or expect the constructor to
 * throw. The rest cover the CRC function on its own, records cut short, and the check value that
 * depends on the layout.
 */
#include "quorra/eventlog/Log.h"
#include "quorra/eventlog/LogFormatError.h"
#include "quorra/eventlog/LogVersion.h"
#include "quorra/QuorraError.h"
#include "utility/CRC.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using gantrel::quorra::NumberFormatError;
using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogFormatError;
using gantrel::quorra::eventlog::LogVersion;
using gantrel::quorra::eventlog::LogVersions;

namespace {

// The independent reference's records and their decoding, made once per run.
const QJsonObject &reference()
{
    // If the initialiser throws, the static stays uninitialised, so the next test that asks runs
    // the script again instead of getting an empty document.
    static const QJsonObject doc = [] {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/eventlog/event_log_reference.py"),
                 QStringLiteral("records"), QStringLiteral("7")});
        // waitForFinished is also false when python3 cannot be started, so that case, a run of
        // over 60 s and a non-zero exit code all end here.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error("reference failed: " + p.readAllStandardError().toStdString());
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }();
    return doc;
}

std::vector<std::uint8_t> bytesOf(const QJsonValue &hex)
{
    const QByteArray b = QByteArray::fromHex(hex.toString().toLatin1());
    // The iterators are char pointers, so the braces select the range constructor and not a list
    // of two bytes. A char of -1 converts back to 255.
    return {b.begin(), b.end()};
}

QString statusName(gantrel::quorra::DeviceStatus s)
{
    return gantrel::quorra::toString(s);
}

} // namespace

TEST(EventLogRecordTest, Crc4MatchesItsPublishedCheckValues)
{
    const auto crc = [](std::string_view t) {
        // The length comes from the view, so the literal's terminating zero stays out of the CRC.
        return gantrel::utility::CRC::calculateCrc4Itu(
            std::span(reinterpret_cast<const std::uint8_t *>(t.data()), t.size()));
    };
    EXPECT_EQ(crc("123456789"), 0x7);
    EXPECT_EQ(crc("abc"), 0xE);
}

TEST(EventLogRecordTest, RecordsOfEveryLayoutDecodeAsTheReferenceDoes)
{
    for (const QString &version : {QStringLiteral("V1"), QStringLiteral("V2")}) {
        const QJsonArray records = reference()[version].toObject()[QStringLiteral("records")].toArray();
        // With an empty or missing list the loop below would pass without comparing anything.
        ASSERT_GT(records.size(), 60);
        for (const QJsonValue &r : records) {
            const QJsonObject e = r[QStringLiteral("expect")].toObject();
            SCOPED_TRACE((version + QLatin1Char(' ') + r[QStringLiteral("hex")].toString()).toStdString());
            const std::vector<std::uint8_t> bytes = bytesOf(r[QStringLiteral("hex")]);
            const Log log(bytes);
            const auto &event = log.getEvent();
            EXPECT_EQ(event.getCode(), e[QStringLiteral("code")].toString());
            EXPECT_EQ(event.getEventOrdinal(), e[QStringLiteral("ordinal")].toInt());
            // A role above 11 has to come out as 0: 11 is expected as 11, but 12 as 0.
            EXPECT_EQ(static_cast<int>(event.getDeviceRole()),
                      e[QStringLiteral("role")].toInt() <= 11 ? e[QStringLiteral("role")].toInt() : 0);
            EXPECT_EQ(gantrel::quorra::toString(event.getEventSeverity()), e[QStringLiteral("severity")].toString());
            // A null flag in the reference leaves the name unchecked for that record.
            if (!e[QStringLiteral("flag")].isNull()) {
                EXPECT_EQ(event.getEventFlagName(), e[QStringLiteral("flag")].toString());
            }
            // toInteger reads 64 bits. toInt would give 0 for a value outside the int range, for
            // instance a version from 0x80000000 up.
            EXPECT_EQ(log.getDate(), e[QStringLiteral("date")].toInteger());
            EXPECT_EQ(log.isActive(), e[QStringLiteral("active")].toBool());
            EXPECT_EQ(log.getHmiVersion(), e[QStringLiteral("hmi")].toInteger());
            EXPECT_EQ(log.getDeviceFwVersion(), e[QStringLiteral("fw")].toInteger());
            EXPECT_EQ(log.getDeviceHwVersion(), e[QStringLiteral("hw")].toInt());
            EXPECT_EQ(statusName(log.getDeviceStatus()), e[QStringLiteral("status")].toString());
            EXPECT_EQ(log.isDeviceInBootloaderMode(), e[QStringLiteral("bl")].toBool());
            EXPECT_EQ(LogVersions::toString(log.getLogVersion()), e[QStringLiteral("version")].toString());

            QStringList expectedNames, expectedTexts, names, texts, parsedNames;
            for (const QJsonValue &t : e[QStringLiteral("telemetry")].toArray()) {
                expectedNames << t[0].toString();
                expectedTexts << t[1].toString();
            }
            for (const auto &[name, text] : log.getTelemetryFormatted()) {
                names << name;
                texts << text;
            }
            // The parsed values and telemetrySlots() are walked in step, so both need the same
            // order and there must be a slot for each value. Comparing index() with kind() also
            // ties the order of the variant's alternatives to the enumerators' values: reordering
            // one without the other fails here.
            const auto telemetry = log.getTelemetry();
            std::size_t slot = 0;
            for (const auto &entry : telemetry) {
                parsedNames << entry.first;
                // The decoded value has the type of its signal's kind.
                EXPECT_EQ(entry.second.index(), static_cast<std::size_t>(log.telemetrySlots()[slot++].signal->kind()));
            }
            // Whole lists are compared, so a missing, extra or reordered signal fails too, and the
            // formatted and the parsed telemetry must agree on the names.
            EXPECT_EQ(names, expectedNames);
            EXPECT_EQ(texts, expectedTexts);
            EXPECT_EQ(parsedNames, expectedNames);
        }
    }
}

TEST(EventLogRecordTest, MalformedRecordsAreRefusedWithTheirReason)
{
    for (const QString &version : {QStringLiteral("V1"), QStringLiteral("V2")}) {
        for (const QJsonValue &r : reference()[version].toObject()[QStringLiteral("malformed")].toArray()) {
            const QString error = r[QStringLiteral("error")].toString();
            SCOPED_TRACE(error.toStdString());
            const std::vector<std::uint8_t> bytes = bytesOf(r[QStringLiteral("hex")]);
            // The constructor may refuse a record with either of two exception types; another type
            // passes both handlers and fails the test.
            try {
                Log log(bytes);
                ADD_FAILURE() << "decoded";
            } catch (const LogFormatError &e) {
                // For an error given as "short" the exception type is enough; the other messages
                // must match exactly.
                if (error != QStringLiteral("short")) {
                    EXPECT_EQ(QString::fromUtf8(e.what()), error);
                }
            } catch (const NumberFormatError &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), error);
            }
        }
    }
}

TEST(EventLogRecordTest, ShortRecordsReadNothingPastTheirEnd)
{
    // A V1 speed-sensor event: six signals, slots 20-31.
    const QJsonArray records = reference()[QStringLiteral("V1")].toObject()[QStringLiteral("records")].toArray();
    std::vector<std::uint8_t> full;
    // The last record with six signals wins. If there is none, full stays empty and the size check
    // stops the test before anything is copied from it.
    for (const QJsonValue &r : records)
        if (r[QStringLiteral("expect")][QStringLiteral("telemetry")].toArray().size() == 6)
            full = bytesOf(r[QStringLiteral("hex")]);
    ASSERT_EQ(full.size(), 32u);
    for (std::size_t len = 0; len < 32; ++len) { // full.size(), as a bound the optimiser can see
        SCOPED_TRACE(len);
        // An exact-size heap copy, so a read past the end shows under the address sanitizer.
        auto copy = std::make_unique<std::uint8_t[]>(len + 1);
        std::copy_n(full.begin(), len, copy.get());
        const std::span<const std::uint8_t> bytes(copy.get(), len);
        if (len < Log::MinimumSize) {
            EXPECT_THROW(Log{bytes}, LogFormatError);
            continue;
        }
        const Log log(bytes);
        // A signal takes two bytes from byte 20 on and counts only when both are there: 22 and 23
        // bytes give one, 31 give five. The separate case below 22 also keeps the unsigned len -
        // 20 from wrapping.
        EXPECT_EQ(log.telemetrySlots().size(), len < 22 ? 0u : (len - 20) / 2);
    }
}

TEST(EventLogRecordTest, CheckValueIsVerifiedFromTheSecondLayoutOn)
{
    // Same bytes, only the HMI version differs: V1 ignores bits 1-4 of byte 8, V2 checks them.
    std::vector<std::uint8_t> record(32, 0);
    record[0] = 0x12;
    record[1] = 0x13;
    record[2] = 0x60; // 601312
    // 0x1E sets the four check bits. Of the other set bits, 6 and 7 here and the eight of byte 9
    // are the ten ones of the date 1023, which leaves bit 0 for the active flag.
    record[8] = 0xC1 | 0x1E;
    record[9] = 0xFF;
    const auto withHmi = [&](std::uint32_t hmi) {
        // Works on a copy, so each call starts from the same record. The version goes in low byte
        // first: 0x02040100 becomes 00 01 04 02 in bytes 10-13.
        auto r = record;
        for (int i = 0; i < 4; ++i)
            r[10 + i] = static_cast<std::uint8_t>(hmi >> (8 * i));
        return r;
    };
    const Log v1(withHmi(0x02040100));
    EXPECT_EQ(v1.getLogVersion(), LogVersion::V1);
    EXPECT_TRUE(v1.isActive());
    EXPECT_EQ(v1.getDate(), 1023);
    // Relies on 0xF, the value left in the check bits, not being the right CRC for these bytes.
    EXPECT_THROW(Log{withHmi(0x02060100)}, LogFormatError);

    auto v2 = withHmi(0x02060100);
    // The CRC is taken over the whole record with its own field at zero, so the field is cleared
    // first (0xDF becomes 0xC1) and filled afterwards. A CRC of 0x7 would be stored as 0x0E.
    v2[8] &= 0xE1;
    const std::uint8_t crc = gantrel::utility::CRC::calculateCrc4Itu(v2);
    v2[8] |= static_cast<std::uint8_t>(crc << 1);
    EXPECT_EQ(Log(v2).getLogVersion(), LogVersion::V2);
}
