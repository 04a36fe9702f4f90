// The relay frame codec and stream reader: the format's byte vectors, a cross-check against an
// independent Python codec, random splits of a stream, oversized bodies, chat text cleaning.
#include "core/remote/FrameReader.h"
#include "core/remote/Util.h"

#include "support/frames/PythonFrameBuilder.h"

#include <gtest/gtest.h>

#include <random>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::remote::RemoteOperation;
using gantrel::connectivity::remote::remoteOperationOf;
using gantrel::core::remote::FrameReader;
using gantrel::core::remote::RemoteUser;
using gantrel::core::remote::Session;
using gantrel::core::remote::Util;
using gantrel::test::PythonFrameBuilder;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes hex(const char* text)
{
    return PythonFrameBuilder::hexBytes(text);
}

// The braces pick the iterator-range constructor, because the iterators can't be byte elements
// themselves. Each char is converted to unsigned, so one holding F0 compares equal to 0xF0 whether
// or not char is signed.
Bytes bytesOf(const QByteArray& a)
{
    return {a.begin(), a.end()};
}

// Runs the commands through the script and gives one result for each, in the order of the
// commands. Callers pick results by index, so a command put in the middle shifts the ones after
// it.
std::vector<Bytes> python(const QStringList& commands)
{
    return PythonFrameBuilder::run(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/core/remote/relay_frames.py"),
                                   "relay_frames.py", commands);
}

QString hexText(const Bytes& b)
{
    // An empty argument is written as "-", so the command still has its second word.
    return b.empty() ? QStringLiteral("-")
                     : QString::fromLatin1(
                         QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())).toHex());
}

// Every body a reader hands on for the stream, fed in the given pieces.
std::vector<Bytes> readAll(FrameReader& reader, const Bytes& stream, const std::vector<std::size_t>& cuts = {},
                           int* oversized = nullptr)
{
    // Bodies are copied out of the span, so the result does not depend on the reader's own storage
    // after the callback returns.
    std::vector<Bytes> bodies;
    std::size_t from = 0;
    auto pieces = cuts;
    // The stream's end is the last cut, so the bytes after the caller's last cut are fed too. Cuts
    // must ascend and stay within the stream: to - from is unsigned and would wrap. A cut of 0 or
    // a repeated one feeds an empty piece.
    pieces.push_back(stream.size());
    for (std::size_t to : pieces) {
        reader.feed(
            std::span<const std::uint8_t>(stream.data() + from, to - from),
            [&](std::span<const std::uint8_t> body) { bodies.emplace_back(body.begin(), body.end()); },
            [&] {
                if (oversized)
                    ++*oversized;
            });
        from = to;
    }
    return bodies;
}

// A fresh reader for each call. The tests that look at what a reader still holds, or that count
// oversized bodies, pass their own to the overload above.
std::vector<Bytes> readAll(const Bytes& stream)
{
    FrameReader reader;
    return readAll(reader, stream);
}

} // namespace

TEST(RelayFrameUtilTest, EscapingAndFramingFollowTheFormat)
{
    // An escaped byte becomes F2 and the byte's complement: F0 gives F2 0F, F1 gives F2 0E and F2
    // gives F2 0D. Neither delimiter can then occur inside a body.
    EXPECT_EQ(bytesOf(Util::escape(hex("01f0f1f200"))), hex("01f20ff20ef20d00"));
    EXPECT_TRUE(Util::escape({}).isEmpty());
    std::array<std::uint8_t, 32> out{};
    const Bytes body = hex("01f0f1f200");
    const std::size_t n = Util::frameInto(body, out);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), hex("f001f20ff20ef20d00f1"));
    // The same buffer is used again: out[1] still holds 01 from the frame before, so finding F1
    // there shows that the empty frame was really written.
    EXPECT_EQ(Util::frameInto({}, out), 2u);
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[1], 0xF1);
}

TEST(RelayFrameUtilTest, TheReaderFollowsTheFormatsStreamCases)
{
    struct Case
    {
        const char* stream;
        std::vector<const char*> bodies;
    };
    // F0 throws away what is stored and F1 hands it on, unless nothing is stored. In 0102f003f1
    // the F0 drops 01 02, so the body is 03; in 0102f1 the two bytes are handed on although no F0
    // came first.
    const std::vector<Case> cases = {
        {"f0f1", {}},           {"f2f1", {}}, // stores 0x0E, ends no frame
        {"f0f2f0f1", {"0f"}},                 // the escaped byte is never a delimiter
        {"0102f1", {"0102"}},                 // no start byte
        {"0102f003f1", {"03"}}, {"f001f20ff20ef20d00f1", {"01f0f1f200"}},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> expected;
        for (const char* b : c.bodies)
            expected.push_back(hex(b));
        EXPECT_EQ(readAll(hex(c.stream)), expected) << c.stream;
    }
    // An empty result alone would not tell a stored byte from a dropped one. After f2f1 the reader
    // must hold one byte, the 0E unescaped from F1.
    FrameReader reader;
    readAll(reader, hex("f2f1"));
    EXPECT_EQ(reader.pending(), 1u);
}

TEST(RelayFrameUtilTest, EncodersMatchTheIndependentCodec)
{
    const CANMessage can(0x312, {0xAA}, 1);
    // The awkward values in one frame: an id wider than 16 bits, a negative time, and data holding
    // both delimiters, the escape and the sign-bit edges 7F and 80.
    const CANMessage wide(0x1F1234, {0xF0, 0xF1, 0xF2, 0x00, 0x7F, 0x80, 0xFF, 0x01}, -5);
    const QString text = QStringLiteral("Hallo \u00e9\u4e2d");
    const Bytes raw = hex("f0f10102");
    const Bytes args = hex("0a0bf2");
    const auto expected = python({
        "can 312 1 aa",
        "can 1f1234 -5 f0f1f2007f80ff01",
        "chat 1700000000123 " + QString::fromLatin1(text.toUtf8().toHex()),
        "raw " + hexText(raw),
        "raw -",
        "op 1 " + hexText(args),
    });
    EXPECT_EQ(bytesOf(Util::encodeCanMessage(can)), expected[0]);
    EXPECT_EQ(bytesOf(Util::encodeCanMessage(wide)), expected[1]);
    EXPECT_EQ(bytesOf(Util::encodeChatMessage(text, 1700000000123)), expected[2]);
    EXPECT_EQ(bytesOf(Util::encodeRawMessage(raw)), expected[3]);
    // Checked against a literal as well as the script, so a mistake shared by both codecs about
    // the empty chunk would still show.
    EXPECT_EQ(bytesOf(Util::encodeRawMessage({})), hex("f005f1"));
    EXPECT_EQ(bytesOf(Util::encodeRawMessage({})), expected[4]);
    EXPECT_EQ(bytesOf(Util::encodeRemoteOperation(RemoteOperation::READ_MS_TS_PARAMETERS, args)), expected[5]);
    // The format's own vector.
    EXPECT_EQ(readAll(bytesOf(Util::encodeCanMessage(can))), std::vector<Bytes>{hex("0112030100000000000000aa")});
}

TEST(RelayFrameUtilTest, TheRawEncoderIntoABufferNeedsRoomForEveryByteEscaped)
{
    // The worst case, where each byte of the chunk needs an escape: 100 bytes become 200, and the
    // start, the type and the end make 203.
    const Bytes chunk(100, 0xF1);
    Bytes out(Util::rawFrameCapacity(chunk.size()));
    ASSERT_EQ(Util::encodeRawMessage(chunk, out), 2 * chunk.size() + 3);
    // The body: the raw type, then the chunk.
    Bytes body(chunk.size() + 1, 0xF1);
    body[0] = 0x05;
    EXPECT_EQ(readAll(out), std::vector<Bytes>{body});
    // With one byte less than the capacity the encoder returns 0 instead of the length of a
    // cut-off frame, so a caller must check for 0 before sending.
    out.pop_back();
    EXPECT_EQ(Util::encodeRawMessage(chunk, out), 0u);
}

TEST(RelayFrameUtilTest, ParsersReadTheFieldsAndRefuseShortOrForeignBodies)
{
    // The body is the type 01, the id low byte first (12 03 is 0x312), eight bytes of time, also
    // low byte first, and then the data.
    const auto can = Util::parseCanMessage(hex("0112030100000000000000aa"));
    ASSERT_TRUE(can);
    EXPECT_EQ(can->getId(), 0x312);
    EXPECT_FALSE(can->isExtended());
    EXPECT_EQ(can->getTimestamp(), 1);
    EXPECT_EQ(Bytes(can->getData().begin(), can->getData().end()), hex("aa"));
    // A 29-bit id travels as its low 16 bits and comes back extended.
    const QByteArray wide = Util::encodeCanMessage(CANMessage(0x1F1234, {0x01}, 7));
    // The parsers take bodies, not frames, so the reader first strips the delimiters and undoes
    // the escapes.
    const auto bodies = readAll(bytesOf(wide));
    ASSERT_EQ(bodies.size(), 1u);
    const auto back = Util::parseCanMessage(bodies[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getId(), 0x1234);
    // The body has no flag for the kind of id. 0x1234 does not fit into 11 bits and so comes back
    // extended, while 0x312 above does not.
    EXPECT_TRUE(back->isExtended());

    EXPECT_FALSE(Util::parseCanMessage(hex("0112030100000000000000")));   // 11 bytes: no data byte
    EXPECT_FALSE(Util::parseCanMessage(hex("0212030100000000000000aa"))); // another type
    // Ids are read in pairs of bytes, and an odd byte at the end is ignored: 12 03 gives 0x312 and
    // the 34 is dropped. Half an id or a foreign type gives an empty list.
    EXPECT_EQ(Util::parseCanListen(hex("02120334")), (std::vector<std::int32_t>{0x312}));
    EXPECT_TRUE(Util::parseCanListen(hex("0212")).empty());
    EXPECT_EQ(Util::parseCanUnListen(hex("0312034500")), (std::vector<std::int32_t>{0x312, 0x45}));
    EXPECT_TRUE(Util::parseCanUnListen(hex("02120334")).empty());

    const Session session{QStringLiteral("s1"), {QStringLiteral("e1"), QStringLiteral("Eve")}, {}, 0, true, true};
    // Nine bytes are the type and the time without any text, which is refused; one byte of text is
    // enough.
    EXPECT_FALSE(Util::parseChatMessage(session, session.support, hex("040100000000000000")));
    const auto chat = Util::parseChatMessage(session, session.support, hex("04010000000000000041"));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->text, QStringLiteral("A"));
    EXPECT_EQ(chat->time, 1);
    EXPECT_EQ(chat->sender.name, QStringLiteral("Eve"));
    // FF can't occur in UTF-8. It turns into one replacement character and the text around it is
    // kept, so a bad byte does not cost the whole message.
    const auto broken = Util::parseChatMessage(session, session.support, hex("0401000000000000004142ff43"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->text, QStringLiteral("AB\uFFFDC"));
}

TEST(RelayFrameUtilTest, CodeTablesMapUnknownCodesToNa)
{
    // 0 and 7 lie just outside the known types, which end at 6; 0x80 and 0xFF would turn negative
    // in a signed char.
    for (int code : {0, 7, 0x80, 0xFF})
        EXPECT_EQ(Util::frameTypeOf(static_cast<std::uint8_t>(code)), Util::FRAME_TYPE::NA) << code;
    EXPECT_EQ(Util::frameTypeOf(6), Util::FRAME_TYPE::REMOTE_OPERATION);
    EXPECT_EQ(remoteOperationOf(1), RemoteOperation::READ_MS_TS_PARAMETERS);
    EXPECT_EQ(remoteOperationOf(0), RemoteOperation::NA);
    EXPECT_EQ(remoteOperationOf(2), RemoteOperation::NA);
}

TEST(RelayFrameUtilTest, AStreamSplitAtRandomGivesTheSameBodies)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> byte(0, 255);
    QStringList commands;
    Bytes stream;
    for (int i = 0; i < 60; ++i) {
        Bytes body(static_cast<std::size_t>(1 + random() % 40));
        // A quarter of the bytes are drawn from F0 to F2, so that escapes are frequent and many
        // random cuts land inside an escape pair.
        for (auto& b : body)
            b = static_cast<std::uint8_t>(byte(random) % 4 == 0 ? 0xF0 + random() % 3 : byte(random));
        const QByteArray frame = Util::encodeRawMessage(body);
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (i % 7 == 0)
            stream.push_back(0x33); // noise between frames, thrown away by the next start
    }
    // The script answers with all bodies in one block, each after its length in two bytes, high
    // byte first. For 00 02 05 AA 00 01 05 the loop reads length 2, takes 05 AA and goes on at
    // offset 4.
    const Bytes parsed = python({"read " + hexText(stream)}).front();
    std::vector<Bytes> expected;
    for (std::size_t at = 0; at + 2 <= parsed.size();) {
        const std::size_t n = (static_cast<std::size_t>(parsed[at]) << 8) | parsed[at + 1];
        expected.emplace_back(parsed.begin() + static_cast<long>(at + 2), parsed.begin() + static_cast<long>(at + 2 + n));
        at += 2 + n;
    }
    // One body for each frame sent: the noise bytes made none of their own and none were lost
    // before the two readers are compared.
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(readAll(stream), expected);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::size_t> cuts;
        // Steps of 1 to 17 bytes, starting with a cut at 0, so the first piece is empty. Pieces of
        // a single byte occur too, which makes the reader carry an escape or a half-read body into
        // the next feed.
        for (std::size_t at = 0; at < stream.size(); at += 1 + random() % 17)
            cuts.push_back(at);
        FrameReader reader;
        EXPECT_EQ(readAll(reader, stream, cuts), expected) << "round " << round;
    }
}

TEST(RelayFrameUtilTest, ABodyOverTheBufferIsDroppedAtTheNextDelimiter)
{
    Bytes stream{0xF0};
    // 05 needs no escape, so the bytes sent are the bytes stored and this body is one too long.
    stream.insert(stream.end(), FrameReader::BUFFER_SIZE + 1, 0x05);
    stream.insert(stream.end(), {0xF0, 0x05, 0x07, 0xF1}); // dropped at this start
    stream.insert(stream.end(), {0xF0});
    // Ten bytes too many still count as one oversized body, which is why the count below is 2 and
    // not 11.
    stream.insert(stream.end(), FrameReader::BUFFER_SIZE + 10, 0x05);
    stream.insert(stream.end(), {0xF1, 0xF0, 0x05, 0x08, 0xF1}); // and at this end
    Bytes exact{0xF0};
    exact.insert(exact.end(), FrameReader::BUFFER_SIZE, 0x05);
    exact.push_back(0xF1);
    stream.insert(stream.end(), exact.begin(), exact.end()); // exactly full: kept
    FrameReader reader;
    int oversized = 0;
    const auto bodies = readAll(reader, stream, {}, &oversized);
    EXPECT_EQ(oversized, 2);
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], hex("0507"));
    EXPECT_EQ(bodies[1], hex("0508"));
    EXPECT_EQ(bodies[2].size(), FrameReader::BUFFER_SIZE);
}

TEST(RelayFrameUtilTest, SanitizeCleansChatTexts)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // The order of the steps shows here. Controls go before the trimming, or the last case would
    // keep its space. In the second case the text is cut to 500 characters before runs of spaces
    // shrink to one: the y is lost, and the space left at the end is not trimmed again.
    const std::vector<Case> cases = {
        {QStringLiteral("  a\tb\u0007c  "), QStringLiteral("a bc")},
        {QString(400, u'x') + QString(200, u' ') + u'y', QString(400, u'x') + u' '},
        {QStringLiteral("\u007f"), QString()},
        {QStringLiteral("a\r\n\r\nb\u000b\u000cc"), QStringLiteral("a bc")}, // VT and FF are removed as controls
        {QStringLiteral("\u0001 x"), QStringLiteral("x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::sanitize(c.in), c.out) << c.in.toStdString();
    // A cut that would split a surrogate pair drops its first half.
    const QString longText = QString(499, u'a') + QString::fromUcs4(U"\U0001F600");
    // 499 letters, the two halves of the pair and the b are 502 UTF-16 units, so a cut at 500
    // falls between the halves.
    const QString cut = Util::sanitize(longText + u'b');
    EXPECT_EQ(cut, QString(499, u'a'));
}
