/*
 * Puts a label, a counter, a bordered input box and a message line around one editor, either
 * single-line or multi-line. The editor's text signal updates the counter and is passed on as
 * textEdited unless setText() caused it. Focus events and setError() both go through
 * updateBorder(), which picks the border state and fades from the colour on screen to the new one.
 * restyle() hands out the theme's colours and runs again when the theme or the message changes.
 */
#include "lib/settings/views/counter_text_field.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillo {
namespace {

QColor mixed(const QColor& from, const QColor& to, double t)
{
    const auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

// The box around the input, its rounded border in the colour the field
// hands it.
class FieldBox : public QWidget {
public:
    // The field is borrowed, not owned. The box is created as the field's child, so it doesn't
    // outlive it.
    FieldBox(const CounterTextField* field, QWidget* parent) : QWidget(parent), field_(field) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).pageBackground);
        // Half the 1.5 pen width on each side: the border is drawn centred on this outline, and
        // without the inset its outer half would be clipped.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(box, 12, 12);
        const QColor border = field_->borderColor();
        // With no error and no focus the border ends up fully transparent, and the background
        // alone is enough.
        if (border.alpha() == 0)
            return;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 1.5));
        painter.drawRoundedRect(box, 12, 12);
    }

private:
    const CounterTextField* field_;
};

// A check in a filled circle of the accent colour.
class CheckCircle : public QWidget {
public:
    explicit CheckCircle(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).primary);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QPainterPath tick;
        tick.moveTo(5, 9.5);
        tick.lineTo(8, 12.5);
        tick.lineTo(13.5, 6.5);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
};

}  // namespace

// A line count below 1 becomes 1. The count picks the editor for good: 1 creates line_, more
// creates multi_, and the other pointer stays null, which is what the other methods test.
CounterTextField::CounterTextField(int maxLength, int lines, QWidget* parent)
    : QWidget(parent), maxLength_(maxLength), lines_(std::max(lines, 1))
{
    setObjectName(QStringLiteral("counterTextField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("counterTextFieldLabel"));
    label_->setFont(appFont(13, QFont::DemiBold));
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("counterTextFieldCounter"));
    counter_->setFont(appFont(12));
    top->addWidget(label_, 1);
    top->addWidget(counter_);
    column->addLayout(top);

    box_ = new FieldBox(this, this);
    box_->setObjectName(QStringLiteral("counterTextFieldBox"));
    box_->setMinimumHeight(kMinimumBoxHeight);
    auto* inside = new QHBoxLayout(box_);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(0);
    prefix_ = new QLabel(box_);
    prefix_->setObjectName(QStringLiteral("counterTextFieldPrefix"));
    prefix_->setFont(appFont(15));
    prefix_->hide();
    inside->addWidget(prefix_);
    const QString editorStyle = QStringLiteral("background: transparent; border: none;");
    if (lines_ > 1) {
        multi_ = new QPlainTextEdit(box_);
        multi_->setObjectName(QStringLiteral("counterTextFieldInput"));
        multi_->setFont(appFont(15));
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setStyleSheet(editorStyle);
        const int lineHeight = multi_->fontMetrics().lineSpacing();
        // The height is fixed, so longer text scrolls inside. With a line spacing of 18, three
        // lines give 3 * 18 + 16 = 70 pixels.
        multi_->setFixedHeight(lineHeight * lines_ + 16);
        // Focus events go to the editor, not to this widget; the filter lets updateBorder() learn
        // of them.
        multi_->installEventFilter(this);
        inside->addWidget(multi_, 1);
        inside->setContentsMargins(8, 4, 12, 4);
        connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
            // The counter follows every change, while the signal below is held back for changes
            // made by setText().
            updateCounter();
            if (!settingText_)
                emit textEdited(multi_->toPlainText());
        });
    } else {
        line_ = new QLineEdit(box_);
        line_->setObjectName(QStringLiteral("counterTextFieldInput"));
        line_->setFont(appFont(15));
        line_->setFrame(false);
        line_->setStyleSheet(editorStyle);
        // The same focus watch as for the multi-line editor; eventFilter() compares against
        // editor(), which returns whichever one exists.
        line_->installEventFilter(this);
        inside->addWidget(line_, 1);
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) {
            updateCounter();
            if (!settingText_)
                emit textEdited(text);
        });
    }
    inside->addSpacing(8);
    spinner_ = new ActivitySpinner(16, 2, box_);
    spinner_->setObjectName(QStringLiteral("counterTextFieldSpinner"));
    spinner_->hide();
    inside->addWidget(spinner_);
    check_ = new CheckCircle(box_);
    check_->setObjectName(QStringLiteral("counterTextFieldCheck"));
    check_->hide();
    inside->addWidget(check_);
    column->addWidget(box_);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("counterTextFieldMessage"));
    message_->setFont(appFont(12));
    message_->setWordWrap(true);
    message_->hide();
    column->addWidget(message_);

    animation_ = new AnimationController(kBorderAnimationMs, appAnimationClock(), this);
    // The target is looked up at each step, not stored at the start, so a theme change during the
    // fade leads to the new theme's colour.
    connect(animation_, &AnimationController::valueChanged, this, [this](double value) {
        shownBorder_ = mixed(fromBorder_, targetBorder(), value);
        box_->update();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    updateCounter();
    // Last, because it colours the labels and the editor and asks the animation whether it runs,
    // so all of these must exist.
    restyle();
}

void CounterTextField::setLabel(const QString& label)
{
    label_->setText(label);
}

void CounterTextField::setHint(const QString& hint)
{
    if (line_)
        line_->setPlaceholderText(hint);
    else
        multi_->setPlaceholderText(hint);
}

void CounterTextField::setPrefix(const std::optional<QString>& prefix)
{
    prefix_->setText(prefix.value_or(QString()));
    // Visibility depends on whether a prefix is present, not on its text: an empty string still
    // shows the label.
    prefix_->setVisible(prefix.has_value());
}

void CounterTextField::setError(const std::optional<QString>& error)
{
    error_ = error;
    updateMessage();
    // Comes after the message: until now border_ holds the old state, so the fade starts from the
    // colour shown before this call.
    updateBorder();
}

void CounterTextField::setNote(const std::optional<QString>& note)
{
    // While an error is set the note is only stored; it appears once the error is cleared.
    note_ = note;
    updateMessage();
}

void CounterTextField::setMark(Mark mark)
{
    mark_ = mark;
    // Both are set on each call, so the spinner and the check are not shown together.
    spinner_->setVisible(mark == Mark::Spinner);
    check_->setVisible(mark == Mark::Check);
}

QString CounterTextField::text() const
{
    return line_ ? line_->text() : multi_->toPlainText();
}

void CounterTextField::setText(const QString& text)
{
    // Setting the same text again would move the cursor and clear the undo history, so it is left
    // alone.
    if (text == this->text())
        return;
    // The editors send their change signal during the call below. The flag must be up by then and
    // down again right after, or the user's next keystroke would go unreported.
    settingText_ = true;
    if (line_)
        line_->setText(text);
    else
        multi_->setPlainText(text);
    settingText_ = false;
}

int CounterTextField::currentLength() const
{
    // Spaces at either end don't count: "  ab " gives 2. A character outside the basic plane, such
    // as most emoji, counts as 2.
    return static_cast<int>(text().trimmed().size());
}

QString CounterTextField::counterText() const
{
    return QString::number(currentLength()) + QLatin1Char('/') + QString::number(maxLength_);
}

QString CounterTextField::messageText() const
{
    // An error that is present but empty still hides the note. The message line then disappears
    // while the border keeps the error colour.
    if (error_)
        return *error_;
    return note_.value_or(QString());
}

QWidget* CounterTextField::editor() const
{
    if (line_)
        return line_;
    return multi_;
}

void CounterTextField::clearFocusOfEditor()
{
    editor()->clearFocus();
    // Does nothing if the focus-out event has already brought the border up to date.
    updateBorder();
}

bool CounterTextField::eventFilter(QObject* watched, QEvent* event)
{
    // Qt switches the focus widget before it sends these events, so hasFocus() in updateBorder()
    // already gives the new state.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateBorder();
    // The event is only observed here; the base class lets it go on to the editor.
    return QWidget::eventFilter(watched, event);
}

QColor CounterTextField::targetBorder() const
{
    switch (border_) {
    case Border::Error: return currentShellColors().destructive;
    case Border::Focus: return themeColorsOf(nullptr).primary;
    case Border::None: break;
    }
    // Transparent rather than invalid, so that mixed() can fade to it and from it.
    return QColor(0, 0, 0, 0);
}

void CounterTextField::updateBorder()
{
    Border next = Border::None;
    // An error outranks focus: the border stays in the error colour while the user types, until
    // setError() clears it.
    if (error_)
        next = Border::Error;
    else if (editor()->hasFocus())
        next = Border::Focus;
    // Replacing one error text with another keeps the state, so the fade doesn't start over.
    if (next == border_)
        return;
    border_ = next;
    // Starts from the colour on screen, not from the old state's full colour, so a change in the
    // middle of a fade doesn't jump.
    fromBorder_ = shownBorder_;
    animation_->reset();
    animation_->start(AnimationController::Mode::Once);
}

void CounterTextField::updateCounter()
{
    counter_->setText(counterText());
}

void CounterTextField::updateMessage()
{
    const QString text = messageText();
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    // The message's colour depends on whether error_ is set, so new text needs new colours too.
    restyle();
}

void CounterTextField::restyle()
{
    const AppThemeColors& colors = themeColorsOf(nullptr);
    // Style sheet colours: the app's style sheet outranks palettes.
    const auto paint = [](QWidget* widget, const QColor& color) {
        // The colour is captured when restyle() runs and the theme passed in is ignored. A new
        // theme therefore shows only after restyle() runs again, which the constructor's
        // themeChanged connection sees to.
        setThemedStyleSheet(widget, [=](const AppThemeColors&) {
            return QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color));
        });
    };
    paint(label_, colors.appBarText);
    paint(counter_, colors.secondaryText);
    paint(prefix_, colors.secondaryText);
    paint(editor(), colors.appBarText);
    paint(message_, error_ ? currentShellColors().destructive : colors.secondaryText);
    // A running fade sets the border colour itself. Otherwise it is set directly here, so that a
    // theme change reaches a border at rest.
    if (!animation_->isAnimating())
        shownBorder_ = targetBorder();
    box_->update();
}

}  // namespace quillo
