#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quillo {

class ActivitySpinner;
class AnimationController;

// A labelled text field with a length counter. The counter shows the trimmed
// length in UTF-16 code units against the limit and may pass it: the field
// never stops input, the page's validators report the excess. Under the box:
// the error in red, else the note, else nothing.
class CounterTextField : public QWidget {
    Q_OBJECT
public:
    enum class Mark { None, Spinner, Check };
    enum class Border { None, Focus, Error };

    static constexpr int kMinimumBoxHeight = 44;
    static constexpr int kBorderAnimationMs = 120;

    CounterTextField(int maxLength, int lines, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    // Text drawn before the input ("@"); none hides it.
    void setPrefix(const std::optional<QString>& prefix);
    void setError(const std::optional<QString>& error);
    void setNote(const std::optional<QString>& note);
    void setMark(Mark mark);

    QString text() const;
    // Replaces the text without the user's typing signal.
    void setText(const QString& text);
    int maxLength() const { return maxLength_; }
    int currentLength() const;
    QString counterText() const;
    std::optional<QString> shownError() const { return error_; }
    // The line under the box as shown: the error, else the note, else empty.
    QString messageText() const;
    Mark mark() const { return mark_; }
    Border border() const { return border_; }
    // The border colour drawn now (mid-animation while it changes).
    QColor borderColor() const { return shownBorder_; }
    QWidget* editor() const;
    QWidget* box() const { return box_; }
    void clearFocusOfEditor();
    // Takes the colours of the theme now in place.
    void refreshColors() { restyle(); }

signals:
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBorder();
    void updateCounter();
    void updateMessage();
    void restyle();
    QColor targetBorder() const;

    int maxLength_;
    int lines_;
    QLabel* label_;
    QLabel* counter_;
    QWidget* box_;
    QLabel* prefix_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    ActivitySpinner* spinner_;
    QWidget* check_;
    QLabel* message_;
    AnimationController* animation_;
    std::optional<QString> error_;
    std::optional<QString> note_;
    Mark mark_ = Mark::None;
    Border border_ = Border::None;
    QColor fromBorder_;
    QColor shownBorder_ = Qt::transparent;
    bool settingText_ = false;
};

}  // namespace quillo
