#pragma once
// Layout rules of the product-information pages' module boxes, shared by the families: the boxes
// wrap onto as many rows as the page's width needs (none is pushed out to the right of a narrow
// window), and a value field is at least as wide as its value, so that a long value (a type's
// name) is never cut off.
#include <QList>

class QLineEdit;
class QWidget;

namespace gantrel::basic::controllers {

class ValueBoxes
{
public:
    ValueBoxes() = delete;

    // Replaces the layout of `parent` by a wrapping one that holds `boxes` in this order.
    static void wrap(QWidget* parent, const QList<QWidget*>& boxes, int gap);
    // From now on keeps the field at least as wide as its text.
    static void fitToText(QLineEdit* field);
};

} // namespace gantrel::basic::controllers
