#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quillo {

// A button painted inside a row: its name, where it lies (in the
// coordinates of the widget that paints the rows) and what a press runs.
struct PaintedRowButton {
    QString name;
    QRect rect;
    std::function<void()> press;
};

// A list that paints its rows itself, with no widget per row, describes
// them to assistive technology through this: each row becomes a list item
// named by its text, and each button painted in it a child button that can
// be pressed. Rows are counted from the top. A widget that implements it
// calls enablePaintedRowsAccessibility() once.
class PaintedRowsSource {
public:
    virtual ~PaintedRowsSource();
    virtual int accessibleRowCount() const = 0;
    virtual QString accessibleRowText(int row) const = 0;
    // The widget that paints the rows; the rectangles are in its coordinates.
    virtual QWidget* accessibleRowsPort() const = 0;
    virtual QRect accessibleRowRect(int row) const = 0;
    virtual std::vector<PaintedRowButton> accessibleRowButtons(int /*row*/) const { return {}; }
    // The row's own press (a tap on it); nothing by default.
    virtual void pressAccessibleRow(int /*row*/) {}
};

// Installs the accessibility factory for every QWidget that is also a
// PaintedRowsSource (once per process).
void enablePaintedRowsAccessibility();

}  // namespace quillo
