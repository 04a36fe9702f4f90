// Received Quorra frames, plain and authenticated: the first two bytes pick a row of the CAN-id
// table (or a raw id), the rest is the frame's data. A key store with made-up keys is installed,
// so authenticated frames are deciphered and checked against the challenge state.
// fuzz-links: gantrel_quorra gantrel_test_support_quorra
#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraKeys.h"
#include "support/quorra/KeySetLayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

using gantrel::quorra::QorCANMessage;
using gantrel::quorra::QuorraKeys;
using gantrel::test::quorra::KeySetLayer;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QJsonObject levels;
    for (int level = 1; level <= 8; ++level) {
        QJsonArray words;
        for (int w = 0; w < 4; ++w)
            words.append(QString::number(0x01020304u * static_cast<unsigned>(level + w)));
        levels.insert(QString::number(level), words);
    }
    const QByteArray password("fuzz password");
    const QByteArray salt("fuzz salt of the made-up key set");
    const QByteArray key = QuorraKeys::createSecretKey(password, salt);
    const QJsonObject inner{{"secureCAN", levels}, {"image", levels}};
    const QJsonObject outer{{"date", "1700000000000"},
                            {"version", "3.0"},
                            {"keys", KeySetLayer::encrypt(QJsonDocument(inner).toJson(), key)}};
    const QString keySet = KeySetLayer::encrypt(QJsonDocument(outer).toJson(), key);
    auto keys = std::make_shared<QuorraKeys>(keySet, password, salt);
    if (!keys->isLoaded())
        __builtin_trap();
    QuorraKeys::install(keys);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto table = QorCANMessage::canIdTable();
    const std::size_t pick = data[0] | (data[1] << 8);
    const std::int32_t id = pick < table.size() ? table[pick].id : static_cast<std::int32_t>(pick);
    const std::span<const std::uint8_t> body(data + 2, size - 2 > 64 ? 64 : size - 2);
    const gantrel::connectivity::CANMessage frame(id, body);
    const QorCANMessage message(frame);
    (void)message.verify();
    const auto payload = message.payload();
    volatile std::uint8_t sink = 0;
    for (std::uint8_t b : payload)
        sink = sink ^ b;
    (void)gantrel::quorra::Challenge::global().get();
    return 0;
}
