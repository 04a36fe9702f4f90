// The battery firmware archive at its unpacking caps, and the manifest's module types.
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"

#include "support/arvion/BatteryFirmwareArchives.h"
#include "support/utility/ZipCapCases.h"
#include "utility/ZipperError.h"

#include <gtest/gtest.h>

using gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchive;
using gantrel::test::arvion::kBatteryArchivePassword;
using gantrel::test::arvion::kHex250;
using gantrel::test::arvion::kHex250X;
using gantrel::test::arvion::manifestOf;
using MODULE = gantrel::arvion::ArvionModule::MODULE;

namespace {

// 64 entries, 16 MiB an entry and 64 MiB in all are read; one entry or one byte more is refused,
// whatever the headers declare.
TEST(BatteryFirmwareArchiveTest, ArchiveExactlyAtItsCapsIsReadAndOneOverRefused)
{
    const QByteArray manifest = manifestOf("1.0", {{"a.hex", 5}});
    const std::vector<gantrel::test::ZipBombEntry> needed{{"manifest", manifest}, {"a.hex", kHex250}};
    // The caps a battery archive is promised, stated here rather than read from the reader.
    constexpr gantrel::utility::ZipperLimits caps{16ull << 20, 64ull << 20, 64};
    for (const auto& c : gantrel::test::zipCapCases(caps, needed)) {
        SCOPED_TRACE(c.name);
        std::optional<BatteryFirmwareArchive::Firmwares> firmwares;
        try {
            firmwares = BatteryFirmwareArchive::read(gantrel::test::zipBomb(c.entries), kBatteryArchivePassword);
        } catch (const gantrel::utility::ZipperError&) {
        }
        ASSERT_EQ(firmwares.has_value(), c.accepted);
        if (firmwares) {
            ASSERT_EQ(firmwares->size(), 1u);
            EXPECT_EQ(firmwares->at(MODULE::VESSA_250), kHex250);
        }
    }
}

// A file listed for another module type (or under another type code) is no battery's firmware,
// even when the module code it names is a battery's.
TEST(BatteryFirmwareArchiveTest, FilesOfOtherModuleTypesAreNeverBatteryFirmware)
{
    const auto manifestWith = [](const QByteArray& applicable) {
        return QByteArray(R"({"version":"1.0","files":[)") + applicable + "]}";
    };
    struct Case
    {
        const char* name;
        QByteArray manifest;
        BatteryFirmwareArchive::Firmwares expected;
    };
    const std::vector<Case> cases{
        {"type code 4 naming module 5",
         manifestWith(R"({"file_name":"a.hex","applicable_modules":[{"code":4,"modules":[{"code":5}]}]})"),
         {}},
        {"type code 2 naming modules 5 and 6",
         manifestWith(R"({"file_name":"a.hex","applicable_modules":[{"code":2,"modules":[{"code":5},{"code":6}]}]})"),
         {}},
        {"a battery module code that is no known battery",
         manifestWith(R"({"file_name":"a.hex","applicable_modules":[{"code":3,"modules":[{"code":4},{"code":7}]}]})"),
         {}},
        {"each file its own type",
         manifestWith(R"({"file_name":"a.hex","applicable_modules":[{"code":4,"modules":[{"code":6}]},)"
                      R"({"code":3,"modules":[{"code":5}]}]},)"
                      R"({"file_name":"x.hex","applicable_modules":[{"code":3,"modules":[{"code":6}]},)"
                      R"({"code":2,"modules":[{"code":5}]}]})"),
         {{MODULE::VESSA_250, kHex250}, {MODULE::VESSA_250X, kHex250X}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<QString, QByteArray> entries{{"manifest", c.manifest}, {"a.hex", kHex250}, {"x.hex", kHex250X}};
        EXPECT_EQ(BatteryFirmwareArchive::firmwaresOf(entries), c.expected);
    }
}

} // namespace
