/*
 * Keeps a text editor and its controller's value in step and puts the editor into a rounded field
 * that grows with its lines up to a limit. Edits and caret moves are pushed to the controller and
 * the controller's changes are pulled back, with one shared flag that stops either direction from
 * setting off the other. Mention colours are laid over the text as layout formats, so the text
 * itself stays plain. The outer widget looks after padding, height and colours, and passes taps on
 * its padding on to the editor.
 */
#include "lib/screens/chats/chat/composer_text_input.h"

#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/mention_text_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

constexpr int kFontSize = 15;

QColor fieldFill(bool dark)
{
    return dark ? QColor(0x26, 0x2B, 0x38) : QColor(0xEF, 0xF3, 0xFA);
}

}  // namespace

void insertTextAtSelection(ComposerTextController& controller, const QString& text)
{
    const ComposerValue& value = controller.value();
    const int length = int(value.text.size());
    // A selection made backwards has its base after its extent, so the two are ordered first. With
    // "hello", base 4 and extent 1, inserting "X" gives "hXo" and a caret at 2.
    const int start = std::min(value.selectionBase, value.selectionExtent);
    const int end = std::max(value.selectionBase, value.selectionExtent);
    // A negative offset means there is no caret yet: the text goes to the end and the caret behind
    // it.
    if (start < 0) {
        const QString appended = value.text + text;
        controller.setValue(ComposerValue::withCaret(appended, int(appended.size())));
        return;
    }
    // Offsets past the end are pulled back: in a text of 3 characters a selection from 5 to 7
    // becomes an insertion at 3.
    const int from = std::min(start, length);
    const int to = std::min(end, length);
    const QString replaced = value.text.left(from) + text + value.text.mid(to);
    controller.setValue(ComposerValue::withCaret(replaced, from + int(text.size())));
}

ComposerTextEdit::ComposerTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("composerTextEdit"));
    // Pasted content arrives as plain text, which is all that pushValue() passes on.
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setFont(appFont(kFontSize));
    // The outer widget supplies the padding; a margin here would also count in the document height
    // that updateHeight() divides by the lines.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // The field draws its own pill; the app's framed-field look stays off.
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; border-radius: 0; padding: 0; "
                                 "margin: 0; }"));
    // Multi-line, and sentence capitalisation left on for input methods that
    // offer it (it is never switched off here).
    setInputMethodHints(Qt::ImhMultiLine);
    // Presses on a scroll area arrive at its viewport, so the filter has to sit there to see them.
    viewport()->installEventFilter(this);
    // The caret and the selection can change without the text, so all three signals lead to the
    // same push, which reads the whole state afresh each time.
    connect(this, &QTextEdit::textChanged, this, &ComposerTextEdit::pushValue);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ComposerTextEdit::pushValue);
    connect(this, &QTextEdit::selectionChanged, this, &ComposerTextEdit::pushValue);
}

void ComposerTextEdit::setController(ComposerTextController* controller)
{
    if (controller_ == controller)
        return;
    // The old controller is cut off first, or its later changes would still reach this editor.
    disconnect(controllerConnection_);
    disconnect(spansConnection_);
    controller_ = controller;
    if (controller) {
        controllerConnection_ =
            connect(controller, &ComposerTextController::valueChanged, this, &ComposerTextEdit::pullValue);
        if (auto* mentions = qobject_cast<MentionTextController*>(controller))
            spansConnection_ = connect(mentions, &MentionTextController::mentionSpansChanged, this,
                                       &ComposerTextEdit::applyMentionStyles);
        // The new controller's value replaces what the editor held. With a null controller the
        // editor keeps its text and pushes nothing.
        pullValue();
    }
}

const QWidget* ComposerTextEdit::themeSource() const
{
    // The editor's own palette is see-through (its field paints the fill),
    // so the theme is read from its window.
    return window();
}

void ComposerTextEdit::paintEvent(QPaintEvent* event)
{
    // Widgets take a new theme when they paint; so do the mention colours.
    if (styledDark_ >= 0 && isDarkTheme(themeSource()) != (styledDark_ == 1))
        applyMentionStyles();
    QTextEdit::paintEvent(event);
}

void ComposerTextEdit::applyMentionStyles()
{
    // With a plain controller, or none, the cast gives null and there is nothing to style.
    auto* mentions = qobject_cast<MentionTextController*>(controller_.data());
    if (!mentions)
        return;
    const bool dark = isDarkTheme(themeSource());
    styledDark_ = dark ? 1 : 0;
    // The controller's text may run ahead of the editor's while it is being
    // pulled; the spans fit only the same text.
    const QList<StyledTextSegment> segments = mentions->value().text == toPlainText()
                                                  ? mentions->buildStyledText(QTextCharFormat(), false, dark)
                                                  : QList<StyledTextSegment>();
    QList<QPair<int, StyledTextSegment>> styled;
    int offset = 0;
    for (const StyledTextSegment& segment : segments) {
        if (!segment.format.properties().isEmpty())
            styled.append({offset, segment});
        // Unstyled segments are skipped but still counted: "Hi ", "@Ann", " ok" puts the styled
        // one at offset 3.
        offset += int(segment.text.size());
    }
    // The former value is put back at the end instead of false, because this can run from a
    // controller signal while a push or pull still holds the flag.
    const bool wasSyncing = std::exchange(syncing_, true);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int from = block.position();
        const int to = from + block.length();
        QList<QTextLayout::FormatRange> ranges;
        for (const auto& [start, segment] : styled) {
            // Cuts the segment to this block and makes it relative to the block's start: a segment
            // from 8 to 14 in a block from 10 to 16 becomes start 0, length 4.
            const int begin = std::max(start, from);
            const int end = std::min(start + int(segment.text.size()), to);
            if (begin < end)
                ranges.append(QTextLayout::FormatRange{begin - from, end - begin, segment.format});
        }
        // Layout formats change neither the text nor the undo history. Unchanged blocks are
        // skipped, which spares them a new layout.
        if (block.layout() && block.layout()->formats() != ranges) {
            block.layout()->setFormats(ranges);
            document()->markContentsDirty(from, block.length());
        }
    }
    syncing_ = wasSyncing;
}

bool ComposerTextEdit::isComposing() const
{
    // Text still being composed lives in the layout of the caret's block and is not part of
    // toPlainText().
    const QTextLayout* layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

void ComposerTextEdit::commitComposition()
{
    // Read before the input method is asked to commit, as that may empty it. The layout is not
    // checked here, so callers test isComposing() first.
    const QString pending = textCursor().block().layout()->preeditAreaText();
    // A platform input method commits what it composes itself; where none
    // did, the composition is committed here as it stands.
    QGuiApplication::inputMethod()->commit();
    if (!isComposing())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(pending);
    // The event carries a commit string and no composition, so the editor's own handler inserts
    // the text and ends the composing state.
    QTextEdit::inputMethodEvent(&commit);
}

void ComposerTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Composing comes first: the first Return only accepts the composed text, and a further
        // one sends. Shift+Return breaks the line, and any other Return submits without adding a
        // line.
        if (isComposing()) {
            commitComposition();
            return;
        }
        if (event->modifiers() & Qt::ShiftModifier) {
            QTextCursor cursor = textCursor();
            cursor.insertText(QStringLiteral("\n"));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        if (actions_.onSubmit)
            actions_.onSubmit();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool ComposerTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin))
        reportTap();
    // The press is only reported, not consumed, so the editor still places its caret.
    return QTextEdit::eventFilter(watched, event);
}

void ComposerTextEdit::reportTap()
{
    if (actions_.onTap)
        actions_.onTap();
}

void ComposerTextEdit::pushValue()
{
    if (syncing_ || !controller_)
        return;
    ComposerValue value;
    value.text = toPlainText();
    const QTextCursor cursor = textCursor();
    // The anchor is the base and the caret the extent, so a backward selection keeps its
    // direction; pullValue() restores them in the same order.
    value.selectionBase = cursor.anchor();
    value.selectionExtent = cursor.position();
    // Compared before the controller takes the new value, since afterwards the two texts would
    // match.
    const bool textChanged = value.text != controller_->text();
    // Keeps the controller's change signal from pulling the value straight back into the editor
    // during the user's edit.
    syncing_ = true;
    controller_->setValue(value);
    syncing_ = false;
    // Styling needs the controller to hold the new text already, and the callback comes last, when
    // the controller has been updated.
    if (textChanged)
        applyMentionStyles();
    if (textChanged && actions_.onTextChanged)
        actions_.onTextChanged(value.text);
}

void ComposerTextEdit::pullValue()
{
    if (syncing_ || !controller_)
        return;
    const ComposerValue value = controller_->value();
    syncing_ = true;
    // Setting the text again would drop the undo history and move the caret, so a change of
    // selection alone leaves it as it is. Text set this way is not reported through onTextChanged.
    if (value.text != toPlainText()) {
        // A composition of the old text has nothing to attach to any more.
        if (isComposing() && hasFocus())
            QGuiApplication::inputMethod()->reset();
        setPlainText(value.text);
    }
    const int length = int(value.text.size());
    QTextCursor cursor = textCursor();
    if (value.selectionBase >= 0 && value.selectionExtent >= 0) {
        // Offsets are held within the text, as the cursor refuses positions outside it: 5 in "abc"
        // becomes 3. The second call keeps the anchor and so spans the selection.
        cursor.setPosition(std::clamp(value.selectionBase, 0, length));
        cursor.setPosition(std::clamp(value.selectionExtent, 0, length), QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    setTextCursor(cursor);
    syncing_ = false;
    applyMentionStyles();
}

ComposerTextInput::ComposerTextInput(QWidget* parent) : QWidget(parent), editor_(new ComposerTextEdit(this))
{
    setObjectName(QStringLiteral("composerTextInput"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    connect(editor_->document(), &QTextDocument::contentsChanged, this, &ComposerTextInput::updateHeight);
    // The editor's own width decides the wrapping; it can arrive after ours.
    editor_->viewport()->installEventFilter(this);
    setFixedHeight(2 * padV_ + lineHeight());
    applyColors();
}

void ComposerTextInput::setPadding(int horizontal, int vertical)
{
    if (horizontal == padH_ && vertical == padV_)
        return;
    padH_ = horizontal;
    padV_ = vertical;
    // New padding does not resize this widget, so no resize event would move the editor; it is
    // placed by hand.
    editor_->setGeometry(rect().adjusted(padH_, padV_, -padH_, -padV_));
    updateHeight();
    update();
}

int ComposerTextInput::lineHeight() const
{
    return QFontMetrics(editor_->font()).lineSpacing();
}

void ComposerTextInput::setHint(const QString& hint)
{
    editor_->setPlaceholderText(hint);
    editor_->setAccessibleName(hint);
}

void ComposerTextInput::mousePressEvent(QMouseEvent* event)
{
    // The pill's padding belongs to the field: a tap there is a tap on it.
    if (event->button() == Qt::LeftButton) {
        editor_->setFocus(Qt::MouseFocusReason);
        editor_->reportTap();
    }
    QWidget::mousePressEvent(event);
}

QString ComposerTextInput::hint() const
{
    return editor_->placeholderText();
}

QSize ComposerTextInput::sizeHint() const
{
    return QSize(240, height());
}

QSize ComposerTextInput::minimumSizeHint() const
{
    return QSize(80, height());
}

void ComposerTextInput::updateHeight()
{
    QTextDocument* document = editor_->document();
    // Wrapping depends on the width, so the document is given the viewport's current one before
    // its lines are counted.
    document->setTextWidth(editor_->viewport()->width());
    const double documentHeight = document->documentLayout()->documentSize().height();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Counts wrapped lines, not paragraphs; a block without a laid-out line still counts as
        // one.
        lines += layout ? std::max(1, layout->lineCount()) : 1;
    }
    lines = std::max(lines, 1);
    shownLines_ = std::min(lines, kMaxLines);
    const int perLine = lines > 0 ? static_cast<int>(std::ceil(documentHeight / lines)) : lineHeight();
    const int editorHeight = std::max(lineHeight(), perLine * shownLines_);
    const int target = 2 * padV_ + editorHeight;
    // A new height triggers resizeEvent(), which calls this again; the test ends that loop once
    // the height fits.
    if (target != height())
        setFixedHeight(target);
    // Beyond kMaxLines the text scrolls inside the field, so the caret's line has to be brought
    // into view.
    editor_->ensureCursorVisible();
}

bool ComposerTextInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_->viewport() && event->type() == QEvent::Resize)
        updateHeight();
    return QWidget::eventFilter(watched, event);
}

void ComposerTextInput::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    editor_->setGeometry(rect().adjusted(padH_, padV_, -padH_, -padV_));
    updateHeight();
}

void ComposerTextInput::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours go to the editor's palette and not to this widget's, so applying them does not
    // raise this event here again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void ComposerTextInput::applyColors()
{
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::PlaceholderText, themeColorsOf(this).secondaryText);
    palette.setColor(QPalette::Text, themeColorsOf(this).appBarText);
    editor_->setPalette(palette);
}

void ComposerTextInput::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fieldFill(isDarkTheme(this)));
    // The radius is half the height of a one-line field: a line of 18 with padding 8 gives 17, a
    // full pill. A taller field keeps these corners instead of growing rounder.
    const qreal radius = (2 * padV_ + lineHeight()) / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace quillo
