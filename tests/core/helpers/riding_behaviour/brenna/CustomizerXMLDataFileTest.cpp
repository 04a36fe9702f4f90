/*
 * Checks that riding profiles survive the trip to an XML exchange file and back, and that an
 * import yields complete profiles or an empty list. The ExchangeFile fixture supplies a temporary
 * directory, and the two fixtures derived from it add tables of file contents. Small builders
 * produce profiles or XML text, which is written to disk and read through importProfileList
 * together with a role. The role matters because it decides whether reactivity is required and
 * read. Two tests also run external programs and are skipped when these are not installed.
 */
#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"
#include "core/helpers/riding_behaviour/brenna/ProfileError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::riding_behaviour::CustomizationProfile;
using gantrel::core::helpers::riding_behaviour::CustomizerXMLDataFile;
using gantrel::core::helpers::riding_behaviour::ProfileError;
using gantrel::core::helpers::riding_behaviour::SupportSetting;
using MODE = SupportSetting::MODE;

namespace {

// The first four values of a setting are maximum power, support factor, ramp-up and reactivity.
// They are the same numbers that modes() writes as XML, so the two must be changed together.
// Passing std::nullopt gives a profile without a name.
CustomizationProfile tour(std::optional<QString> name = QStringLiteral("Tour"))
{
    CustomizationProfile::Settings s{{MODE::AUVEL, SupportSetting(100, 150, 20, 50, false)},
                                     {MODE::MERREN, SupportSetting(250, 200, 50, 50, false)},
                                     {MODE::BRAXO, SupportSetting(300, 250, 80, 50, false)}};
    return CustomizationProfile(std::move(name), std::move(s));
}

// Levels 1, 2 and 3 stand for AUVEL, MERREN and BRAXO. Only level 3 can be replaced, so a test
// case varies exactly one mode. An empty string leaves level 3 out and makes the profile
// incomplete.
QByteArray modes(const char* level3 = "<Mode level=\"3\" maxPower=\"300\" rampUp=\"80\" supportFactor=\"250\"/>")
{
    return QByteArray("<Mode level=\"1\" maxPower=\"100\" rampUp=\"20\" supportFactor=\"150\"/>"
                      "<Mode level=\"2\" maxPower=\"250\" rampUp=\"50\" supportFactor=\"200\"/>")
           + level3;
}

class ExchangeFile : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths in a
    // directory that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& content) const
    {
        // The local QFile is closed and flushed by its destructor on return, so the content is on
        // disk before the caller hands the path to the importer.
        QFile f(path(name));
        // This has to be EXPECT_TRUE because the ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    // A file that cannot be opened gives an empty array, just like an empty file. Comparisons with
    // non-empty content therefore also prove that the file exists.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

} // namespace

// The comparison is byte for byte, so attribute order, the indentation by four spaces, the
// self-closing Mode elements and the final line feed are all part of the format. A profile without
// a name gets no name attribute at all, not an empty one.
TEST_F(ExchangeFile, ExportWritesTheDocumentExactly)
{
    std::vector<CustomizationProfile> list;
    list.push_back(tour());
    list.push_back(tour(std::nullopt));
    CustomizerXMLDataFile::exportProfileList(list, path(QStringLiteral("out.xml")));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Velko>\n"
                                "    <PowerProfiles>\n"
                                "        <Profile name=\"Tour\">\n"
                                "            <Mode level=\"1\" maxPower=\"100\" rampUp=\"20\" supportFactor=\"150\"/>\n"
                                "            <Mode level=\"2\" maxPower=\"250\" rampUp=\"50\" supportFactor=\"200\"/>\n"
                                "            <Mode level=\"3\" maxPower=\"300\" rampUp=\"80\" supportFactor=\"250\"/>\n"
                                "        </Profile>\n"
                                "        <Profile>\n"
                                "            <Mode level=\"1\" maxPower=\"100\" rampUp=\"20\" supportFactor=\"150\"/>\n"
                                "            <Mode level=\"2\" maxPower=\"250\" rampUp=\"50\" supportFactor=\"200\"/>\n"
                                "            <Mode level=\"3\" maxPower=\"300\" rampUp=\"80\" supportFactor=\"250\"/>\n"
                                "        </Profile>\n"
                                "    </PowerProfiles>\n"
                                "</Velko>\n";
    EXPECT_EQ(read(path(QStringLiteral("out.xml"))), expected);

    // Reading the export back closes the loop: both profiles return in their order, and the one
    // without a name comes back with an empty name.
    const auto back = CustomizerXMLDataFile::importProfileList(path(QStringLiteral("out.xml")), AuthRoles::BASIC);
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[0].getName(), QStringLiteral("Tour"));
    EXPECT_EQ(back[1].getName(), QStringLiteral(""));
    EXPECT_TRUE(back[0].hasEqualvalues(list[0]));
    EXPECT_FALSE(back[0].isWithReactivity());
    // The file holds no reactivity, so the importer fills in 50. That equals the value in tour(),
    // which is why hasEqualvalues can succeed above.
    EXPECT_EQ(back[0].getSupportSettings()->at(MODE::BRAXO).getReactivity(), 50);
    // For the reactivity roles a file without "reactivity" is not usable.
    EXPECT_TRUE(CustomizerXMLDataFile::importProfileList(path(QStringLiteral("out.xml")), AuthRoles::OEM).empty());

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // GTEST_SKIP leaves the test here, after the checks above have already run. Only the
    // additional well-formedness check by xmllint is lost.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint not installed";
    EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), path(QStringLiteral("out.xml"))}), 0);
}

// Covers the choice of the file name and the promise that a failing export leaves an existing file
// as it was.
TEST_F(ExchangeFile, ExportChoosesTheTargetAndKeepsTheOldFileOnFailure)
{
    // The ending is compared with regard to case: "profiles" and "a.XML" both get ".xml" appended,
    // while "b.xml" stays as it is.
    EXPECT_EQ(CustomizerXMLDataFile::targetPath(path(QStringLiteral("profiles"))), path(QStringLiteral("profiles.xml")));
    EXPECT_EQ(CustomizerXMLDataFile::targetPath(path(QStringLiteral("a.XML"))), path(QStringLiteral("a.XML.xml")));
    EXPECT_EQ(CustomizerXMLDataFile::targetPath(path(QStringLiteral("b.xml"))), path(QStringLiteral("b.xml")));

    // The path is given without an ending, and the file appears as empty.xml, so exportProfileList
    // applies the same rule as targetPath. An empty list is valid and yields an empty
    // PowerProfiles element.
    CustomizerXMLDataFile::exportProfileList({}, path(QStringLiteral("empty")));
    EXPECT_TRUE(read(path(QStringLiteral("empty.xml"))).contains("<PowerProfiles/>"));
    EXPECT_TRUE(CustomizerXMLDataFile::importProfileList(path(QStringLiteral("empty.xml")), AuthRoles::BASIC).empty());

    const QString old = write(QStringLiteral("keep.xml"), "old content");
    auto partial = tour();
    // Without MERREN the profile has no level 2 to write, which makes the export throw. The target
    // already exists at that point, so the next check shows whether it was touched.
    partial.getSupportSettings()->erase(MODE::MERREN);
    std::vector<CustomizationProfile> list;
    list.push_back(std::move(partial));
    EXPECT_THROW(CustomizerXMLDataFile::exportProfileList(list, old), ProfileError);
    EXPECT_EQ(read(old), "old content");
    // The directory does not exist, so the file cannot be created. This failure must be reported
    // by an exception even for an empty list.
    EXPECT_ANY_THROW(CustomizerXMLDataFile::exportProfileList({}, path(QStringLiteral("no/such/dir/x.xml"))));
    // The two files are empty.xml and keep.xml. Both failed exports happen before this count, so a
    // leftover from either would raise it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

// One row of the import table. Each row becomes a test of its own, and an empty braxoMaxPower
// means that no profile may be returned.
struct ImportCase
{
    // Used as the test name suffix, so it must be unique in the table and consist of letters,
    // digits or underscores.
    const char* label;
    QByteArray body; // inside <PowerProfiles>
    AuthRoles role;
    std::vector<int> braxoMaxPower; // one entry per returned profile
};

class ExchangeImport : public ExchangeFile, public testing::WithParamInterface<ImportCase>
{
};

// The maximum power of level 3 serves as a fingerprint: the rows vary that level or the structure
// around it, so one number per profile shows which profiles were kept and which value was used.
TEST_P(ExchangeImport, ReadsUsableProfilesOnly)
{
    const ImportCase& c = GetParam();
    // The root element is called Other on purpose. The rows still expect profiles, so the importer
    // must not insist on a certain root name.
    const QString file = write(QStringLiteral("in.xml"), "<Other><PowerProfiles>" + c.body + "</PowerProfiles></Other>");
    const auto list = CustomizerXMLDataFile::importProfileList(file, c.role);
    // Comparing whole vectors checks the number of profiles, their order and their values in one
    // step.
    std::vector<int> got;
    for (const auto& p : list)
        got.push_back(p.getSupportSettings()->at(MODE::BRAXO).getMaxPower());
    EXPECT_EQ(got, c.braxoMaxPower);
}

// A level must match exactly: "4" and " 3" both leave level 3 missing, and the profile is dropped
// without affecting its neighbours. Values out of range are limited instead, so 500 becomes 300
// for BASIC. When a level appears twice the later one counts, giving 90 and not 300. Mode elements
// may sit deeper inside a profile, but a Profile nested in another element under PowerProfiles is
// not read.
INSTANTIATE_TEST_SUITE_P(
    Files, ExchangeImport,
    testing::Values(
        ImportCase{"plain", "<Profile>" + modes() + "</Profile>", AuthRoles::BASIC, {300}},
        ImportCase{"missingLevel3Skipped",
                   "<Profile>" + modes("") + "</Profile><Profile>" + modes() + "</Profile>",
                   AuthRoles::BASIC,
                   {300}},
        ImportCase{"level4",
                   "<Profile>" + modes("<Mode level=\"4\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/>") + "</Profile>",
                   AuthRoles::BASIC,
                   {}},
        ImportCase{"levelWithSpace",
                   "<Profile>" + modes("<Mode level=\" 3\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/>")
                       + "</Profile>",
                   AuthRoles::BASIC,
                   {}},
        ImportCase{"powerNotANumber",
                   "<Profile>" + modes("<Mode level=\"3\" maxPower=\"x\" rampUp=\"1\" supportFactor=\"1\"/>") + "</Profile>",
                   AuthRoles::BASIC,
                   {}},
        ImportCase{"boundsApply",
                   "<Profile>" + modes("<Mode level=\"3\" maxPower=\"500\" rampUp=\"120\" supportFactor=\"50\"/>")
                       + "</Profile>",
                   AuthRoles::BASIC,
                   {300}},
        ImportCase{"laterLevelWins",
                   "<Profile>" + modes()
                       + "<Mode level=\"3\" maxPower=\"90\" rampUp=\"1\" supportFactor=\"100\"/></Profile>",
                   AuthRoles::BASIC,
                   {90}},
        ImportCase{"nestedModeRead", "<Profile><g>" + modes() + "</g></Profile>", AuthRoles::BASIC, {300}},
        ImportCase{"nestedProfileNotRead", "<g><Profile>" + modes() + "</Profile></g>", AuthRoles::BASIC, {}},
        ImportCase{"reactivityRoleWithReactivity",
                   "<Profile><Mode level=\"1\" maxPower=\"100\" rampUp=\"20\" reactivity=\"5\" supportFactor=\"150\"/>"
                   "<Mode level=\"2\" maxPower=\"250\" rampUp=\"50\" reactivity=\"6\" supportFactor=\"200\"/>"
                   "<Mode level=\"3\" maxPower=\"280\" rampUp=\"80\" reactivity=\"7\" supportFactor=\"250\"/></Profile>",
                   AuthRoles::VELKO_SUPERUSER,
                   {280}}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.label); });

// Reads one file under two roles to show that the role, and not the file alone, decides what
// happens to reactivity.
TEST_F(ExchangeFile, ReactivityIsReadForTheReactivityRolesOnly)
{
    const QByteArray withReactivity =
        "<Velko><PowerProfiles><Profile>"
        "<Mode level=\"1\" maxPower=\"100\" rampUp=\"20\" reactivity=\"5\" supportFactor=\"150\"/>"
        "<Mode level=\"2\" maxPower=\"250\" rampUp=\"50\" reactivity=\"6\" supportFactor=\"200\"/>"
        "<Mode level=\"3\" maxPower=\"300\" reactivity=\"7\" supportFactor=\"250\"/>"
        "</Profile></PowerProfiles></Velko>";
    // Level 3 lacks rampUp on purpose, while levels 1 and 2 carry both attributes. The file thus
    // covers the normal reading and the fallback at once.
    const QString file = write(QStringLiteral("r.xml"), withReactivity);
    const auto oem = CustomizerXMLDataFile::importProfileList(file, AuthRoles::OEM);
    ASSERT_EQ(oem.size(), 1U);
    EXPECT_TRUE(oem[0].isWithReactivity());
    EXPECT_EQ(oem[0].getSupportSettings()->at(MODE::AUVEL).getReactivity(), 5);
    // Without "rampUp" the reactivity value is the ramp-up, and the reactivity is 50.
    EXPECT_EQ(oem[0].getSupportSettings()->at(MODE::BRAXO).getRampUp(), 7);
    EXPECT_EQ(oem[0].getSupportSettings()->at(MODE::BRAXO).getReactivity(), 50);
    // DEALER accepts the same file but ignores the reactivity of 5 at level 1 and reports 50
    // instead.
    const auto basic = CustomizerXMLDataFile::importProfileList(file, AuthRoles::DEALER);
    ASSERT_EQ(basic.size(), 1U);
    EXPECT_FALSE(basic[0].isWithReactivity());
    EXPECT_EQ(basic[0].getSupportSettings()->at(MODE::AUVEL).getReactivity(), 50);
}

// The export test only proves that reader and writer agree with each other. A file from a separate
// Python script shows that the reader also copes with XML it did not produce itself.
TEST_F(ExchangeFile, ReadsAFileWrittenByAnIndependentWriter)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    const QString script = QStringLiteral(GANTREL_TEST_SOURCE_DIR)
                           + QStringLiteral("/core/helpers/riding_behaviour/peers/write_profiles.py");
    // QProcess::execute returns the exit code, or a negative value if the program crashes or
    // cannot be started, so 0 means that the script ran to its end.
    ASSERT_EQ(QProcess::execute(python, {script, path(QStringLiteral("py.xml"))}), 0);
    const auto list = CustomizerXMLDataFile::importProfileList(path(QStringLiteral("py.xml")), AuthRoles::BASIC);
    ASSERT_EQ(list.size(), 2U);
    // The name ends in a character outside ASCII, so a wrong decoding of the file would show up
    // here.
    EXPECT_EQ(list[0].getName(), QStringLiteral("Tour \u00e4"));
    EXPECT_TRUE(list[0].hasEqualvalues(tour()));
    const auto& old = list[1].getSupportSettings()->at(MODE::MERREN);
    EXPECT_EQ(old.getMaxPower(), 300);
    EXPECT_EQ(old.getSupportFactor(), 90);
    EXPECT_EQ(old.getRampUp(), 30);
}

// A document from which the importer must return no profile at all, whatever valid parts it
// contains.
struct HostileCase
{
    const char* label;
    QByteArray content;
};

class ExchangeHostile : public ExchangeFile, public testing::WithParamInterface<HostileCase>
{
};

// An exception would fail the test just as a returned profile would: refusal has to show as an
// empty list.
TEST_P(ExchangeHostile, GivesNoProfiles)
{
    const QString file = write(QStringLiteral("h.xml"), GetParam().content);
    EXPECT_TRUE(CustomizerXMLDataFile::importProfileList(file, AuthRoles::BASIC).empty());
}

namespace {
// Builds a complete document around the given DOCTYPE and name. With both kept plain it would
// import one profile, so an empty result comes from the part that a case puts in. Neither argument
// is escaped, which lets cases insert markup.
QByteArray valid(const QByteArray& doctype, const QByteArray& name)
{
    return "<?xml version=\"1.0\"?>" + doctype + "<Velko><PowerProfiles><Profile name=\"" + name + "\">" + modes()
           + "</Profile></PowerProfiles></Velko>";
}
QByteArray deep(int levels)
{
    // mid(21) cuts off the XML declaration, which is 21 characters long, because it may stand only
    // at the very start of a document. A change to the declaration in valid() needs a new offset
    // here.
    return QByteArray("<a>").repeated(levels) + valid("", "x").mid(21) + QByteArray("</a>").repeated(levels);
}
// A valid file whose profile element carries `count` attributes of `size` characters each.
QByteArray attributes(int count, int size)
{
    QByteArray extra;
    for (int i = 0; i < count; ++i)
        extra += " x" + QByteArray::number(i) + "=\"" + QByteArray(size, 'v') + "\"";
    // The name argument closes its own quote, adds the extra attributes and opens y, whose closing
    // quote comes from valid(). For count 1 and size 1 the element reads name="x" x0="v" y="".
    return valid("", "x\"" + extra + " y=\"");
}
} // namespace

// Even a bare DOCTYPE leads to an empty list, so the entity cases do not depend on what their
// entities contain. In entityExpansion, d stands for ten times c, c for ten times b and b for ten
// times a, which makes 1000 copies of a. The attribute cases use 10000 short values and four
// values of 307200 characters. The truncated text ends after 80 characters, inside the first Mode
// tag.
INSTANTIATE_TEST_SUITE_P(
    Files, ExchangeHostile,
    testing::Values(
        HostileCase{"externalEntity", valid("<!DOCTYPE Velko [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>", "&x;")},
        HostileCase{"externalParameterEntity",
                    valid("<!DOCTYPE Velko [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]>", "x")},
        HostileCase{"entityExpansion",
                    valid("<!DOCTYPE Velko [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>",
                          "&d;")},
        HostileCase{"undeclaredEntity", valid("", "&nope;")},
        HostileCase{"internalEntity", valid("<!DOCTYPE Velko [<!ENTITY n \"Tour\">]>", "&n;")},
        HostileCase{"doctype", valid("<!DOCTYPE Velko>", "x")}, HostileCase{"manyAttributes", attributes(10000, 1)},
        HostileCase{"largeAttributes", attributes(4, 300 * 1024)}, HostileCase{"deepNesting", deep(100000)},
        HostileCase{"truncated", valid("", "x").left(80)}, HostileCase{"malformed", "<Velko><PowerProfiles></Velko>"},
        HostileCase{"noPowerProfiles", "<Velko><Profile/></Velko>"}, HostileCase{"empty", ""}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

// The counterpart to the attribute cases above: 20 attributes of 1000 characters must still
// import, so the limits may not be drawn too tightly.
TEST_F(ExchangeFile, AttributesWithinTheBoundsAndAMissingFile)
{
    const QString file = write(QStringLiteral("i.xml"), attributes(20, 1000));
    const auto list = CustomizerXMLDataFile::importProfileList(file, AuthRoles::BASIC);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].getName(), QStringLiteral("x"));
    // A missing file is treated like an unreadable document: the result is an empty list and no
    // exception.
    EXPECT_TRUE(CustomizerXMLDataFile::importProfileList(path(QStringLiteral("missing.xml")), AuthRoles::BASIC).empty());
}
