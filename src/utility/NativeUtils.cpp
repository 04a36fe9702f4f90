#include "utility/NativeUtils.h"
#include "utility/OutputConsole.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace gantrel::utility {

namespace {

struct Lowered
{
    QString vm, os, arch, abi, libraryPath;
};

Lowered lower(const NativeUtils::ProcessFacts& f)
{
    const QLocale english(QLocale::English);
    return {english.toLower(f.vmName), english.toLower(f.osName), english.toLower(f.processor), english.toLower(f.abi),
            english.toLower(f.libraryPath)};
}

bool isAndroid(const Lowered& f)
{
    return f.vm.startsWith(u"dalvik") && f.os.startsWith(u"linux");
}
bool isIos(const Lowered& f)
{
    return f.vm.startsWith(u"robovm") && f.os.startsWith(u"darwin");
}
bool isMac(const Lowered& f)
{
    return f.os.startsWith(u"mac os x") || f.os.startsWith(u"darwin");
}

bool isX86_32(const QString& a)
{
    return a == u"i386" || a == u"i486" || a == u"i586" || a == u"i686";
}
bool isX86_64(const QString& a)
{
    return a == u"amd64" || a == u"x86-64" || a == u"x64";
}
bool isAarch64(const QString& a)
{
    return a.startsWith(u"aarch64") || a.startsWith(u"armv8") || a.startsWith(u"arm64");
}
bool isHardFloat(const Lowered& f)
{
    return f.abi == u"gnueabihf" || f.libraryPath.contains(u"gnueabihf") || f.libraryPath.contains(u"armhf");
}

// Parses a decimal field as a 32-bit signed number; a number too long to parse gives nullopt.
std::optional<std::uint32_t> number(const QString& digits)
{
    bool ok = false;
    const int v = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::uint32_t field(const QString& digits)
{
    return digits.isEmpty() ? 0u : number(digits).value_or(0u);
}

// Lower-cased, trimmed, '_' as '-', one leading 'v' dropped.
QString normalise(const QString& text)
{
    QString s = QLocale(QLocale::English).toLower(text).trimmed();
    s.replace(u'_', u'-');
    if (s.startsWith(u'v'))
        s.remove(0, 1);
    return s;
}

std::uint32_t flagsOf(const QString& rcGroup, bool dirty)
{
    std::uint32_t flags = 0x80;
    if (!rcGroup.isEmpty()) {
        const auto rc = number(rcGroup.mid(3)); // after "-rc"
        flags = rc ? (*rc & 0x0F) : 0u;
    }
    if (dirty)
        flags += 0x40;
    return flags;
}

std::uint32_t commitsOf(const QString& digits)
{
    if (digits.isEmpty())
        return 0;
    const auto n = number(digits);
    if (!n)
        return 0;
    return *n >= 256 ? 255u : *n;
}

QString suffixes(std::uint32_t flags, std::uint32_t commits)
{
    QString s;
    if ((flags & 0x80) == 0)
        s += QStringLiteral("-RC") + QString::number(flags & 0x0F);
    if (commits != 0)
        s += u'-' + QString::number(commits);
    if (flags & 0x40)
        s += QStringLiteral("-dirty");
    return s;
}

} // namespace

NativeUtils::ProcessFacts NativeUtils::currentFacts()
{
    ProcessFacts facts;
    const QString kernel = QSysInfo::kernelType();
    QString arch = QSysInfo::currentCpuArchitecture();
    if (kernel == u"darwin") {
        facts.osName = QStringLiteral("Mac OS X");
    } else if (kernel == u"winnt") {
        facts.osName = QStringLiteral("Windows ") + QSysInfo::productVersion();
        if (arch == u"x86_64")
            arch = QStringLiteral("amd64");
    } else if (kernel == u"linux") {
        facts.osName = QStringLiteral("Linux");
        if (arch == u"x86_64")
            arch = QStringLiteral("amd64");
        else if (arch == u"arm64")
            arch = QStringLiteral("aarch64");
    } else {
        facts.osName = kernel;
    }
    facts.processor = arch;
#if defined(__ARM_PCS_VFP)
    facts.abi = QStringLiteral("gnueabihf");
#endif
    return facts;
}

QString NativeUtils::getPlatform()
{
    return getPlatform(currentFacts());
}

QString NativeUtils::getPlatform(const ProcessFacts& facts)
{
    Lowered f = lower(facts);
    QString osPart;
    if (isAndroid(f)) {
        osPart = QStringLiteral("android");
    } else if (isIos(f)) {
        osPart = QStringLiteral("ios");
        f.arch = QStringLiteral("arm");
    } else if (isMac(f)) {
        osPart = QStringLiteral("macosx");
    } else {
        const qsizetype blank = f.os.indexOf(u' ');
        osPart = blank >= 1 ? f.os.left(blank) : f.os;
    }

    QString archPart;
    if (isX86_32(f.arch))
        archPart = QStringLiteral("x86_32");
    else if (isX86_64(f.arch))
        archPart = QStringLiteral("x86_64");
    else if (isAarch64(f.arch))
        archPart = QStringLiteral("aarch64");
    else if (f.arch.startsWith(u"arm") && isHardFloat(f))
        archPart = QStringLiteral("armhf");
    else if (f.arch.startsWith(u"arm"))
        archPart = QStringLiteral("arm");
    else
        archPart = f.arch;
    return osPart + u'-' + archPart;
}

NativeUtils::Platform NativeUtils::platform()
{
    return platform(currentFacts());
}

NativeUtils::Platform NativeUtils::platform(const ProcessFacts& facts)
{
    const Lowered f = lower(facts);
    Platform p;
    if (isAndroid(f)) {
        p.os = OS::ANDROID;
    } else if (isIos(f)) {
        p.os = OS::IOS;
    } else if (isMac(f)) {
        p.os = OS::MACOSX;
    } else {
        if (f.os.contains(u"win"))
            p.os = OS::WINDOWS;
        if (f.os.contains(u"linux"))
            p.os = OS::LINUX;
        if (f.os.contains(u"mac"))
            p.os = OS::MACOSX;
    }

    if (isX86_32(f.arch))
        p.arch = ARCH::X86_32;
    else if (isX86_64(f.arch))
        p.arch = ARCH::X86_64;
    else if (isAarch64(f.arch))
        p.arch = ARCH::AARCH_64;
    else if (f.arch.startsWith(u"arm") && isHardFloat(f))
        p.arch = ARCH::ARM_HF;
    else if (f.arch.startsWith(u"arm"))
        p.arch = ARCH::ARM;
    else if (isIos(f))
        p.arch = ARCH::ARM;
    return p;
}

const NativeUtils::Platform& NativeUtils::currentPlatform()
{
    static const Platform p = platform();
    return p;
}

std::optional<QString> NativeUtils::createCacheFolder()
{
    return createCacheFolder(QDir::homePath());
}

std::optional<QString> NativeUtils::createCacheFolder(const QString& homeFolder)
{
    const QString path = homeFolder + QStringLiteral("/.velko");
    const QFileInfo info(path);
    if (info.isDir())
        return path;
    if (!info.exists() && QDir().mkpath(path)) {
        if (getPlatform().toLower().contains(u"win")) {
#ifdef Q_OS_WIN
            const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
            const DWORD attrs = GetFileAttributesW(native.c_str());
            if (attrs == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(native.c_str(), attrs | FILE_ATTRIBUTE_HIDDEN))
                OutputConsole::error(QStringLiteral("Could not hide the working folder ") + path);
#endif
        }
        return path;
    }
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/.velkoXXXXXX"));
    if (!temp.isValid())
        return std::nullopt;
    temp.setAutoRemove(false);
    return temp.path();
}

const std::optional<QString>& NativeUtils::cacheFolder()
{
    static const std::optional<QString> folder = createCacheFolder();
    return folder;
}

std::uint64_t NativeUtils::constructGantrelVersion(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("\\A(?:([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(-rc[0-9]+)?(-([0-9]+))?(-g[0-9a-z]*)?(-dirty)?)\\z"));
    const auto m = re.match(normalise(text));
    if (!m.hasMatch())
        return 0;
    const std::uint64_t major = field(m.captured(1)) & 0xFF;
    const std::uint64_t minor = field(m.captured(2)) & 0xFF;
    const std::uint64_t patch = field(m.captured(4)) & 0xFF;
    const std::uint64_t flags = flagsOf(m.captured(5), m.capturedLength(9) > 0);
    const std::uint64_t commits = commitsOf(m.captured(7));
    return (major << 32) | (minor << 24) | (patch << 16) | (flags << 8) | commits;
}

std::uint64_t NativeUtils::constructQuorraVersion(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("\\A(?:([0-9]+)\\.([0-9]+)(-rc[0-9]+)?(-([0-9]+))?(-g[0-9a-z]*)?(-dirty)?)\\z"));
    const auto m = re.match(normalise(text));
    if (!m.hasMatch())
        return 0;
    const std::uint64_t major = field(m.captured(1)) & 0xFF;
    const std::uint64_t minor = field(m.captured(2)) & 0xFF;
    const std::uint64_t flags = flagsOf(m.captured(3), m.capturedLength(7) > 0);
    const std::uint64_t commits = commitsOf(m.captured(5));
    return (major << 24) | (minor << 16) | (flags << 8) | commits;
}

std::uint64_t NativeUtils::constructQuorraTPVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\A(?:([0-9]+)\\.([0-9]+)(\\.([0-9]+))?)\\z"));
    QString s = text;
    if (s.startsWith(u'v'))
        s.remove(0, 1);
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0;
    const std::uint64_t major = field(m.captured(1)) & 0xFF;
    const std::uint64_t minor = field(m.captured(2)) & 0xFF;
    const std::uint64_t patch = field(m.captured(4)) & 0xFFFF;
    return (major << 24) | (minor << 16) | patch;
}

QString NativeUtils::parseGantrelVersion(std::uint64_t packed)
{
    const auto major = static_cast<std::uint32_t>((packed >> 32) & 0xFF);
    const auto minor = static_cast<std::uint32_t>((packed >> 24) & 0xFF);
    const auto patch = static_cast<std::uint32_t>((packed >> 16) & 0xFF);
    const auto flags = static_cast<std::uint32_t>((packed >> 8) & 0xFF);
    const auto commits = static_cast<std::uint32_t>(packed & 0xFF);
    QString s = QString::number(major) + u'.' + QString::number(minor);
    if (patch != 0)
        s += u'.' + QString::number(patch);
    return s + suffixes(flags, commits);
}

QString NativeUtils::parseQuorraVersion(std::uint64_t packed)
{
    const auto major = static_cast<std::uint32_t>((packed >> 24) & 0xFF);
    const auto minor = static_cast<std::uint32_t>((packed >> 16) & 0xFF);
    const auto flags = static_cast<std::uint32_t>((packed >> 8) & 0xFF);
    const auto commits = static_cast<std::uint32_t>(packed & 0xFF);
    return QString::number(major) + u'.' + QString::number(minor) + suffixes(flags, commits);
}

QString NativeUtils::parseQuorraTPVersion(std::uint64_t packed)
{
    const auto major = static_cast<std::uint32_t>((packed >> 24) & 0xFF);
    const auto minor = static_cast<std::uint32_t>((packed >> 16) & 0xFF);
    const auto patch = static_cast<std::uint32_t>(packed & 0xFFFF);
    return QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(patch);
}

} // namespace gantrel::utility
