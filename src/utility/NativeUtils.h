#pragma once
// Platform detection, the tool's hidden working folder ~/.velko, and the packing of version
// texts into ordered 64-bit numbers (tool version, Quorra firmware version, TP version).

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::utility {

class NativeUtils
{
public:
    enum class OS { WINDOWS, LINUX, MACOSX, ANDROID, IOS };
    enum class ARCH { X86_32, X86_64, AARCH_64, ARM_HF, ARM };

    struct Platform
    {
        std::optional<OS> os;
        std::optional<ARCH> arch;
        bool operator==(const Platform&) const = default;
    };

    // The five facts of the running process that the platform is derived from.
    struct ProcessFacts
    {
        QString vmName;      // the runtime's name ("" for native code)
        QString osName;      // "Linux", "Windows 10", "Mac OS X", ...
        QString processor;   // "amd64", "aarch64", ...
        QString abi;         // "gnueabihf", ...
        QString libraryPath; // native library search path
    };
    static ProcessFacts currentFacts();

    // "linux-x86_64" style: OS part, "-", processor part; computed anew on each call.
    static QString getPlatform();
    static QString getPlatform(const ProcessFacts& facts);
    static Platform platform();
    static Platform platform(const ProcessFacts& facts);
    // Computed once, on first use.
    static const Platform& currentPlatform();

    // ~/.velko, created when missing; a fresh temporary ".velko*" folder when that fails;
    // nullopt only after an unexpected failure.
    static std::optional<QString> createCacheFolder();
    static std::optional<QString> createCacheFolder(const QString& homeFolder);
    // The working folder, made once on first use.
    static const std::optional<QString>& cacheFolder();

    // Packed versions; 0 when the text is not a version.
    static std::uint64_t constructGantrelVersion(const QString& text);
    static std::uint64_t constructQuorraVersion(const QString& text);
    static std::uint64_t constructQuorraTPVersion(const QString& text);

    static QString parseGantrelVersion(std::uint64_t packed);
    static QString parseQuorraVersion(std::uint64_t packed);
    static QString parseQuorraTPVersion(std::uint64_t packed);
};

} // namespace gantrel::utility
