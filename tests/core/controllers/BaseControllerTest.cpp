// The page controller base's control helpers: validated text fields, resetting sliders and
// toggles, tooltip texts and removing a cell from a reading-order grid.
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/VelkoColors.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/validators/ValidatorBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

using namespace gantrel;
using core::controllers::BaseController;
using core::helpers::VelkoColors;

namespace {

// The smallest page that can be created: it fills in what the base class requires and does
// nothing, so the tests see only the base's helpers.
class Quiet : public BaseController
{
public:
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return core::ViewLoader::VIEW_PREFIX + "Blank"; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

// Fails on an empty text; counts its runs.
class NotEmpty : public core::helpers::validators::ValidatorBase
{
public:
    void eval() override
    {
        ++runs;
        QString text;
        // A field that cannot be read counts as an error too, just like an empty text.
        setHasErrors(!readText(text) || text.isEmpty());
    }
    int runs = 0;
};

// The colours are dynamic properties of the field. One that was never set comes back as an invalid
// colour, which equals none of the expected ones.
QColor focusColour(const QLineEdit& f)
{
    return f.property("focusColor").value<QColor>();
}
QColor unfocusColour(const QLineEdit& f)
{
    return f.property("unFocusColor").value<QColor>();
}

} // namespace

// Adding a validator makes the field its parent, so the field deletes it and the test must not.
TEST(BaseControllerTest, ValidatorFollowsTheTextAndColoursTheField)
{
    Quiet controller;
    QLineEdit field;
    auto* validator = new NotEmpty;
    field.setText("x");
    controller.addValidator(&field, validator);
    EXPECT_EQ(validator->parent(), &field);
    EXPECT_EQ(validator->getSrcControl(), &field);

    field.clear(); // a text change validates
    EXPECT_TRUE(validator->getHasErrors());
    // Both colours change together, so the error is visible whether or not the field has the
    // focus.
    EXPECT_EQ(focusColour(field), VelkoColors::ERROR_COLOR);
    EXPECT_EQ(unfocusColour(field), VelkoColors::ERROR_COLOR);
    field.setText("ok");
    EXPECT_FALSE(validator->getHasErrors());
    EXPECT_EQ(focusColour(field), VelkoColors::FOCUS_COLOR);
    EXPECT_EQ(unfocusColour(field), VelkoColors::UNFOCUS_COLOR);

    // Focus alone validates nothing.
    const int runs = validator->runs;
    // Sent directly, so the event has been handled by the time the run count is compared.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&field, &in);
    EXPECT_EQ(validator->runs, runs);
}

// The field's own tooltip gives way to the messages while the field is invalid and returns once it
// is valid again.
TEST(BaseControllerTest, AMarkedFieldTellsTheRulesItBreaksAndGetsItsTooltipBack)
{
    Quiet controller;
    QLineEdit field;
    field.setToolTip("Wheel size in millimetres");
    auto* notEmpty = new NotEmpty;
    notEmpty->setMessage("Enter a value.");
    auto* silent = new NotEmpty; // a rule without a message adds no line
    controller.addValidator(&field, notEmpty);
    controller.addValidator(&field, silent);

    field.setText("x");
    field.clear();
    // Both rules fail here. The silent one must not leave an empty line in the tooltip.
    EXPECT_EQ(field.toolTip(), "Enter a value.");
    field.setText("2250");
    EXPECT_EQ(field.toolTip(), "Wheel size in millimetres");
    // The field's own tooltip may change while it is valid; that one comes back next time.
    field.setToolTip("Wheel circumference");
    field.clear();
    EXPECT_EQ(field.toolTip(), "Enter a value.");
    field.setText("1");
    EXPECT_EQ(field.toolTip(), "Wheel circumference");
}

// Checks that one failing field does not keep the later ones from being validated and coloured.
TEST(BaseControllerTest, ValidateTextFieldsRunsEveryFieldAndEveryValidator)
{
    Quiet controller;
    QLineEdit first, second, third, plain;
    auto* a = new NotEmpty;
    auto* b = new NotEmpty;
    auto* c = new NotEmpty;
    auto* c2 = new NotEmpty;
    controller.addValidator(&first, a);
    controller.addValidator(&second, b);
    controller.addValidator(&third, c);
    controller.addValidator(&third, c2);
    second.setText("fine");
    third.setText("fine");
    // Taken after the texts are set, because each text change already runs the validators of its
    // field.
    const int before[] = {a->runs, b->runs, c->runs, c2->runs};

    // Only the first field is empty. The null entry is skipped, and the field without validators
    // counts as valid.
    EXPECT_FALSE(controller.validateTextFields({&first, &second, nullptr, &third, &plain}));
    // No stop at the first failing field: each validator ran once more.
    EXPECT_EQ(a->runs, before[0] + 1);
    EXPECT_EQ(b->runs, before[1] + 1);
    EXPECT_EQ(c->runs, before[2] + 1);
    EXPECT_EQ(c2->runs, before[3] + 1);
    EXPECT_EQ(focusColour(first), VelkoColors::ERROR_COLOR);

    first.setText("now fine");
    EXPECT_TRUE(controller.validateTextFields({&first, &second, &third}));
    // With nothing to check, the result is true: for an empty list as well as for a null entry
    // beside a field without rules.
    EXPECT_TRUE(controller.validateTextFields({}));
    EXPECT_TRUE(controller.validateTextFields({nullptr, &plain}));
}

TEST(BaseControllerTest, ResetsSlidersTogglesAndAppendsToTooltips)
{
    QSlider slider;
    // The minimum is below zero, which shows that a reset goes to the minimum, -5, and not to 0.
    slider.setRange(-5, 20);
    slider.setValue(12);
    QCheckBox toggle;
    toggle.setChecked(true);
    BaseController::resetSliders({&slider, nullptr});
    BaseController::resetToggles({&toggle, nullptr});
    EXPECT_EQ(slider.value(), -5);
    EXPECT_FALSE(toggle.isChecked());

    core::helpers::ui::BubbleTooltip tip("Range");
    // The text is added as it stands, so the caller supplies the blank before "km". Null entries
    // are skipped, as in the two resets.
    BaseController::appenedToTooltip(" km", {&tip, nullptr});
    EXPECT_EQ(tip.text(), "Range km");
}

namespace {

struct Cell
{
    const char* name;
    int row, column;
};

// The grid's widgets by name with their positions, in child-list order.
std::vector<std::tuple<std::string, int, int>> cells(QGridLayout& grid)
{
    std::vector<std::tuple<std::string, int, int>> out;
    // Follows the layout's own item order, in which a widget taken out and added again moves to
    // the end.
    for (int i = 0; i < grid.count(); ++i) {
        int r, c, rs, cs;
        grid.getItemPosition(i, &r, &c, &rs, &cs);
        out.emplace_back(grid.itemAt(i)->widget()->objectName().toStdString(), r, c);
    }
    return out;
}

} // namespace

// Each case builds a grid, removes one widget and compares the names, positions and order of what
// is left.
TEST(BaseControllerTest, RemovingFromAReadingOrderGridMovesTheFollowingCellsBack)
{
    struct Case
    {
        std::vector<Cell> cells;
        const char* removed;
        // The order matters. In the second case c moves from (1,0) to (0,1) and is listed behind
        // d, because moving it means adding it again.
        std::vector<std::tuple<std::string, int, int>> expected;
        // True when the moves leave the last row empty. In the second case d still sits in row 2,
        // so that row keeps its height.
        bool lastRowReleased;
    } cases[] = {
        // Two columns, (0,0) (0,1) (1,0): removing the first pulls the others back.
        {{{"a", 0, 0}, {"b", 0, 1}, {"c", 1, 0}}, "a", {{"b", 0, 0}, {"c", 0, 1}}, true},
        // The moves stop at the first empty cell: d at (2,0) stays.
        {{{"a", 0, 0}, {"b", 0, 1}, {"c", 1, 0}, {"d", 2, 0}}, "b", {{"a", 0, 0}, {"d", 2, 0}, {"c", 0, 1}}, false},
        // The last cell: nothing follows.
        {{{"a", 0, 0}, {"b", 0, 1}, {"c", 1, 0}}, "c", {{"a", 0, 0}, {"b", 0, 1}}, true},
    };
    for (const auto& c : cases) {
        QWidget holder;
        auto* grid = new QGridLayout(&holder);
        QWidget* removed = nullptr;
        for (const Cell& cell : c.cells) {
            auto* w = new QLabel(cell.name, &holder);
            w->setObjectName(cell.name);
            grid->addWidget(w, cell.row, cell.column);
            if (std::string(cell.name) == c.removed)
                removed = w;
        }
        const int lastRow = grid->rowCount() - 1;
        // Gives the last row a height of 30, so that its release can be seen as a change to 0.
        grid->setRowMinimumHeight(lastRow, 30);
        BaseController::removeFromUniformedVerticalGrid(grid, removed);
        EXPECT_EQ(cells(*grid), c.expected) << c.removed;
        EXPECT_EQ(grid->indexOf(removed), -1);
        EXPECT_EQ(removed->parent(), &holder); // taken out, not destroyed
        EXPECT_EQ(grid->rowMinimumHeight(lastRow) == 0, c.lastRowReleased) << c.removed;
    }

    // A node that is not in the grid changes nothing.
    QWidget holder;
    auto* grid = new QGridLayout(&holder);
    auto* a = new QLabel("a", &holder);
    a->setObjectName("a");
    grid->addWidget(a, 0, 0);
    // Has no parent and was never added to the grid, so the call must leave the cell at (0,0) as
    // it is.
    QLabel stranger("x");
    BaseController::removeFromUniformedVerticalGrid(grid, &stranger);
    EXPECT_EQ(cells(*grid), (std::vector<std::tuple<std::string, int, int>>{{"a", 0, 0}}));
}
