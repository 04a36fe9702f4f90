// The base of the calibration windows: the look-up of a single file beside the program, the
// validator colours, the pass/fail mark and the focus task.
#include "core/controllers/ProcessBaseController.h"

#include "core/helpers/validators/ValidatorBase.h"

#include "support/utility/Eventually.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace gantrel::core::controllers {

using ::gantrel::test::eventually;
namespace {

class Window : public ProcessBaseController
{
public:
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return QString(); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
    void close() override { stopFocusTask(); }
};

// Counts the calls posted to an object and run there: the focus task posts one per pass.
class PostedCalls : public QObject
{
public:
    explicit PostedCalls(QObject& target) { target.installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

// Valid while the text is a whole number.
class NumberValidator : public helpers::validators::ValidatorBase
{
public:
    void eval() override
    {
        QString text;
        readText(text);
        bool number = false;
        text.toInt(&number);
        setHasErrors(!number);
    }
};

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(CalibrationWindowBaseTest, FindsTheSingleFileBesideTheProgram)
{
    struct Row
    {
        const char* name;
        QStringList files;  // made below <program folder>/cfg; a name ending in "/" is a folder
        bool makeFolder;    // whether <program folder>/cfg exists
        const char* config; // expected, relative to the program folder
        const char* firmware;
    };
    const Row rows[] = {
        {"no file", {}, true, "cfg/", "cfg/"},
        {"one file each, in capitals too", {"SETUP.XML", "motor.Bin"}, true, "cfg/SETUP.XML", "cfg/motor.Bin"},
        {"two configuration files", {"a.xml", "b.XML", "fw.bin"}, true, "cfg/", "cfg/fw.bin"},
        {"a folder counts by its name", {"setup.xml", "old.xml/"}, true, "cfg/", "cfg/"},
        {"other files only", {"readme.txt", "setup.xml.bak"}, true, "cfg/", "cfg/"},
        {"a missing folder gives the program folder", {}, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString program = QDir(dir.path()).filePath(QStringLiteral("gantrel"));
        touch(program);
        const QString cfg = QDir(dir.path()).filePath(QStringLiteral("cfg"));
        if (row.makeFolder) {
            ASSERT_TRUE(QDir().mkpath(cfg));
        }
        for (const QString& file : row.files) {
            if (file.endsWith(QLatin1Char('/')))
                ASSERT_TRUE(QDir().mkpath(QDir(cfg).filePath(file)));
            else
                touch(QDir(cfg).filePath(file));
        }
        Window window;
        window.setCodeLocationForTesting(program);
        const QString base = dir.path() + QLatin1Char('/');
        EXPECT_EQ(window.look_for_config(QStringLiteral("/cfg")), base + QString::fromLatin1(row.config));
        EXPECT_EQ(window.look_for_firmware(QStringLiteral("/cfg")), base + QString::fromLatin1(row.firmware));
    }
}

TEST(CalibrationWindowBaseTest, AProgramFolderAsLocationIsNormalised)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("cfg"))));
    touch(dir.filePath(QStringLiteral("cfg/only.xml")));
    Window window;
    window.setCodeLocationForTesting(dir.path() + QStringLiteral("/"));
    // Repeated separators collapse; the single file is found.
    EXPECT_EQ(window.look_for_config(QStringLiteral("//cfg/")), dir.filePath(QStringLiteral("cfg/only.xml")));
    EXPECT_EQ(window.look_for_firmware(QStringLiteral("//cfg/")), dir.path() + QStringLiteral("/cfg/"));
    EXPECT_EQ(window.look_for_config(QStringLiteral("/none")), dir.path() + QStringLiteral("/"));
}

TEST(CalibrationWindowBaseTest, ValidatorColoursFollowTheText)
{
    Window window;
    QLineEdit field;
    window.addValidator(&field, new NumberValidator);
    const auto colours = [&field] {
        return std::pair{field.property("focusColor").value<QColor>(), field.property("unFocusColor").value<QColor>()};
    };
    const struct
    {
        const char* text;
        QColor focus;
        QColor unfocus;
    } rows[] = {
        {"12", QColor(139, 182, 60), QColor(174, 174, 174)},
        {"12a", QColor(172, 47, 30), QColor(172, 47, 30)},
        {"7", QColor(139, 182, 60), QColor(174, 174, 174)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        field.setText(QString::fromLatin1(row.text));
        EXPECT_EQ(colours().first, row.focus);
        EXPECT_EQ(colours().second, row.unfocus);
        EXPECT_EQ(colours().first.alpha(), 255);
    }
    // The base's check over all fields sees the same validator.
    EXPECT_TRUE(window.validateTextFields({&field}));
}

TEST(CalibrationWindowBaseTest, ResultMarksAddTheirClassToTheParent)
{
    QWidget parent;
    auto* label = new QLabel(&parent);
    ProcessBaseController::setLabelTestStatus(2, label);
    EXPECT_EQ(label->text(), QStringLiteral("Failed"));
    EXPECT_TRUE(ProcessBaseController::hasStyleClass(&parent, QStringLiteral("failed")));
    EXPECT_FALSE(ProcessBaseController::hasStyleClass(&parent, QStringLiteral("passed")));
    ProcessBaseController::setLabelTestStatus(1, label);
    EXPECT_EQ(label->text(), QStringLiteral("Done"));
    EXPECT_TRUE(ProcessBaseController::hasStyleClass(&parent, QStringLiteral("passed")));
    EXPECT_TRUE(ProcessBaseController::hasStyleClass(&parent, QStringLiteral("failed")));
    ProcessBaseController::setLabelTestStatus(1, nullptr);
}

TEST(CalibrationWindowBaseTest, TheFocusTaskWaitsForTheControlAndEndsOnceItHasTheFocus)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* first = new QLineEdit(&top);
    auto* target = new QLineEdit(&top);
    layout->addWidget(first);
    layout->addWidget(target);
    Window window;
    PostedCalls passes(window);
    // Not visible yet: the task keeps looking, a second pass follows the first.
    window.repeatFocus(target);
    ASSERT_TRUE(eventually([&] { return passes.count >= 2; }));
    EXPECT_TRUE(window.isFocusTaskRunning());
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    first->setFocus();
    ASSERT_TRUE(eventually([&] { return !window.isFocusTaskRunning(); }));
    EXPECT_TRUE(target->hasFocus());

    // Visible and focused already: one pass and done, the focus stays.
    window.repeatFocus(target);
    ASSERT_TRUE(eventually([&] { return !window.isFocusTaskRunning(); }));
    EXPECT_TRUE(target->hasFocus());
}

TEST(CalibrationWindowBaseTest, ClosingEndsAFocusTaskWhoseControlNeverShows)
{
    QWidget hidden;
    auto* target = new QLineEdit(&hidden);
    Window window;
    PostedCalls passes(window);
    window.repeatFocus(target);
    ASSERT_TRUE(eventually([&] { return passes.count >= 2; })); // it keeps looking
    ASSERT_TRUE(window.isFocusTaskRunning());
    window.close();
    EXPECT_FALSE(window.isFocusTaskRunning());
    // A control that goes away ends the task as well.
    auto* gone = new QLineEdit;
    window.repeatFocus(gone);
    delete gone;
    ASSERT_TRUE(eventually([&] { return !window.isFocusTaskRunning(); }));
}

} // namespace
} // namespace gantrel::core::controllers
