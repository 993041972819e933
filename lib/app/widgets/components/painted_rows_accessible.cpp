/*
 * Rows and buttons that a widget merely paints are offered here as a tree of accessible objects:
 * the list, its rows, and the buttons in each row. A factory wraps a widget that is also a
 * PaintedRowsSource; the list object makes row objects when asked for a child, and a row makes its
 * button objects the same way. Rows and buttons hold just the widget and their position and ask
 * the source again on each query, so a changed list needs no update here, and a position past the
 * end turns invalid.
 */
#include "lib/app/widgets/components/painted_rows_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

PaintedRowsSource::~PaintedRowsSource() = default;

namespace {

// The two classes are unrelated, so this casts across the widget's inheritance at run time; a null
// widget, or one that is no source, gives null.
PaintedRowsSource* sourceOf(QWidget* widget)
{
    return dynamic_cast<PaintedRowsSource*>(widget);
}

QRect onScreen(const PaintedRowsSource* source, const QRect& rect)
{
    QWidget* port = source ? source->accessibleRowsPort() : nullptr;
    if (!port || rect.isNull())
        return {};
    // Only the corner moves: with the port at (100, 200) on screen, a row at (0, 40) sized 300x20
    // becomes (100, 240) sized 300x20.
    return QRect(port->mapToGlobal(rect.topLeft()), rect.size());
}

// Children registered once per position, so that repeated queries answer
// the same object; each describes whatever stands at its position now.
class ChildIds {
public:
    ~ChildIds()
    {
        // Registration handed the objects to Qt's accessibility cache, so they are deleted through
        // it by id. Deleting a row runs this again for the row's own buttons.
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }
    template <typename Make> QAccessibleInterface* at(int index, Make make)
    {
        // Ids are made in order without gaps, so an id's place in the vector is its position:
        // asking for 3 first registers 0, 1, 2 and 3. The vector never shrinks; objects past the
        // end of a shortened list stay, and turn valid again if it grows.
        while (static_cast<int>(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(make(static_cast<int>(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[static_cast<size_t>(index)]);
    }

private:
    std::vector<QAccessible::Id> ids_;
};

// Shared by the row and the button: a painted element of the list with a
// press action.
class PaintedElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedElement(QWidget* list) : list_(list) {}

    QObject* object() const override { return nullptr; }
    // There is no QObject behind a painted element to find the window from, so it is taken from
    // the list.
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action base lies at another address in the object than the first base, so the void
        // pointer must be made from exactly this type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    PaintedRowsSource* source() const { return list_ ? sourceOf(list_.data()) : nullptr; }
    // Reads as null once the widget is destroyed, which makes isValid() false in both subclasses.
    QPointer<QWidget> list_;
};

class PaintedButtonAccessible : public PaintedElement {
public:
    PaintedButtonAccessible(QWidget* list, int row, int button) : PaintedElement(list), row_(row), button_(button) {}

    bool isValid() const override { return current().has_value(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const auto button = current();
        return button && t == QAccessible::Name ? button->name : QString();
    }
    QRect rect() const override
    {
        const auto button = current();
        return button ? onScreen(source(), button->rect) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }
    void doAction(const QString& action) override
    {
        // A copy held for the whole call, so a press that rebuilds the rows doesn't destroy the
        // function while it runs.
        const auto button = current();
        if (action == pressAction() && button && button->press)
            button->press();
    }
    int button() const { return button_; }

private:
    std::optional<PaintedRowButton> current() const
    {
        PaintedRowsSource* list = source();
        // The row is checked first, so that the source isn't asked for the buttons of a row it no
        // longer has: with 4 rows left, row 4 ends here.
        if (!list || row_ >= list->accessibleRowCount())
            return std::nullopt;
        std::vector<PaintedRowButton> buttons = list->accessibleRowButtons(row_);
        if (button_ >= static_cast<int>(buttons.size()))
            return std::nullopt;
        return buttons[static_cast<size_t>(button_)];
    }

    int row_;
    int button_;
};

class PaintedRowAccessible : public PaintedElement {
public:
    PaintedRowAccessible(QWidget* list, int row) : PaintedElement(list), row_(row) {}

    bool isValid() const override
    {
        PaintedRowsSource* list = source();
        return list && row_ < list->accessibleRowCount();
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    int childCount() const override
    {
        return isValid() ? static_cast<int>(source()->accessibleRowButtons(row_).size()) : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        QWidget* list = list_.data();
        const int row = row_;
        return buttons_.at(index, [list, row](int button) { return new PaintedButtonAccessible(list, row, button); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* button = dynamic_cast<const PaintedButtonAccessible*>(child);
        return button ? button->button() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point and the rectangles are both in screen coordinates; the first button that holds
        // the point wins, and null means that none does.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* button = child(i);
            if (button && button->rect().contains(x, y))
                return button;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? source()->accessibleRowText(row_) : QString();
    }
    QRect rect() const override { return isValid() ? onScreen(source(), source()->accessibleRowRect(row_)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        state.focusable = true;
        return state;
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid())
            source()->pressAccessibleRow(row_);
    }
    int row() const { return row_; }

private:
    int row_;
    mutable ChildIds buttons_;
};

QAccessibleInterface* PaintedButtonAccessible::parent() const
{
    // Going through the list's child() gives the row object already registered there, not a second
    // one for the same row.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_.data());
    return list ? list->child(row_) : nullptr;
}

// The list: its rows first, then its real child widgets (scroll bars, cards
// placed over rows).
class PaintedRowsAccessible : public QAccessibleWidget {
public:
    explicit PaintedRowsAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::List) {}

    int childCount() const override { return rowCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int rows = rowCount();
        if (index < 0)
            return nullptr;
        // Child widgets are numbered after the rows: with 10 rows, index 11 is child widget 1.
        // indexOfChild() adds the same offset back, so the two must change together.
        if (index >= rows)
            return QAccessibleWidget::child(index - rows);
        QWidget* list = widget();
        return rows_.at(index, [list](int row) { return new PaintedRowAccessible(list, row); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A row object kept from a longer list is no longer a child and answers -1.
        if (const auto* row = dynamic_cast<const PaintedRowAccessible*>(child))
            return row->row() < rowCount() ? row->row() : -1;
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + rowCount();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        PaintedRowsSource* list = sourceOf(widget());
        if (list && list->accessibleRowsPort()) {
            const QPoint local = list->accessibleRowsPort()->mapFromGlobal(QPoint(x, y));
            for (int row = 0; row < rowCount(); ++row) {
                if (list->accessibleRowRect(row).contains(local))
                    return child(row);
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    int rowCount() const
    {
        PaintedRowsSource* list = sourceOf(widget());
        return list ? list->accessibleRowCount() : 0;
    }

    mutable ChildIds rows_;
};

QAccessibleInterface* paintedRowsFactory(const QString&, QObject* object)
{
    // The widget test has to come before the static_cast. Null leaves the object to Qt's other
    // factories.
    if (object && object->isWidgetType() && sourceOf(static_cast<QWidget*>(object)))
        return new PaintedRowsAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void enablePaintedRowsAccessibility()
{
    // The static's initialiser runs on the first call only, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&paintedRowsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace quillo
