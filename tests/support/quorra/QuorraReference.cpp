#include "support/quorra/QuorraReference.h"

#include "support/connectivity/SpawnedProcess.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace gantrel::test::quorra {

namespace {
QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex());
}
QString hexKey(const QuorraReference::Key &k)
{
    return hex(QByteArray(reinterpret_cast<const char *>(k.data()), static_cast<qsizetype>(k.size())));
}
} // namespace

QuorraReference::QuorraReference(QString scriptPath, QString python)
    : m_script(std::move(scriptPath)), m_python(std::move(python))
{
}

QString QuorraReference::run(const QStringList &args) const
{
    // Not QProcess: see SpawnedProcess (thread suites use this reference).
    const auto p = SpawnedProcess::run(m_python, QStringList{m_script} + args, std::chrono::seconds(60));
    if (p.exitCode != 0)
        throw std::runtime_error("reference failed: " + p.errors.toStdString());
    return QString::fromLatin1(p.output).trimmed();
}

QByteArray QuorraReference::block(const Key &key, std::uint32_t challenge, const QByteArray &data) const
{
    return QByteArray::fromHex(run({"block", hexKey(key), QString::number(challenge, 16), hex(data)}).toLatin1());
}

std::optional<QByteArray> QuorraReference::open(const Key &key, std::uint32_t challenge, const QByteArray &block) const
{
    const QString out = run({"open", hexKey(key), QString::number(challenge, 16), hex(block)});
    if (out == QLatin1String("bad"))
        return std::nullopt;
    return QByteArray::fromHex(out.toLatin1());
}

QByteArray QuorraReference::challengeFrame(const Key &key, std::uint32_t value) const
{
    return QByteArray::fromHex(run({"challenge", hexKey(key), QString::number(value, 16)}).toLatin1());
}

std::uint32_t QuorraReference::crc32(const QByteArray &data) const
{
    return run({"crc", hex(data)}).toUInt(nullptr, 16);
}

QString QuorraReference::keySet(const QString &password, const QString &salt, const QByteArray &contentsJson) const
{
    const auto p = SpawnedProcess::run(m_python, QStringList{m_script, "keyset", password, salt, "/dev/stdin"},
                                       std::chrono::seconds(60), contentsJson);
    if (p.exitCode != 0)
        throw std::runtime_error("reference key set failed: " + p.errors.toStdString());
    return QString::fromLatin1(p.output).trimmed();
}

QuorraReference::Key QuorraReference::randomKey()
{
    Key k{};
    for (auto &b : k)
        b = static_cast<std::uint8_t>(QRandomGenerator::global()->bounded(256));
    return k;
}

QString QuorraReference::randomText(int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(QChar(static_cast<char16_t>(QRandomGenerator::global()->bounded(33, 127))));
    return s;
}

} // namespace gantrel::test::quorra
