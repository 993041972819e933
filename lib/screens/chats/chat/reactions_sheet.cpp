/*
 * Draws the bottom sheet that lists who reacted to a message and handles its tabs and dragging.
 * ReactionsSheet owns the model: a tapped tab changes the model's selection and then rebuilds both
 * the tab strip and the reactor rows from it, rather than updating widgets in place. Mouse drags
 * on the sheet and on its list end in one routine, which splits the distance between the sheet's
 * height and the list's scroll position. The height is kept as a fraction of the window and passed
 * to the enclosing overlay, if there is one.
 */
#include "lib/screens/chats/chat/reactions_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/date_skeleton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace quillo {
namespace {

const QColor kAccent(0x17, 0x7E, 0xFE);
constexpr int kChipRadius = 18;
constexpr int kChipPadH = 12;
constexpr int kChipPadV = 6;
constexpr int kChipGap = 4;
constexpr int kStripHeight = 36;
constexpr int kSide = 16;
constexpr int kRowHeight = 56;
constexpr int kAvatar = 40;
// Limits and starting value of the sheet's height as a share of the window. kOpenFraction is used
// both for the sheet's own state and for the overlay's options, so that the first drag starts from
// the height actually shown.
constexpr qreal kMinFraction = 0.3;
constexpr qreal kMaxFraction = 0.9;
constexpr qreal kOpenFraction = 0.55;
// The time under a reactor's name, in the date library's default locale.
const char* const kTimePattern = "MMM d, HH:mm";
const char* const kTimeLocale = "en_US";

QFont chipEmojiFont()
{
    return appFont(14);
}

QFont chipLabelFont()
{
    return appFont(13, QFont::DemiBold);
}

QFont chipCountFont()
{
    return appFont(12, QFont::DemiBold);
}

// The grey drag handle, 36 × 4 and rounded.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("reactionsSheetHandle"));
        setFixedHeight(4);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).searchIcon);
        painter.drawRoundedRect(QRectF(width() / 2.0 - 18, 0, 36, 4), 2, 2);
    }
};

// A 1-pixel line in the middle of `height` pixels.
class DividerLine : public QWidget {
public:
    DividerLine(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // With a height of 16 the line lies at y 8; with a height of 1, as between rows, it lies
        // at y 0 and fills the widget.
        painter.fillRect(QRect(0, height() / 2, width(), 1), themeColorsOf(this).line);
    }
};

// One reactor: the avatar, the name with the time below it when known, and
// the emoji at the end. It has no action.
class ReactorRow : public QWidget {
public:
    ReactorRow(const ReactionDetail& reactor, const QString& name, QWidget* parent)
        : QWidget(parent), name_(name), emoji_(reactor.emoji)
    {
        setObjectName(QStringLiteral("reactorRow"));
        setFixedHeight(kRowHeight);
        // Without a time, time_ stays empty, and paintEvent then centres the name alone.
        if (reactor.reactedAt)
            time_ = formatDatePattern(reactor.reactedAt->toLocalTime(), QString::fromLatin1(kTimePattern),
                                      QString::fromLatin1(kTimeLocale));
        UserAvatarConfig avatar;
        avatar.name = name;
        avatar.avatarUrl = reactor.user.avatarUrl;
        avatar.size = kAvatar;
        avatar.deleted = reactor.user.deletedAt.has_value();
        avatar_ = new UserAvatar(avatar, this);
        // Centres the 40 px avatar in the 56 px row, leaving 8 px above and below. The text and
        // the emoji are painted, not child widgets.
        avatar_->move(0, (kRowHeight - kAvatar) / 2);
        setAccessibleName(name);
        setAccessibleDescription(time_);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppThemeColors& colors = themeColorsOf(this);
        const QFont emojiFont = appFont(20);
        const int emojiWidth = QFontMetrics(emojiFont).horizontalAdvance(emoji_);
        const int left = kAvatar + kSide;
        // What is left for the text once the avatar, the emoji and a gap beside each are taken
        // off: a row 400 wide with an emoji of 24 leaves 400 - 56 - 24 - 16 = 304. The lower bound
        // of 0 keeps a very narrow row from producing a negative width.
        const int room = std::max(0, width() - left - emojiWidth - kSide);
        const QFont nameFont = appFont(14, QFont::DemiBold);
        const QFont timeFont = appFont(12);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics timeMetrics(timeFont);
        // Name and time are centred as one block. Heights of 20 and 16 give 20 + 16 + 2 = 38, so
        // the name starts at y 9 in a 56 px row and the time at y 31.
        const int block = nameMetrics.height() + (time_.isEmpty() ? 0 : timeMetrics.height() + 2);
        int y = (height() - block) / 2;
        painter.setFont(nameFont);
        painter.setPen(colors.appBarText);
        painter.drawText(QRect(left, y, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(name_, Qt::ElideRight, room));
        if (!time_.isEmpty()) {
            y += nameMetrics.height() + 2;
            painter.setFont(timeFont);
            painter.setPen(colors.secondaryText);
            painter.drawText(QRect(left, y, room, timeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, time_);
        }
        painter.setFont(emojiFont);
        painter.drawText(QRect(width() - emojiWidth, 0, emojiWidth, height()), Qt::AlignCenter, emoji_);
    }

private:
    QString name_;
    QString emoji_;
    QString time_;
    UserAvatar* avatar_ = nullptr;
};

QScrollArea* makeScrollArea(const QString& name, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // Stretches the content to at least the viewport's size. The trailing stretch in the rows'
    // layout and the centred empty text both depend on that.
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    // The sheet's own colour shows through.
    area->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    return area;
}

// Finds the nearest enclosing overlay, starting at the parent. The result is null while the sheet
// has no overlay around it, so callers must check it.
BottomSheetOverlay* overlayOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<BottomSheetOverlay*>(w))
            return overlay;
    }
    return nullptr;
}

}  // namespace

// A chip's selected state is fixed at construction; ReactionsSheet shows a new selection by
// replacing the chips.
ReactionTabChip::ReactionTabChip(std::optional<QString> emoji, std::optional<QString> label, qint64 count,
                                 bool selected, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), emoji_(std::move(emoji)), label_(std::move(label)), count_(count), selected_(selected),
      onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("reactionTabChip"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_.value_or(emoji_.value_or(QString())) + QLatin1Char(' ') + QString::number(count_));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a chip made without a callback just does
        // nothing.
        if (onTap_)
            onTap_();
    });
}

// Must add up the same parts, in the same fonts, as paintEvent, or the count is cut off. An emoji
// 18 wide with a count 8 wide needs 2 * 12 + 18 + 4 + 8 = 54. The height follows the tallest font
// in use plus the vertical padding.
QSize ReactionTabChip::sizeHint() const
{
    int width = 2 * kChipPadH;
    int height = QFontMetrics(chipCountFont()).height();
    if (emoji_) {
        width += QFontMetrics(chipEmojiFont()).horizontalAdvance(*emoji_);
        height = std::max(height, QFontMetrics(chipEmojiFont()).height());
        if (!label_)
            width += kChipGap;
    }
    if (label_) {
        width += QFontMetrics(chipLabelFont()).horizontalAdvance(*label_) + kChipGap;
        height = std::max(height, QFontMetrics(chipLabelFont()).height());
    }
    width += QFontMetrics(chipCountFont()).horizontalAdvance(QString::number(count_));
    return {width, height + 2 * kChipPadV};
}

void ReactionTabChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Half the height gives fully round ends, capped at kChipRadius: a chip 32 high gets 16.
    const qreal radius = std::min<qreal>(kChipRadius, height() / 2.0);
    // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
        painter.setPen(QPen(kAccent, 1));
        painter.setBrush(kAccent);
    } else {
        // The light theme's #E2E9F5, #14213D and #5B6882; their dark twins
        // keep the unselected tabs readable on the dark sheet.
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(pill, radius, radius);
    const QColor labelColor = selected_ ? QColor(Qt::white) : colors.appBarText;
    const QColor countColor = selected_ ? QColor(Qt::white) : colors.secondaryText;
    // x moves from part to part. The gap comes just before the count: after the label if there is
    // one, else after the emoji.
    qreal x = kChipPadH;
    if (emoji_) {
        painter.setFont(chipEmojiFont());
        painter.setPen(labelColor);
        const int w = QFontMetrics(chipEmojiFont()).horizontalAdvance(*emoji_);
        painter.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, *emoji_);
        x += w;
        if (!label_)
            x += kChipGap;
    }
    if (label_) {
        painter.setFont(chipLabelFont());
        painter.setPen(labelColor);
        const int w = QFontMetrics(chipLabelFont()).horizontalAdvance(*label_);
        painter.drawText(QRectF(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, *label_);
        x += w + kChipGap;
    }
    painter.setFont(chipCountFont());
    painter.setPen(countColor);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
}

ReactionsSheet::ReactionsSheet(QList<ReactionDetail> reactors, std::optional<QString> initialEmoji, qint64 total,
                               QWidget* parent)
    : QWidget(parent),
      model_(std::move(reactors), std::move(initialEmoji), static_cast<int>(std::clamp<qint64>(total, 0, INT_MAX))),
      total_(total), fraction_(kOpenFraction)
{
    setObjectName(QStringLiteral("reactionsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(new DragHandle(this));
    column->addSpacing(12);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(kSide, 0, kSide, 0);
    header->setSpacing(8);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("reactionsSheetTitle"));
    title_->setFont(appFont(16, QFont::Bold));
    header->addWidget(title_);
    badge_ = new QLabel(QString::number(total_), this);
    badge_->setObjectName(QStringLiteral("reactionsSheetBadge"));
    badge_->setFont(appFont(12, QFont::Bold));
    QColor faint = kAccent;
    faint.setAlphaF(0.12);
    // The theme argument is unused because both badge colours come from the accent, which is the
    // same in every theme. The colour `faint` is captured by value, as the callback may outlive
    // this constructor.
    setThemedStyleSheet(badge_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QLabel#reactionsSheetBadge { color: %1; background: %2;"
                              " border-radius: 10px; padding: 2px 8px; }")
            .arg(cssColor(kAccent), cssColor(faint));
    });
    header->addWidget(badge_);
    header->addStretch();
    column->addLayout(header);
    column->addSpacing(10);

    tabStrip_ = makeScrollArea(QStringLiteral("reactionsSheetTabs"), this);
    tabStrip_->setFixedHeight(kStripHeight);
    tabStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bar does not stop scrolling: eventFilter still moves the strip through the hidden
    // bar's value.
    tabStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(tabStrip_);
    column->addWidget(new DividerLine(16, this));

    list_ = makeScrollArea(QStringLiteral("reactionsSheetList"), this);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filters go in only after tabStrip_ and list_ are both set, because eventFilter reads
    // both whichever viewport the event is for.
    list_->viewport()->installEventFilter(this);
    tabStrip_->viewport()->installEventFilter(this);
    column->addWidget(list_, 1);

    new TextsWatcher(this, [this] { applyTexts(); });
    applyTexts();  // also builds the tabs and the rows
}

void ReactionsSheet::applyTexts()
{
    title_->setText(appTextsOf(this).pick("表情回应", "Reactions"));
    // The empty list's text is the only other text that follows the language.
    rebuild();
}

QStringList ReactionsSheet::shownNames() const
{
    return names_;
}

QString ReactionsSheet::badgeText() const
{
    return badge_->text();
}

// The model must change first, since rebuild reads the selection back from it. An empty emoji
// selects "All".
void ReactionsSheet::select(const QString& emoji)
{
    model_.select(emoji);
    rebuild();
}

// Recreates the chips and rows from the model. It runs at construction, through applyTexts and
// after each selection. tabs_, rows_ and names_ are refilled together with the widgets, so
// pointers taken earlier from tabChips() or rows() must not be kept across a call.
void ReactionsSheet::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);

    // The old widgets go on the next turn: a tab's own tap runs this.
    if (QWidget* old = tabStrip_->takeWidget())
        old->deleteLater();
    tabs_.clear();
    tabRow_ = new QWidget();
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(kSide, 0, kSide, 0);
    row->setSpacing(8);
    const QString selected = model_.selectedEmoji();
    // This count is the total given to the sheet, not the number of rows, so it can differ from
    // the sum of the other tabs when fewer reactors were fetched.
    tabs_.append(new ReactionTabChip(
        std::nullopt, QStringLiteral("All"), total_, selected.isEmpty(), [this] { select(QString()); }, tabRow_));
    for (const ReactionTab& tab : model_.tabs()) {
        const QString emoji = tab.emoji;
        // A reactor the server sent no emoji for has a tab of its own; it
        // is never lit together with "All", which the empty selection means.
        const bool lit = !emoji.isEmpty() && selected == emoji;
        // The emoji is captured by value because the chip's callback outlives this loop.
        tabs_.append(new ReactionTabChip(
            emoji, std::nullopt, tab.count, lit, [this, emoji] { select(emoji); }, tabRow_));
    }
    for (ReactionTabChip* chip : tabs_)
        row->addWidget(chip, 0, Qt::AlignVCenter);
    row->addStretch();
    // Called once the layout is filled, as QScrollArea needs the layout in place before it takes
    // the widget. The scroll area then owns tabRow_ and, through it, the chips.
    tabStrip_->setWidget(tabRow_);

    if (QWidget* old = list_->takeWidget())
        old->deleteLater();
    rows_.clear();
    names_.clear();
    auto* content = new QWidget();
    auto* lines = new QVBoxLayout(content);
    lines->setSpacing(0);
    // The current time is read once per rebuild, so all rows without a time are placed by the same
    // instant.
    const QList<ReactionDetail> shown = model_.shownRows(QDateTime::currentDateTimeUtc());
    if (shown.isEmpty()) {
        lines->setContentsMargins(kSide, 0, kSide, 0);
        auto* empty = new QLabel(texts.pick("暂无表情回应", "No reactions yet"), content);
        empty->setObjectName(QStringLiteral("reactionsSheetEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        lines->addWidget(empty, 1);
    } else {
        lines->setContentsMargins(kSide, 8, kSide, 8);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (i > 0)
                lines->addWidget(new DividerLine(1, content));
            const QString name = ReactionsSheetModel::rowName(shown.at(i), texts);
            auto* line = new ReactorRow(shown.at(i), name, content);
            lines->addWidget(line);
            rows_.append(line);
            names_.append(name);
        }
        // Takes up the spare height, so a few fixed-height rows stay at the top of the list.
        lines->addStretch();
    }
    list_->setWidget(content);
    // The empty text's label is new after each rebuild and has no colour of its own yet.
    applyColors();
}

// Only the empty text needs this; the rows and chips look up the theme colours whenever they
// paint. The label is found by object name, so the name here must match the one set in rebuild.
void ReactionsSheet::applyColors()
{
    if (QWidget* content = list_->widget()) {
        if (auto* empty = content->findChild<QLabel*>(QStringLiteral("reactionsSheetEmpty"))) {
            QPalette palette = empty->palette();
            palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
            empty->setPalette(palette);
        }
    }
}

void ReactionsSheet::changeEvent(QEvent* event)
{
    // applyColors sets the palette of the child label only, so it does not bring this handler back
    // in a loop.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

// The height that turns drag pixels into a fraction. It prefers the overlay because that is what
// receives the fraction; the window is the fallback when there is none.
qreal ReactionsSheet::windowHeight() const
{
    if (const BottomSheetOverlay* overlay = overlayOf(this))
        return overlay->height();
    const QWidget* top = window();
    return top ? top->height() : height();
}

void ReactionsSheet::setHeightFraction(qreal fraction)
{
    // Clamps every request, so callers may pass a value beyond the limits. The fraction is stored
    // even without an overlay.
    fraction_ = std::clamp(fraction, kMinFraction, kMaxFraction);
    applyHeight();
}

void ReactionsSheet::applyHeight()
{
    if (BottomSheetOverlay* overlay = overlayOf(this))
        overlay->setHeightFraction(fraction_);
}

void ReactionsSheet::dragBy(qreal dy)
{
    const qreal window = windowHeight();
    // A zero height would be a division by zero below.
    if (window <= 0 || dy == 0)
        return;
    QScrollBar* scroll = list_->verticalScrollBar();
    if (dy < 0) {
        // In a window 1000 high at 0.55, a drag of -400 has 350 px of room to grow: the sheet
        // reaches 0.9 and the remaining 50 px scroll the list. At 0.9 the room is 0 and the whole
        // drag scrolls.
        const qreal grow = std::min(-dy, (kMaxFraction - fraction_) * window);
        if (grow > 0)
            setHeightFraction(fraction_ + grow / window);
        const qreal rest = -dy - std::max<qreal>(0, grow);
        if (rest > 0)
            scroll->setValue(scroll->value() + qRound(rest));
        return;
    }
    // With the list scrolled by 30, a drag of 100 first takes it back to 0, and the other 70 px
    // shrink the sheet: in a window 1000 high, from 0.55 to 0.48. Anything past the lower limit is
    // cut off by setHeightFraction.
    const int back = std::min(scroll->value(), qRound(dy));
    scroll->setValue(scroll->value() - back);
    const qreal rest = dy - back;
    if (rest > 0)
        setHeightFraction(fraction_ - rest / window);
}

bool ReactionsSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The tab strip scrolls sideways, also under an ordinary mouse wheel.
    if (watched == tabStrip_->viewport() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // A sideways delta wins; otherwise the vertical one is used. A notch down of -120 moves
        // the strip 60 px to the right, and the scroll bar keeps the value within its range.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = tabStrip_->horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        return true;
    }
    // The list shares the sheet's drag: a drag on it resizes the sheet first.
    if (watched == list_->viewport()) {
        switch (event->type()) {
        // The event's local position belongs to the viewport, but the handlers read only the
        // global one, so no mapping is needed. Returning true keeps the scroll area from handling
        // the event as well; wheel events on the list are not caught and scroll it as usual.
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<QMouseEvent*>(event)); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReactionsSheet::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates are used because the sheet changes size during the drag, which would
    // shift positions measured inside it.
    if (event->button() == Qt::LeftButton)
        dragLastY_ = event->globalPosition().y();
    event->accept();
}

void ReactionsSheet::mouseMoveEvent(QMouseEvent* event)
{
    // Empty unless a left press started a drag, so plain pointer movement changes nothing.
    if (!dragLastY_)
        return;
    const qreal y = event->globalPosition().y();
    const qreal dy = y - *dragLastY_;
    // Stored on each move so that each step counts once: 300, 290, 270 gives drags of -10 and -20.
    dragLastY_ = y;
    dragBy(dy);
    event->accept();
}

void ReactionsSheet::mouseReleaseEvent(QMouseEvent* event)
{
    dragLastY_.reset();
    event->accept();
}

QSize ReactionsSheet::sizeHint() const
{
    return {640, 480};
}

// The reactors and the emoji are taken by value because a coroutine's reference parameters could
// dangle after it suspends.
QCoro::Task<void> showReactionsSheet(QWidget* context, QList<ReactionDetail> reactors, std::optional<QString> emoji,
                                     qint64 total)
{
    auto* content = new ReactionsSheet(std::move(reactors), std::move(emoji), total);
    BottomSheetOptions options;
    options.useRootNavigator = true;
    options.cornerRadius = 16;
    options.heightFraction = kOpenFraction;
    // No margins, since the sheet pads its own parts and the tab strip has to scroll from edge to
    // edge.
    options.margins = QMargins();
    QCoro::Task<QVariant> shown = showBottomSheet(context, content, options);
    // The overlay's result is ignored; the wait only tells the caller that the sheet has closed.
    co_await std::move(shown);
}

}  // namespace quillo
