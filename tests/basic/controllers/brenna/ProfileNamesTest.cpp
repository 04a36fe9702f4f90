// Numbering of clashing profile names and the file name an export suggests.
#include "basic/controllers/brenna/ProfileNames.h"

#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::ProfileNames;

TEST(ProfileNamesTest, FindIncrementalName)
{
    struct Case
    {
        QStringList names;
        QString name;
        QString result;
    };
    const QStringList tours{QStringLiteral("Tour"), QStringLiteral("Tour (1)"), QStringLiteral("Tour (2)")};
    const Case cases[] = {
        {tours, QStringLiteral("Tour"), QStringLiteral("Tour (3)")},
        {tours, QStringLiteral("Tour (1)"), QStringLiteral("Tour (3)")},
        {tours, QStringLiteral("City"), QStringLiteral("City")},
        {{QStringLiteral("Tour (9)")}, QStringLiteral("Tour (9)"), QStringLiteral("Tour (10)")},
        {{QStringLiteral("Tour(4)")}, QStringLiteral("Tour(4)"), QStringLiteral("Tour(5)")},
        {{QStringLiteral("Tour (2) old")}, QStringLiteral("Tour (2) old"), QStringLiteral("Tour (3)")},
        {{QStringLiteral("A (1) (7)")}, QStringLiteral("A (1) (7)"), QStringLiteral("A (1) (8)")},
        // A number beyond 32 bits is no number: the name gets " (1)".
        {{QStringLiteral("X (99999999999)")}, QStringLiteral("X (99999999999)"), QStringLiteral("X (99999999999) (1)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileNames::findIncrementalName(c.names, c.name), c.result) << c.name.toStdString();
}

TEST(ProfileNamesTest, SuggestedFileNameKeepsPathsAndControlsOut)
{
    EXPECT_EQ(ProfileNames::suggestedExportFileName(QStringLiteral("Tour")), QStringLiteral("Tour.xml"));
    EXPECT_EQ(ProfileNames::suggestedExportFileName(QStringLiteral("../etc/passwd")),
              QStringLiteral(".._etc_passwd.xml"));
    EXPECT_EQ(ProfileNames::suggestedExportFileName(QStringLiteral("a\\b\nc\td")), QStringLiteral("a_b_c_d.xml"));
    EXPECT_EQ(ProfileNames::suggestedExportFileName(QStringLiteral("Café")), QStringLiteral("Café.xml"));
}

} // namespace
} // namespace gantrel::test
