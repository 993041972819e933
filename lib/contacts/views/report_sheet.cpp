/*
 * Shows the bottom sheet that asks for a report's reason and optional details, and hands the
 * answer to the waiting caller. showReportSheet() puts a ReportSheet into an overlay and waits for
 * it to close; the sheet only emits submitted or closeRequested, and the overlay turns these into
 * its closing value. Within the sheet, changes of reason, details or menu end in refresh(), which
 * redraws the field, the Submit button and the counter. The reason menu is not a child of the
 * sheet but hangs in the layer around it, so the sheet has to place it, move it along and delete
 * it.
 */
#include "lib/contacts/views/report_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QColor kAccent(0x17, 0x7E, 0xFE);
constexpr int kSideMargin = 20;
constexpr int kHeaderHeight = 56;
constexpr int kMenuLineHeight = 44;
constexpr int kMenuPadding = 6;
constexpr int kMenuRadius = 14;
constexpr int kDetailsHeight = 88;
constexpr int kSubmitHeight = 50;

// Picks the icon drawn for the widget's theme: the stem "bug087_report_close" in the dark theme
// gives ":/assets/icons/bug087_report_close_dark.svg". Each stem therefore needs both a dark and a
// light file.
QString themedAsset(const QWidget* widget, const char* stem)
{
    return QStringLiteral(":/assets/icons/%1_%2.svg")
        .arg(QLatin1String(stem), isDarkTheme(widget) ? QStringLiteral("dark") : QStringLiteral("light"));
}

void drawSvg(QPainter& painter, const QString& resource, const QRectF& box)
{
    QSvgRenderer renderer(resource);
    renderer.render(&painter, box);
}

// The close button of the header: the themed cross, the toolkit's tooltip.
class ReportCloseButton : public QAbstractButton {
public:
    explicit ReportCloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, but a click does not take the focus from the details.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(themeColorsOf(this).searchFill);
            // The inset of 4 makes a circle 32 wide in the 40 wide button; the cross of 20 is
            // centred by starting at 10.
            painter.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
        }
        drawSvg(painter, themedAsset(this, "bug087_report_close"), QRectF(10, 10, 20, 20));
    }
};

// One line of the reason menu.
class ReportReasonLine : public QAbstractButton {
public:
    ReportReasonLine(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        // The mark is set once, from the reason chosen so far. The menu is built anew at each
        // opening, so it need not follow later changes.
        setChecked(selected);
        setFixedHeight(kMenuLineHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        if (isDown() || underMouse())
            painter.fillRect(rect(), colors.searchFill);
        painter.setFont(appFont(15, isChecked() ? QFont::DemiBold : QFont::Normal));
        painter.setPen(isChecked() ? kAccent : colors.appBarText);
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

}  // namespace

// The open reason menu: a transparent layer over the whole overlay whose
// press outside the panel closes the menu, and the panel with the six lines.
class ReportReasonMenu : public QWidget {
public:
    // The layer owns the menu, while sheet_ is a plain pointer; the sheet's destructor deletes the
    // menu so that this pointer does not outlive its target.
    ReportReasonMenu(ReportSheet* sheet, QWidget* layer) : QWidget(layer), sheet_(sheet), panel_(new QWidget(this))
    {
        setObjectName(QStringLiteral("reportReasonMenuLayer"));
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(layer->rect());
        panel_->setObjectName(QStringLiteral("reportReasonMenu"));
        auto* lines = new QVBoxLayout();
        // The side margins of 1 keep a line's hover fill off the panel's outline, which is painted
        // underneath. The padding above and below is counted in naturalHeight().
        lines->setContentsMargins(1, kMenuPadding, 1, kMenuPadding);
        lines->setSpacing(0);
        const AppLocalizations texts = appTextsOf(sheet);
        for (ReportReason reason : reportReasons()) {
            auto* line =
                new ReportReasonLine(reportReasonLabel(reason, texts), sheet->selectedReason() == reason, panel_);
            line->setObjectName(QStringLiteral("reportReason_") + reportReasonCode(reason));
            // selectReason() closes the menu, and with it the line whose click is still being
            // delivered; closeMenu() therefore defers the deletion.
            connect(line, &QAbstractButton::clicked, this, [sheet, reason] { sheet->selectReason(reason); });
            lines->addWidget(line);
        }
        auto* content = new QWidget();
        // Setting the layout moves the lines from panel_ to this widget, so they scroll with it.
        content->setLayout(lines);
        content->setAutoFillBackground(false);
        scroll_ = new QScrollArea(panel_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel's shape and colour are painted by the layer, so everything above them has to
        // let them through.
        scroll_->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll_->setWidget(content);
        auto* panelLayout = new QVBoxLayout(panel_);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->addWidget(scroll_);
    }

    // The height that shows every line without scrolling: 44 * 6 + 2 * 6 = 276. The 6 lines must
    // match the number of entries in reportReasons().
    static int naturalHeight() { return kMenuLineHeight * 6 + 2 * kMenuPadding; }
    QWidget* panel() const { return panel_; }
    // `panelGeometry` is in the parent layer's coordinates. They equal the menu's own, because the
    // menu is first stretched over the whole layer from its corner.
    void place(const QRect& panelGeometry)
    {
        setGeometry(parentWidget()->rect());
        panel_->setGeometry(panelGeometry);
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        // Half a pixel inwards, so the outline of 1 falls on whole pixels and stays sharp.
        const QRectF box = QRectF(panel_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Four faint shapes laid over each other make a soft shadow that is darkest near the
        // panel. Each is shifted down by 2: the last one, i = 4, reaches 4 to each side, 2 above
        // and 6 below.
        for (int i = 1; i <= 4; ++i) {
            QPainterPath shadow;
            shadow.addRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), kMenuRadius + i, kMenuRadius + i);
            painter.fillPath(shadow, QColor(0, 0, 0, 10));
        }
        QPainterPath shape;
        shape.addRoundedRect(box, kMenuRadius, kMenuRadius);
        painter.fillPath(shape, colors.surface);
        painter.setPen(QPen(colors.line, 1));
        painter.drawPath(shape);
    }
    // The event stays accepted, so a press beside the panel only closes the menu and does not also
    // reach the sheet below. A press on the reason field therefore does not open the menu again at
    // once.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!panel_->geometry().contains(event->position().toPoint()))
            sheet_->closeMenu();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // openMenu() gives the menu the focus, so these keys arrive here first and close just the
        // menu. The event is not passed on, which would let a parent act on the same press.
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
            sheet_->closeMenu();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    ReportSheet* sheet_;
    QWidget* panel_;
    QScrollArea* scroll_ = nullptr;
};

ReportReasonField::ReportReasonField(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("reportReasonField"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

// The accessible name stays the field's label and the shown text becomes its description, so a
// screen reader can tell the two apart.
void ReportReasonField::setShown(const QString& text, bool placeholder, bool open)
{
    setText(text);
    placeholder_ = placeholder;
    open_ = open;
    setAccessibleName(appTextsOf(this).pick("举报原因", "Reason"));
    setAccessibleDescription(text);
    // Needed when only the menu opens or closes: the text is then unchanged and setText() alone
    // would not repaint.
    update();
}

void ReportReasonField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const qreal border = open_ ? 1.5 : 1.0;
    // The box is drawn in by half the border, so the whole stroke stays inside the widget: 0.75
    // for the open field's 1.5.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, colors.searchFill);
    painter.setPen(QPen(open_ ? kAccent : colors.line, border));
    painter.drawPath(shape);
    painter.setFont(appFont(15));
    painter.setPen(placeholder_ ? colors.secondaryText : colors.appBarText);
    // The chevron starts 36 from the right edge, so a text ending at 44 keeps a gap of 8; longer
    // text is cut with an ellipsis.
    const QRect textBox = rect().adjusted(16, 0, -44, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    const char* chevron = open_ ? "bug087_report_chevron_up" : "bug087_report_chevron_down";
    drawSvg(painter, themedAsset(this, chevron), QRectF(width() - 36, (height() - 20) / 2.0, 20, 20));
}

// counter_ is made a child of details_ and lies over it, so details_ has to be declared earlier in
// the class: members are initialised in the order of their declaration. The widgets made without a
// parent get one when their layout is set on a widget.
ReportSheet::ReportSheet(QString title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), titleLabel_(new QLabel(this)), close_(new ReportCloseButton(this)),
      reasonLabel_(new QLabel()), field_(new ReportReasonField()), detailsLabel_(new QLabel()),
      details_(new QPlainTextEdit()), counter_(new QLabel(details_)), submit_(new QPushButton())
{
    setObjectName(QStringLiteral("reportSheet"));
    titleLabel_->setObjectName(QStringLiteral("reportSheetTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    titleLabel_->setFont(appFont(17, QFont::Bold));
    // Room for two lines at most, so a long title cannot outgrow the fixed header.
    titleLabel_->setMaximumHeight(QFontMetrics(titleLabel_->font()).lineSpacing() * 2 + 2);
    close_->setObjectName(QStringLiteral("reportSheetClose"));
    connect(close_, &QAbstractButton::clicked, this, &ReportSheet::closeRequested);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QHBoxLayout(header);
    // The left margin of 56 balances the close button on the right, 40 wide with a margin of 8
    // plus the layout's spacing, so the title looks centred in the sheet.
    headerLayout->setContentsMargins(56, 12, 8, 0);
    headerLayout->addWidget(titleLabel_, 1);
    headerLayout->addWidget(close_, 0, Qt::AlignVCenter);

    for (QLabel* label : {reasonLabel_, detailsLabel_}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(appFont(14, QFont::DemiBold));
    }
    reasonLabel_->setObjectName(QStringLiteral("reportReasonLabel"));
    detailsLabel_->setObjectName(QStringLiteral("reportDetailsLabel"));
    connect(field_, &QAbstractButton::clicked, this, [this] {
        if (menuOpen())
            closeMenu();
        else
            openMenu();
    });

    details_->setObjectName(QStringLiteral("report-user-description"));
    details_->setFixedHeight(kDetailsHeight);
    details_->setFont(appFont(15));
    // The counter is in no layout; the filter reports the size changes after which it has to be
    // placed again.
    details_->installEventFilter(this);
    counter_->setObjectName(QStringLiteral("reportDetailsCounter"));
    counter_->setFont(appFont(12));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A click on the counter goes through to the text below it.
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(details_, &QPlainTextEdit::textChanged, this, &ReportSheet::onDetailsChanged);

    submit_->setObjectName(QStringLiteral("report-user-submit"));
    submit_->setFixedHeight(kSubmitHeight);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setFont(appFont(16, QFont::DemiBold));
    connect(submit_, &QPushButton::clicked, this, [this] {
        // Keeps the optional from being read while empty, whatever the state of the button.
        if (!reason_)
            return;
        // The reason goes out as its code, not as the translated label. Details made only of
        // blanks are sent as empty text.
        emit submitted(ReportSheetResult{reportReasonCode(*reason_), details_->toPlainText().trimmed()});
    });

    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("reportSheetBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(kSideMargin, 4, kSideMargin, 16);
    bodyLayout->setSpacing(8);
    bodyLayout->addWidget(reasonLabel_);
    bodyLayout->addWidget(field_);
    bodyLayout->addSpacing(8);
    bodyLayout->addWidget(detailsLabel_);
    bodyLayout->addWidget(details_);
    bodyLayout->addSpacing(12);
    bodyLayout->addWidget(submit_);
    bodyLayout->addStretch(1);
    // In a low window the sheet is shorter than the form, which then scrolls under the fixed
    // header.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportSheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#reportSheetBody { background: transparent; }"));
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(scroll, 1);

    new TextsWatcher(this, [this] {
        // Both calls are needed: retranslate() sets the fixed texts, while the reason in the field
        // is written by refresh().
        retranslate();
        refresh();
    });
    retranslate();
    restyle();
    // Last, because the counter's place depends on its size, which the style set before can
    // change.
    refresh();
}

// The menu belongs to the surrounding layer and would stay behind without this. If the layer went
// first, the guarded pointer is already null and the delete does nothing.
ReportSheet::~ReportSheet()
{
    delete menu_.data();
}

// Answers the visible panel, not the transparent layer around it; null while no menu is open.
QWidget* ReportSheet::menu() const
{
    return menu_ ? static_cast<ReportReasonMenu*>(menu_.data())->panel() : nullptr;
}

void ReportSheet::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    titleLabel_->setText(title_);
    close_->setToolTip(texts.pick("关闭", "Close"));
    close_->setAccessibleName(texts.pick("关闭", "Close"));
    reasonLabel_->setText(texts.pick("举报原因", "Reason"));
    detailsLabel_->setText(texts.pick("补充说明（选填）", "Additional details (optional)"));
    details_->setPlaceholderText(
        texts.pick("请描述具体情况，帮助我们更快处理", "Describe what happened to help us investigate faster"));
    submit_->setText(texts.pick("提交", "Submit"));
}

void ReportSheet::restyle()
{
    setThemedStyleSheet(details_, [=, this](const AppThemeColors& themed) {
        // The bottom padding of 22 keeps the text clear of the counter in the lower right corner.
        return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                              " border-radius: 14px; padding: 8px 10px 22px 10px; }")
            .arg(themed.searchFill.name(), themed.appBarText.name(), themed.line.name());
    });
    setThemedStyleSheet(counter_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1; background: transparent;").arg(themed.secondaryText.name());
    });
    for (QLabel* label : {titleLabel_, reasonLabel_, detailsLabel_})
        setThemedStyleSheet(label, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg(themed.appBarText.name());
        });
    setThemedStyleSheet(submit_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; }"
                              " QPushButton:disabled { background: %3; color: %4; }")
            .arg(themed.primary.name(), themed.onPrimary.name(), themed.searchFill.name(), themed.secondaryText.name());
    });
}

void ReportSheet::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    if (reason_)
        field_->setShown(reportReasonLabel(*reason_, texts), false, menuOpen());
    else
        field_->setShown(texts.pick("请选择举报原因", "Select a reason"), true, menuOpen());
    submit_->setEnabled(reason_.has_value());
    // Counts as the limit does, by what users see as one character, so an emoji adds one.
    counter_->setText(QString::number(graphemeCount(details_->toPlainText())) + QStringLiteral("/") +
                      QString::number(kReportDetailsLimit));
    // Places the counter 14 from the right and 8 from the bottom. In a box of 300 by 88, a counter
    // of 40 by 16 goes to (246, 64).
    const QSize hint = counter_->sizeHint();
    counter_->setGeometry(details_->width() - hint.width() - 14, details_->height() - hint.height() - 8, hint.width(),
                          hint.height());
    counter_->raise();
}

void ReportSheet::onDetailsChanged()
{
    // setPlainText() below emits textChanged and comes back here; the flag ends that inner call
    // before it can trim or overwrite lastDetails_.
    if (trimming_)
        return;
    const QString text = details_->toPlainText();
    if (graphemeCount(text) > kReportDetailsLimit) {
        // At the limit already: the new input has no effect. Else (a paste
        // that goes over) the text is cut at a character boundary.
        const bool wasFull = graphemeCount(lastDetails_) >= kReportDetailsLimit;
        const QString kept = wasFull ? lastDetails_ : leadingGraphemes(text, kReportDetailsLimit);
        // Read first, because setPlainText() puts the cursor at the start.
        const int cursor = details_->textCursor().position();
        trimming_ = true;
        details_->setPlainText(kept);
        QTextCursor place = details_->textCursor();
        const int removed = static_cast<int>(text.size() - kept.size());
        // In a full text the cursor returns to where the rejected input began. An emoji of two
        // UTF-16 units typed at position 10 leaves the cursor at 12; `removed` is 2, so it goes
        // back to 10. After a cut it goes to the end of the kept text.
        place.setPosition(wasFull ? std::clamp(cursor - removed, 0, static_cast<int>(kept.size()))
                                  : static_cast<int>(kept.size()));
        details_->setTextCursor(place);
        trimming_ = false;
        // Holds the last accepted text, never one over the limit, which is what the next rejected
        // input falls back to.
        lastDetails_ = kept;
    } else {
        lastDetails_ = text;
    }
    refresh();
}

void ReportSheet::openMenu()
{
    if (menuOpen())
        return;
    // The layer the menu hangs in: the overlay that shows the sheet, else
    // the sheet's window.
    QWidget* layer = window();
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        // The class is matched by its name, so the string has to change along with the class or
        // its namespace. Without a match the menu hangs in the window.
        if (widget->inherits("quillo::OverlayLayer")) {
            layer = widget;
            break;
        }
    }
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    menu_ = new ReportReasonMenu(this, layer);
    // Placed before it is shown, so it does not appear at a wrong spot first. menu_ has to be set
    // by then, as placeMenu() returns at once without it.
    placeMenu();
    menu_->show();
    menu_->setFocus(Qt::PopupFocusReason);
    refresh();
}

// Also called on every move and resize of the sheet, hence the early return when no menu is open.
// The layer is an ancestor of the field, as mapTo() requires.
void ReportSheet::placeMenu()
{
    if (!menu_)
        return;
    QWidget* layer = menu_->parentWidget();
    const QRect fieldBox(field_->mapTo(layer, QPoint(0, 0)), field_->size());
    const int natural = ReportReasonMenu::naturalHeight();
    const ReportMenuPlacement placement =
        reportMenuPlacement(fieldBox.top(), fieldBox.bottom() + 1, layer->height(), natural);
    // The panel takes its full 276 where there is room. With only 200 available it becomes 200
    // high and its lines scroll.
    const int height = std::min(natural, placement.maxHeight);
    static_cast<ReportReasonMenu*>(menu_.data())
        ->place(QRect(fieldBox.left(), placement.top, fieldBox.width(), height));
    menu_->setProperty("opensUpwards", placement.upwards);
}

void ReportSheet::closeMenu()
{
    if (!menu_)
        return;
    // Hidden at once but deleted later, since the call can come from the menu's own mouse or key
    // handler or from a line's click, which still run on these objects.
    menu_->hide();
    menu_->deleteLater();
    // Cleared before refresh(), so the field is drawn as closed.
    menu_ = nullptr;
    refresh();
}

void ReportSheet::selectReason(ReportReason reason)
{
    // Stored before the menu closes, so the refresh inside closeMenu() already shows the new
    // reason.
    reason_ = reason;
    closeMenu();
    // closeMenu() returns early when no menu is open; this call shows the reason in that case too.
    refresh();
}

// Takes one step back: an open menu is closed first, and only the next call asks for the sheet to
// close. True means that the menu used up the step and the sheet stays.
bool ReportSheet::handleBack()
{
    if (menuOpen()) {
        closeMenu();
        return true;
    }
    emit closeRequested();
    return false;
}

void ReportSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        handleBack();
        // The event is not handed to the base class, so one key press stays one step back.
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ReportSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The new size is already in force when the filter sees the event, so refresh() can place the
    // counter by it. The event itself still goes on to the text box.
    if (watched == details_ && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void ReportSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The menu is no child of the sheet and does not follow it, so it is placed again by the
    // field's new position.
    placeMenu();
}

void ReportSheet::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeMenu();
}

void ReportSheet::paintEvent(QPaintEvent*)
{
    // The drag handle, 40 × 4, centred at the top of the header.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).line);
    painter.drawRoundedRect(QRectF((width() - 40) / 2.0, 8, 40, 4), 2, 2);
}

namespace {

// The bottom sheet of the report: at most 372 high (the window's height
// less 8, the desktop having no safe area and no on-screen keyboard), and
// back closes the menu before the sheet.
class ReportSheetOverlay : public BottomSheetOverlay {
public:
    ReportSheetOverlay(QWidget* host, ReportSheet* content, const BottomSheetOptions& options)
        : BottomSheetOverlay(host, content, options), content_(content)
    {
        setObjectName(QStringLiteral("reportSheetOverlay"));
        // The barrier is black at 153 of 255, or 60 %, in the dark theme and at 115, about 45 %,
        // in the light one.
        setBarrierColor(QColor(0, 0, 0, isDarkTheme(host) ? 153 : 115));
        // The sheet in the colours of the widgets' theme, as its content.
        setThemedStyleSheet(sheet(), [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QFrame#bottomSheet { background: %1; border-top-left-radius: %2px;"
                                  " border-top-right-radius: %2px; }")
                .arg(themed.surface.name())
                .arg(ReportSheet::kCornerRadius);
        });
        // Closes with an empty value, which showReportSheet() reads as no report.
        connect(this, &OverlayLayer::barrierClicked, this, [this] { close(QVariant()); });
        connect(this, &OverlayLayer::escapePressed, this, [this] {
            if (content_)
                content_->handleBack();
        });
        // Called here because a virtual call made by the base constructor cannot reach this
        // class's version.
        layoutContent();
    }

protected:
    void layoutContent() override
    {
        const int width = std::min(this->width(), 640);
        // A window 800 high gives the full 372, placed at 428; one of 300 gives 292. The lower
        // bound of 0 keeps the height from going negative in a window of less than 8.
        const int height = std::clamp(this->height() - 8, 0, ReportSheet::kMaxHeight);
        sheet()->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
    }

private:
    QPointer<ReportSheet> content_;
};

}  // namespace

QCoro::Task<std::optional<ReportSheetResult>> showReportSheet(QWidget* context, QString title)
{
    // `context` is used only here, before the wait, so it may be destroyed while the sheet is
    // open.
    QWidget* host = context ? context->window() : overlayHostFor(nullptr);
    if (!host)
        co_return std::nullopt;
    auto* sheet = new ReportSheet(title);
    BottomSheetOptions options;
    // Presses on the barrier and Escape are answered by ReportSheetOverlay's own connections,
    // which let Escape close the menu before the sheet.
    options.dismissible = false;
    options.cornerRadius = ReportSheet::kCornerRadius;
    options.margins = QMargins(0, 0, 0, 0);
    auto* overlay = new ReportSheetOverlay(host, sheet, options);
    // Both connections have the overlay as their receiver and so end with it. The result travels
    // inside the QVariant that closes the overlay.
    QObject::connect(sheet, &ReportSheet::submitted, overlay,
                     [overlay](const ReportSheetResult& result) { overlay->close(QVariant::fromValue(result)); });
    QObject::connect(sheet, &ReportSheet::closeRequested, overlay, [overlay] { overlay->close(QVariant()); });
    QCoro::Task<QVariant> closed = overlay->result();
    const QVariant answer = co_await std::move(closed);
    // An empty QVariant cannot be converted, so each way of closing without submitting ends here
    // as no result.
    if (!answer.canConvert<ReportSheetResult>())
        co_return std::nullopt;
    co_return answer.value<ReportSheetResult>();
}

}  // namespace quillo
