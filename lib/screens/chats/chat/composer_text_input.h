#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace quillo {

class ComposerTextController;

// Replaces the controller's selection by `text`, or appends it when there is
// no selection (its start below 0); the caret then stands just after the
// inserted text and nothing is composing.
void insertTextAtSelection(ComposerTextController& controller, const QString& text);

struct ComposerTextInputActions {
    std::function<void(const QString&)> onTextChanged = nullptr;  // edits by the user only
    std::function<void()> onTap = nullptr;
    std::function<void()> onSubmit = nullptr;  // Enter, outside an input method's composition
};

// The editor inside the composer's field: plain text kept in step with a
// text controller both ways. Enter submits, Shift+Enter breaks the line and
// Enter while an input method composes only commits the composition. The
// composition itself stays in the editor until committed: the controller
// holds the committed text.
class ComposerTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit ComposerTextEdit(QWidget* parent = nullptr);

    void setController(ComposerTextController* controller);
    ComposerTextController* controller() const { return controller_; }
    void setActions(ComposerTextInputActions actions) { actions_ = std::move(actions); }
    bool isComposing() const;
    // A tap on the field around the editor counts as one on the editor.
    void reportTap();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void commitComposition();
    const QWidget* themeSource() const;
    void pushValue();
    void pullValue();
    // A mention controller's spans drawn over the text, which stays plain.
    void applyMentionStyles();

    QPointer<ComposerTextController> controller_;
    QMetaObject::Connection controllerConnection_;
    QMetaObject::Connection spansConnection_;
    ComposerTextInputActions actions_;
    bool syncing_ = false;
    // The theme the mention colours were made for: -1 none yet, 0 light, 1 dark.
    int styledDark_ = -1;
};

// The composer's pill-shaped, filled field around the editor: one line high
// when empty, growing with its text up to four lines, then scrolling.
class ComposerTextInput : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLines = 4;

    explicit ComposerTextInput(QWidget* parent = nullptr);

    ComposerTextEdit* editor() const { return editor_; }
    // The space between the pill's edge and the text: 14 px at the sides
    // and 8 px above and below unless set.
    void setPadding(int horizontal, int vertical);
    int horizontalPadding() const { return padH_; }
    int verticalPadding() const { return padV_; }
    void setHint(const QString& hint);
    QString hint() const;
    // The lines the field shows now: 1 … 4.
    int shownLines() const { return shownLines_; }
    int lineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHeight();
    void applyColors();

    ComposerTextEdit* editor_ = nullptr;
    int padH_ = 14;
    int padV_ = 8;
    int shownLines_ = 1;
};

}  // namespace quillo
