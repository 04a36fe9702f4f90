// Editing on the customizer page: sliders and their labels, the SAVE state, preset buttons, a
// chart handle dragged with the mouse, the stored profiles and the help tab.
#include "basic/controllers/brenna/RidingBehaviourPageFixture.h"

#include "core/helpers/Preferences.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"

#include <QDate>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTabWidget>

namespace gantrel::test {
namespace {

const CustomizationProfile& ECO = CustomizationProfile::ECO();
const CustomizationProfile& MODERATE = CustomizationProfile::MODERATE();
const CustomizationProfile& PERFORMANCE = CustomizationProfile::PERFORMANCE();

class RidingBehaviourEditingTest : public RidingBehaviourPageFixture
{
protected:
    void SetUp() override
    {
        RidingBehaviourPageFixture::SetUp();
        plug();
    }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    void typeName(const QString& name)
    {
        auto* field = find<QLineEdit>("profileTextField");
        field->setText(name);
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    QStringList comboNames() const
    {
        QStringList names;
        for (int i = 0; i < m_page->profileLibrary().comboCount(); ++i)
            names << m_page->profileLibrary().comboProfile(i)->getName().value_or(QString());
        return names;
    }
    const SupportSetting& mode(MODE m) const { return m_page->loadedProfile().getSupportSettings()->at(m); }
    int selectedIndex() const { return combo()->currentIndex(); }
};

TEST_F(RidingBehaviourEditingTest, SlidersRoundHalfUpIntoTheProfile)
{
    open();
    auto* maxPower = slider(MODE::AUVEL, Q::MAX_POWER);
    maxPower->setDoubleValue(149.5);
    EXPECT_EQ(label("auvelModeMaxPowerLabel"), QStringLiteral("150 WATT"));
    EXPECT_EQ(mode(MODE::AUVEL).getMaxPower(), 150);
    maxPower->setDoubleValue(149.49);
    EXPECT_EQ(label("auvelModeMaxPowerLabel"), QStringLiteral("149 WATT"));
    EXPECT_EQ(mode(MODE::AUVEL).getMaxPower(), 149);
    slider(MODE::BRAXO, Q::RAMP_UP)->setDoubleValue(36.5);
    EXPECT_EQ(label("braxoModeRampUpLabel"), QStringLiteral("37 %"));
    EXPECT_EQ(mode(MODE::BRAXO).getRampUp(), 37);

    struct Case
    {
        Q quantity;
        double value;
        int stored;
        int derived;
    };
    for (const Case& c :
         {Case{Q::SUPPORT_FACTOR, 420, 420, 431}, Case{Q::SUPPORT_FACTOR, 90, 90, 37},
          Case{Q::MAX_POWER, 300, 300, 400}, Case{Q::MAX_POWER, 60, 60, 80}, Case{Q::MAX_POWER, 500, 300, 400}}) {
        slider(MODE::MERREN, c.quantity)->setDoubleValue(c.value);
        const SupportSetting& s = mode(MODE::MERREN);
        if (c.quantity == Q::SUPPORT_FACTOR) {
            EXPECT_EQ(s.getSupportFactor(), c.stored);
            EXPECT_EQ(s.getSupportFactorTorque(), c.derived);
        } else {
            EXPECT_EQ(s.getMaxPower(), c.stored);
            EXPECT_EQ(s.getElectricalMaxPower(), c.derived);
        }
    }
    // The ramp-up curve follows the max power, a half counting as the next watt.
    slider(MODE::AUVEL, Q::MAX_POWER)->setDoubleValue(249.5);
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(50);
    const auto* curve = m_page->charts().rampUpSeries(MODE::AUVEL);
    EXPECT_EQ(curve->at(curve->count() - 1), QPointF(1.06, 250));
    EXPECT_EQ(m_page->charts().rampUpComplementSeries(MODE::AUVEL)->at(1), QPointF(3.49, 250));
}

TEST_F(RidingBehaviourEditingTest, SaveFollowsTheValuesOfTheSelectedProfile)
{
    // 35/250 and 36/219 in one mode have equal hashes; the values still differ.
    CustomizationProfile::Settings settings;
    settings.emplace(MODE::AUVEL, SupportSetting(100, 250, 35, 50, false));
    settings.emplace(MODE::MERREN, SupportSetting(200, 200, 20, 50, false));
    settings.emplace(MODE::BRAXO, SupportSetting(300, 300, 30, 50, false));
    storedProfile(QStringLiteral("Tour"), CustomizationProfile(QStringLiteral("x"), std::move(settings)));
    open();
    // Nothing selected: a slider move leaves SAVE off.
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(40);
    EXPECT_FALSE(saveEnabled());
    combo()->setCurrentIndex(0);
    EXPECT_FALSE(saveEnabled());
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(36);
    EXPECT_TRUE(saveEnabled());
    slider(MODE::AUVEL, Q::SUPPORT_FACTOR)->setDoubleValue(219);
    ASSERT_EQ(m_page->loadedProfile().hashCode(), m_page->profileLibrary().comboProfile(0)->hashCode());
    EXPECT_TRUE(saveEnabled());
    slider(MODE::AUVEL, Q::SUPPORT_FACTOR)->setDoubleValue(250);
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(35);
    EXPECT_FALSE(saveEnabled());
    // While a name is edited SAVE stays on, with or without a selection.
    click("newButton");
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(35);
    slider(MODE::AUVEL, Q::RAMP_UP)->setDoubleValue(36);
    EXPECT_TRUE(saveEnabled());
    EXPECT_TRUE(shown("saveButtonParent"));
}

TEST_F(RidingBehaviourEditingTest, PresetButtonsSetOneQuantityAndFollowTheValues)
{
    open();
    for (const Q q : basic::controllers::PresetMatching::kQuantities)
        EXPECT_TRUE(m_page->presetButton(q, 1)->isChecked());
    QTest::mouseClick(m_page->presetButton(Q::MAX_POWER, 0), Qt::LeftButton);
    EXPECT_EQ(mode(MODE::AUVEL).getMaxPower(), 70);
    EXPECT_EQ(mode(MODE::MERREN).getMaxPower(), 140);
    EXPECT_EQ(mode(MODE::BRAXO).getMaxPower(), 200);
    EXPECT_EQ(slider(MODE::BRAXO, Q::MAX_POWER)->doubleValue(), 200);
    EXPECT_TRUE(m_page->presetButton(Q::MAX_POWER, 0)->isChecked());
    EXPECT_EQ(mode(MODE::MERREN).getRampUp(), 35); // other quantities stay
    EXPECT_TRUE(m_page->presetButton(Q::RAMP_UP, 1)->isChecked());

    // One step away clears the group; back selects the preset again.
    slider(MODE::MERREN, Q::RAMP_UP)->setDoubleValue(36);
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(m_page->presetButton(Q::RAMP_UP, p)->isChecked());
    slider(MODE::MERREN, Q::RAMP_UP)->setDoubleValue(35);
    EXPECT_TRUE(m_page->presetButton(Q::RAMP_UP, 1)->isChecked());

    // Performance max powers select that button whatever the others show.
    slider(MODE::AUVEL, Q::MAX_POWER)->setDoubleValue(120);
    slider(MODE::MERREN, Q::MAX_POWER)->setDoubleValue(260);
    slider(MODE::BRAXO, Q::MAX_POWER)->setDoubleValue(300);
    EXPECT_TRUE(m_page->presetButton(Q::MAX_POWER, 2)->isChecked());
    EXPECT_FALSE(m_page->presetButton(Q::MAX_POWER, 0)->isChecked());
}

TEST_F(RidingBehaviourEditingTest, DraggingTheRampUpHandleOffscreen)
{
    open();
    auto* tabs = find<QTabWidget>("tabPane");
    tabs->setCurrentWidget(find("advancedTab"));
    EXPECT_EQ(m_page->charts().rampUpChartView()->parentWidget(), find("rampUpChartWrapper"));
    EXPECT_EQ(find("rampUpChartWrapper")->parentWidget(), find("advancedRampUpChartContainer"));
    QCoreApplication::processEvents();
    QChartView* view = m_page->charts().rampUpChartView();
    QChart* chart = view->chart();
    auto* series = m_page->charts().rampUpSeries(MODE::AUVEL);
    auto at = [&](QPointF value) { return view->mapFromScene(chart->mapToScene(chart->mapToPosition(value, series))); };
    const QPoint handle = at(series->at(series->count() - 1));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(view->viewport(), at(QPointF(1.0, 250)));
    // While dragging the sliders stay; the preview ends at the pointer.
    EXPECT_EQ(mode(MODE::AUVEL).getMaxPower(), 100);
    EXPECT_NEAR(series->at(series->count() - 1).x(), 1.0, 0.02);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(QPointF(1.0, 250)));
    EXPECT_NEAR(mode(MODE::AUVEL).getMaxPower(), 251, 3);
    EXPECT_NEAR(mode(MODE::AUVEL).getRampUp(), 51, 3);
    EXPECT_NE(mode(MODE::AUVEL).getRampUp(), 15);
    // Leaving the tab takes the charts back and hides the handles.
    tabs->setCurrentWidget(find("helpTab"));
    EXPECT_EQ(find("rampUpChartWrapper")->parentWidget(), find("rampUpChartContainer"));
    EXPECT_EQ(find("powerChartWrapper")->parentWidget(), find("powerChartContainer"));
}

TEST_F(RidingBehaviourEditingTest, DraggingTheSupportCornerIsBoundedByTheSliders)
{
    open();
    m_page->charts().dragSupportCorner(MODE::MERREN, QPointF(500, 100.4));
    EXPECT_EQ(mode(MODE::MERREN).getSupportFactor(), 420);
    EXPECT_EQ(mode(MODE::MERREN).getMaxPower(), 100);
    EXPECT_EQ(m_page->charts().powerSeries(MODE::MERREN)->at(1), QPointF(420, 100));
}

TEST_F(RidingBehaviourEditingTest, ProfileBarStates)
{
    open();
    EXPECT_EQ(m_page->profileLibrary().comboCount(), 0);
    EXPECT_FALSE(shown("editButtonParent"));
    EXPECT_FALSE(shown("deleteButtonParent"));
    EXPECT_FALSE(shown("saveButtonParent"));
    EXPECT_TRUE(shown("newButtonParent"));

    // Invalid names store nothing and keep the edit mode.
    for (const QString& bad : {QString(), QString(21, QLatin1Char('a')), QStringLiteral("é")}) {
        click("newButton");
        typeName(bad);
        click("saveButton");
        EXPECT_TRUE(shown("profileTextFieldParent")) << bad.toStdString();
        EXPECT_TRUE(CustomizationProfile::loadSavedProfiles().empty());
        click("cancelButton");
    }
    click("newButton");
    typeName(QString(20, QLatin1Char('b')));
    slider(MODE::AUVEL, Q::MAX_POWER)->setDoubleValue(111);
    click("saveButton");
    ASSERT_EQ(m_page->profileLibrary().comboCount(), 1);
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(shown("editButtonParent"));
    EXPECT_EQ(slider(MODE::AUVEL, Q::MAX_POWER)->doubleValue(), 111);

    click("newButton");
    typeName(QStringLiteral("City"));
    click("saveButton");
    EXPECT_EQ(comboNames(), (QStringList{QStringLiteral("City"), QString(20, QLatin1Char('b'))}));
    const QString cityId = *m_page->profileLibrary().comboProfile(0)->getId();

    // EDIT then CANCEL: the old name is back, nothing stored.
    click("editButton");
    typeName(QStringLiteral("Town"));
    click("cancelButton");
    EXPECT_EQ(find<QLineEdit>("profileTextField")->text(), QStringLiteral("City"));
    // EDIT, new name and values, SAVE: same id and place.
    click("editButton");
    typeName(QStringLiteral("Town"));
    slider(MODE::BRAXO, Q::RAMP_UP)->setDoubleValue(99);
    click("saveButton");
    EXPECT_EQ(comboNames().first(), QStringLiteral("Town"));
    EXPECT_EQ(*m_page->profileLibrary().comboProfile(0)->getId(), cityId);

    // Reopened, the store gives both back.
    m_page.reset();
    delete m_view;
    m_view = nullptr;
    open();
    EXPECT_EQ(m_page->profileLibrary().comboCount(), 2);
    const auto stored = CustomizationProfile::loadSavedProfiles();
    const auto town = std::find_if(stored.begin(), stored.end(), [&](const auto& p) { return p.getId() == cityId; });
    ASSERT_NE(town, stored.end());
    EXPECT_EQ(town->getName(), QStringLiteral("Town"));
    EXPECT_EQ(town->getSupportSettings()->at(MODE::BRAXO).getRampUp(), 99);

    // DELETE: gone at once, the values stay.
    combo()->setCurrentIndex(0);
    const int braxo = mode(MODE::BRAXO).getRampUp();
    click("deleteButton");
    EXPECT_EQ(m_page->profileLibrary().comboCount(), 1);
    EXPECT_EQ(selectedIndex(), -1);
    EXPECT_EQ(mode(MODE::BRAXO).getRampUp(), braxo);
    EXPECT_EQ(CustomizationProfile::loadSavedProfiles().size(), 1U);
    EXPECT_FALSE(shown("deleteButtonParent"));
}

TEST_F(RidingBehaviourEditingTest, AStoreThatCannotBeWrittenShowsAnErrorAndChangesNothing)
{
    storedProfile(QStringLiteral("Tour"), ECO);
    open();
    QFile blocker(tempPath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    core::helpers::Preferences::setStoreFileForTesting(tempPath(QStringLiteral("blocker/preferences.ini")));
    click("newButton");
    typeName(QStringLiteral("Lost"));
    click("saveButton");
    EXPECT_TRUE(eventually([&] { return popUpShows(QStringLiteral("could not be stored")); }));
    EXPECT_EQ(comboNames(), QStringList{QStringLiteral("Tour")});
    click("cancelButton");
    combo()->setCurrentIndex(0);
    click("deleteButton");
    EXPECT_EQ(comboNames(), QStringList{QStringLiteral("Tour")});
}

TEST_F(RidingBehaviourEditingTest, ExportInTickOrderAndImportAgain)
{
    storedProfile(QStringLiteral("A"), ECO);
    storedProfile(QStringLiteral("B"), MODERATE);
    storedProfile(QStringLiteral("C/D"), PERFORMANCE);
    open();
    const QStringList order = comboNames();
    click("exportButton");
    ASSERT_TRUE(eventually([&] { return m_page->profileLibrary().importExportDialog()->isOpen(); }));
    auto boxes = m_page->profileLibrary().exchangeCheckBoxes();
    ASSERT_EQ(boxes.size(), 3);
    // Untick and tick the first: it moves to the end.
    boxes[0]->setChecked(false);
    boxes[0]->setChecked(true);
    QStringList expected = order.mid(1) + order.mid(0, 1);
    const QString file = tempPath(QStringLiteral("out"));
    m_page->exportChoice = file;
    click("exportButtonDialog");
    // Several profiles are offered under the family and the date.
    EXPECT_TRUE(m_page->suggested.startsWith(QStringLiteral("Brenna_"))) << m_page->suggested.toStdString();
    EXPECT_TRUE(m_page->suggested.endsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                           + QStringLiteral("_profiles.xml")))
        << m_page->suggested.toStdString();
    ASSERT_TRUE(eventually([&] { return !m_page->profileLibrary().importExportDialog()->isOpen(); }));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".xml")));
    const auto lint = SpawnedProcess::run(QStringLiteral("/usr/bin/xmllint"),
                                          {QStringLiteral("--noout"), file + QStringLiteral(".xml")},
                                          std::chrono::seconds(30));
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.toStdString();
    const auto back =
        core::helpers::riding_behaviour::CustomizerXMLDataFile::importProfileList(file + QStringLiteral(".xml"));
    QStringList names;
    for (const auto& p : back)
        names << *p.getName();
    EXPECT_EQ(names, expected);

    // One ticked profile suggests its name, path separators made harmless.
    click("exportButton");
    boxes = m_page->profileLibrary().exchangeCheckBoxes();
    for (auto* b : boxes)
        b->setChecked(b->text() == QStringLiteral("C/D"));
    m_page->exportChoice.reset();
    click("exportButtonDialog");
    EXPECT_EQ(m_page->suggested, QStringLiteral("C_D.xml"));
    EXPECT_TRUE(m_page->profileLibrary().importExportDialog()->isOpen()); // cancelled chooser: still open
    // Unticking all disables EXPORT.
    boxes[0]->setChecked(false);
    for (auto* b : boxes)
        b->setChecked(false);
    EXPECT_FALSE(find<QPushButton>("exportButtonDialog")->isEnabled());
    click("cancelButtonDialog");
    ASSERT_TRUE(eventually([&] { return !m_page->profileLibrary().importExportDialog()->isOpen(); }));

    // Importing the file again into a page that has them all stores nothing new.
    m_page->importChoice = file + QStringLiteral(".xml");
    click("importButton");
    ASSERT_TRUE(eventually([&] { return m_page->profileLibrary().importExportDialog()->isOpen(); }));
    EXPECT_EQ(m_page->profileLibrary().exchangeCheckBoxes().size(), 3);
    click("importButtonDialog");
    EXPECT_EQ(m_page->profileLibrary().comboCount(), 3);
}

TEST_F(RidingBehaviourEditingTest, ExportWithoutStoredProfilesSaysThereIsNothingToExport)
{
    open();
    click("exportButton");
    EXPECT_TRUE(eventually([&] { return popUpShows(QStringLiteral("no stored profile to export")); }));
    EXPECT_FALSE(m_page->profileLibrary().importExportDialog()->isOpen());
}

TEST_F(RidingBehaviourEditingTest, AFailedExportKeepsTheDialogAndTheOldFile)
{
    storedProfile(QStringLiteral("A"), ECO);
    open();
    // The target cannot be replaced (it is a folder with a file in it, whoever runs the test).
    const QString target = tempPath(QStringLiteral("old.xml"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("old.xml")));
    QFile kept(target + QStringLiteral("/kept"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("old");
    kept.close();
    click("exportButton");
    m_page->exportChoice = target;
    click("exportButtonDialog");
    EXPECT_TRUE(eventually([&] { return popUpShows(QStringLiteral("could not be exported")); }));
    EXPECT_TRUE(m_page->profileLibrary().importExportDialog()->isOpen());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST_F(RidingBehaviourEditingTest, ImportNumbersClashingNames)
{
    storedProfile(QStringLiteral("Tour"), ECO);
    storedProfile(QStringLiteral("Tour (1)"), MODERATE);
    storedProfile(QStringLiteral("Tour (2) old"), MODERATE);
    // The file: Tour with Eco values (dropped), Tour with Performance values, Tour (2) old
    // with other values, and a long name kept as it is.
    CustomizationProfile same(ECO);
    same.setName(QStringLiteral("Tour"));
    CustomizationProfile other(PERFORMANCE);
    other.setName(QStringLiteral("Tour"));
    CustomizationProfile old(PERFORMANCE);
    old.setName(QStringLiteral("Tour (2) old"));
    CustomizationProfile longName(PERFORMANCE);
    longName.setName(QString(30, QLatin1Char('L')));
    std::vector<CustomizationProfile> list;
    list.emplace_back(same);
    list.emplace_back(other);
    list.emplace_back(old);
    list.emplace_back(longName);
    const QString file = tempPath(QStringLiteral("in.xml"));
    core::helpers::riding_behaviour::CustomizerXMLDataFile::exportProfileList(list, file);
    open();
    m_page->importChoice = file;
    click("importButton");
    ASSERT_TRUE(eventually([&] { return m_page->profileLibrary().importExportDialog()->isOpen(); }));
    click("importButtonDialog");
    const QStringList names = comboNames();
    EXPECT_EQ(names.mid(0, 3),
              (QStringList{QString(30, QLatin1Char('L')), QStringLiteral("Tour (3)"), QStringLiteral("Tour (2)")}));
    EXPECT_EQ(m_page->profileLibrary().comboCount(), 6);
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(CustomizationProfile::loadSavedProfiles().size(), 6U);
}

TEST_F(RidingBehaviourEditingTest, TitleLabelsCarryTheirHints)
{
    open();
    const std::pair<const char*, const char*> rows[] = {
        {"maxPowerTooltip", "This parameter defines the maximum torque and power output."},
        {"supportRelationTooltip",
         "The Support Relation determines the relationship between rider power and motor support."},
        {"rampUpTooltip", "The Ramp-Up determines the reactivity of the motor and the strength of the acceleration."}};
    for (const auto& [name, firstLine] : rows) {
        const auto bubbles = find(name)->findChildren<core::helpers::ui::BubbleTooltip*>();
        ASSERT_EQ(bubbles.size(), 1) << name;
        EXPECT_TRUE(bubbles[0]->text().startsWith(QString::fromLatin1(firstLine))) << name;
        EXPECT_EQ(bubbles[0]->text().count(QLatin1Char('\n')), 2) << name;
    }
}

TEST_F(RidingBehaviourEditingTest, HelpTabAndLinkFollowTheLanguage)
{
    struct Case
    {
        const char* language;
        const char* heading;
        const char* word;
    };
    for (const Case& c : {Case{"de", "Was brauche ich", "de"}, Case{"en", "What are the requirements", "en"},
                          Case{"zh", "What are the requirements", "en"}}) {
        open(QString::fromLatin1(c.language));
        auto* flow = find("helpWebViewAnchor")->findChild<QLabel*>(QStringLiteral("textFlow"));
        ASSERT_NE(flow, nullptr) << c.language;
        EXPECT_TRUE(flow->text().contains(QString::fromLatin1(c.heading))) << c.language;
        emit flow->linkActivated(QStringLiteral("use-customizer"));
        ASSERT_EQ(m_page->opened.size(), 1);
        EXPECT_TRUE(m_page->opened[0].endsWith(QStringLiteral("/") + QLatin1String(c.word)
                                               + QStringLiteral("/support/help-center/gantrel-software/use-customizer/")))
            << m_page->opened[0].toStdString();
        EXPECT_TRUE(m_page->opened[0].startsWith(QStringLiteral("https://")));
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

} // namespace
} // namespace gantrel::test
