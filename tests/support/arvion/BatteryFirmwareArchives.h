#pragma once
// Battery firmware archives for tests: a manifest naming which file serves which battery type,
// and the archive itself as the maker ships it (ZIP with AES-256 entries, made by 7z) under the
// tests' own password.
#include "support/connectivity/SpawnedProcess.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <utility>
#include <vector>

namespace gantrel::test::arvion {

inline const QString kBatteryArchivePassword = QStringLiteral("test-archive-pw");
// Two small battery images (Intel-hex text) for the Vessa 250 (code 5) and the 250X (code 6).
inline const QByteArray kHex250 = ":020000040000FA\r\n:0400000011223344F0\r\n:00000001FF\r\n";
inline const QByteArray kHex250X = ":020000040000FA\r\n:0400000055667788C0\r\n:00000001FF\r\n";

inline QByteArray manifestOf(const QString& version, const std::vector<std::pair<QString, int>>& files)
{
    QStringList entries;
    for (const auto& [name, code] : files)
        entries << QStringLiteral(R"({"file_name":"%1","applicable_modules":[{"code":3,"modules":[{"code":%2}]}]})")
                       .arg(name)
                       .arg(code);
    return QStringLiteral(R"({"version":"%1","files":[%2]})").arg(version, entries.join(',')).toUtf8();
}

// A ZIP with AES-256 entries made by 7z; empty when 7z fails.
inline QByteArray archiveOf(const std::map<QString, QByteArray>& entries, const QString& password)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    QStringList names;
    for (const auto& [name, content] : entries) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        names << name;
    }
    SpawnedProcess::Options options;
    options.workingDirectory = dir.path();
    const auto result = SpawnedProcess::run(
        QStringLiteral("7z"),
        QStringList{"a", "-tzip", "-mem=AES256", "-p" + password, "-bd", "-y", dir.filePath("out.zip")} + names, 30s,
        {}, options);
    if (result.exitCode != 0)
        return {};
    QFile zip(dir.filePath("out.zip"));
    return zip.open(QIODevice::ReadOnly) ? zip.readAll() : QByteArray();
}

} // namespace gantrel::test::arvion
