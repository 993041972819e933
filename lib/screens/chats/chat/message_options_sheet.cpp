/*
 * Shows the message options overlay: a blurred shot of the host, a copy of the bubble, an optional
 * reaction bar and a menu. showMessageOptions() creates the sheet, which grabs the host, builds
 * its children, lays them out and starts the opening transition; a timer brings in the bar and the
 * menu later. From then on two tweens drive the picture, through placeLayers() for the child
 * layers and paintEvent() for the rest. Menu entries, bar choices and dismissals all end in
 * choose(), which lets only the first one through. The sheet then plays its exit and deletes
 * itself once the transition is back at zero.
 */
#include "lib/screens/chats/chat/message_options_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/message_painting.h"
#include "lib/screens/chats/chat/quick_reaction_bar.h"
#include "lib/screens/chats/chat/remove_reaction_chip.h"
#include "lib/screens/chats/chat/visibility_tween.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillo {

namespace {

// Must stay equal to kEntryHeight in message_options_layout.cpp: the placement reserves the menu's
// height with that value, while the rows are stacked with this one.
constexpr int kRowHeight = 50;
constexpr int kRowPadding = 16;
constexpr int kIconSize = 19;
constexpr int kMenuRadius = 16;
// Serves both as the margin around the shadow image and, halved, as the blur's sigma, so a change
// here moves the two together.
constexpr int kShadowBlur = 32;
constexpr int kShadowDrop = 12;
constexpr qreal kBackdropSigma = 12.0;
constexpr qreal kBarrierOpacity = 0.55;
const QColor kDestructiveRed(0xFA, 0x51, 0x51);

// Maps fractions of the square to a point, so the icon paths below hold at every size.
QPointF at(const QRectF& r, qreal x, qreal y)
{
    return {r.left() + r.width() * x, r.top() + r.height() * y};
}

void drawOptionIcon(QPainter& painter, const QRectF& box, MessageOptionIcon icon, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    const qreal w = r.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen grows with the icon, 1.71 px for a 19 px square, and stops thinning at 1.5 px, which
    // is reached just below 17 px.
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.5, w * 0.09)));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case MessageOptionIcon::Reply:
    case MessageOptionIcon::Forward: {
        // The reply arrow points back; the forward arrow is its mirror image.
        const bool back = icon == MessageOptionIcon::Reply;
        // Replacing x by 1 - x mirrors the path without a painter transform: the tip at 0.14 moves
        // to 0.86.
        auto p = [&](qreal x, qreal y) { return at(r, back ? x : 1.0 - x, y); };
        QPainterPath path;
        path.moveTo(p(0.42, 0.2));
        path.lineTo(p(0.14, 0.46));
        path.lineTo(p(0.42, 0.72));
        path.moveTo(p(0.14, 0.46));
        path.cubicTo(p(0.62, 0.44), p(0.86, 0.56), p(0.86, 0.84));
        painter.drawPath(path);
        break;
    }
    case MessageOptionIcon::Copy:
        painter.drawRoundedRect(QRectF(at(r, 0.32, 0.3), at(r, 0.84, 0.88)), w * 0.08, w * 0.08);
        {
            // Only the left and top sides of the rear sheet are drawn. Nothing is filled here, so
            // a full outline would show through the front sheet.
            QPainterPath back;
            back.moveTo(at(r, 0.2, 0.7));
            back.lineTo(at(r, 0.2, 0.2));
            back.quadTo(at(r, 0.2, 0.12), at(r, 0.28, 0.12));
            back.lineTo(at(r, 0.68, 0.12));
            painter.drawPath(back);
        }
        break;
    case MessageOptionIcon::Download:
        painter.drawLine(at(r, 0.5, 0.12), at(r, 0.5, 0.64));
        painter.drawLine(at(r, 0.28, 0.44), at(r, 0.5, 0.66));
        painter.drawLine(at(r, 0.72, 0.44), at(r, 0.5, 0.66));
        painter.drawLine(at(r, 0.18, 0.86), at(r, 0.82, 0.86));
        break;
    case MessageOptionIcon::Open: {
        QPainterPath frame;
        frame.moveTo(at(r, 0.44, 0.16));
        frame.lineTo(at(r, 0.16, 0.16));
        frame.lineTo(at(r, 0.16, 0.84));
        frame.lineTo(at(r, 0.84, 0.84));
        frame.lineTo(at(r, 0.84, 0.56));
        painter.drawPath(frame);
        painter.drawLine(at(r, 0.46, 0.54), at(r, 0.86, 0.14));
        painter.drawLine(at(r, 0.6, 0.14), at(r, 0.86, 0.14));
        painter.drawLine(at(r, 0.86, 0.14), at(r, 0.86, 0.4));
        break;
    }
    case MessageOptionIcon::Pin: {
        // Turns the pin by 35 degrees around the centre of its square; without the two
        // translations it would swing around the painter's origin.
        painter.translate(r.center());
        painter.rotate(35);
        painter.translate(-r.center());
        QPainterPath head;
        head.moveTo(at(r, 0.36, 0.12));
        head.lineTo(at(r, 0.64, 0.12));
        head.lineTo(at(r, 0.6, 0.42));
        head.lineTo(at(r, 0.76, 0.6));
        head.lineTo(at(r, 0.24, 0.6));
        head.lineTo(at(r, 0.4, 0.42));
        head.closeSubpath();
        painter.drawPath(head);
        painter.drawLine(at(r, 0.5, 0.6), at(r, 0.5, 0.9));
        break;
    }
    case MessageOptionIcon::Edit:
        // These last two icons are drawn by drawMessageSymbol() with the painter as the caller
        // left it. The early return keeps the restore() at the end from running a second time for
        // one save().
        painter.restore();
        drawMessageSymbol(painter, box, MessageSymbol::Pencil, color);
        return;
    case MessageOptionIcon::Delete:
        painter.restore();
        drawMessageSymbol(painter, box, MessageSymbol::Delete, color);
        return;
    }
    painter.restore();
}

// One box blur along the rows (or the columns) of a premultiplied image,
// with the edges repeated.
void boxBlurPass(QImage& image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    if (length == 0)
        return;
    const int window = 2 * radius + 1;
    // Holds an untouched copy of the current line. The results are written into the same image,
    // and the sliding sums still need the old values of pixels already overwritten.
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        // The cast relies on a 32-bit pixel format, so the image has to be converted before it
        // comes here.
        auto pixel = [&](int i) -> QRgb* {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = *pixel(i);
        auto source = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, length - 1))]; };
        // The sums cover the 2 * radius + 1 pixels around the current one. Each step adds the
        // pixel entering on the right and drops the one leaving on the left, so the cost per pixel
        // does not grow with the radius. Colour sums cannot exceed the alpha sum in premultiplied
        // data, and dividing them all by the same window keeps it so.
        int a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = source(i);
            a += qAlpha(c);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
        for (int i = 0; i < length; ++i) {
            *pixel(i) = qRgba(r / window, g / window, b / window, a / window);
            // With radius 2 at i = 5 the sums hold pixels 3 to 7; pixel 3 leaves and pixel 8
            // enters, ready for i = 6.
            const QRgb out = source(i - radius);
            const QRgb in = source(i + radius + 1);
            a += qAlpha(in) - qAlpha(out);
            r += qRed(in) - qRed(out);
            g += qGreen(in) - qGreen(out);
            b += qBlue(in) - qBlue(out);
        }
    }
}

// Three box blurs approach a Gaussian; the radii are chosen so that their
// variances add up to sigma².
QImage gaussianBlurred(const QImage& source, qreal sigma)
{
    constexpr int kScale = 4;
    if (source.isNull())
        return source;
    // The blur works on a quarter of the size in each direction and the result stays that small,
    // so callers stretch it when drawing. Rounding up keeps at least one pixel for a tiny source:
    // 3 px gives 1, 314 px gives 79.
    const QSize small((source.width() + kScale - 1) / kScale, (source.height() + kScale - 1) / kScale);
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Sigma shrinks with the image. A sigma of 12 becomes 3, for which the formula gives 2.54,
    // rounded to 3, and so the radii 3, 3 and 2. Their variances 4 + 4 + 2 make 10, close to the
    // wanted 9.
    const qreal s = sigma / kScale;
    // A box of radius r has the variance r(r + 1) / 3.
    const int big = std::max(1, static_cast<int>(std::floor((std::sqrt(4.0 * s * s + 1.0) - 1.0) / 2.0 + 0.5)));
    const int radii[3] = {big, big, std::max(1, big - 1)};
    for (const int radius : radii) {
        boxBlurPass(image, radius, true);
        boxBlurPass(image, radius, false);
    }
    return image;
}

// A soft shadow of a rounded rectangle, drawn with `margin` on every side.
QImage roundedShadow(QSize size, qreal radius, const QColor& color, int margin)
{
    // The margin gives the blur room to run out; without it the shadow would end in a hard edge at
    // the border of the image.
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read for the blur.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    return gaussianBlurred(image, kShadowBlur / 2.0);
}

// Room around the bar for its own drop shadow.
constexpr int kBarShadowMargin = 16;

// Holds the bar or the menu while they fade in. A press on the bar or the
// menu stays with them, one beside them reaches the blur below.
class EntriesLayer : public QWidget {
public:
    // Hidden explicitly, so that showing the sheet does not show the layer too; placeLayers()
    // reveals it once it has a height.
    explicit EntriesLayer(QWidget* parent) : QWidget(parent) { hide(); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (childAt(event->position().toPoint()))
            event->accept();
        else
            event->ignore();
    }
};

}  // namespace

MessageOptionEntries messageOptionEntriesOf(const MessageOptionsInputs& inputs)
{
    // An entry counts as offered when its callback is set. These flags give the height that
    // layoutContent() reserves, while messageOptionMenuEntries() builds the actual rows, so a new
    // kind of entry has to be added to both or the card and its placement drift apart.
    MessageOptionEntries entries;
    entries.isMine = inputs.isMine;
    entries.isPinned = inputs.isPinned;
    entries.reply = static_cast<bool>(inputs.onReply);
    entries.forward = static_cast<bool>(inputs.onForward);
    entries.download = static_cast<bool>(inputs.onDownload);
    entries.open = static_cast<bool>(inputs.onOpen);
    // Counted as the menu shows it: a pin entry needs its action too.
    entries.pin = inputs.canPin && inputs.onTogglePin;
    entries.edit = static_cast<bool>(inputs.onEdit);
    entries.remove = static_cast<bool>(inputs.onDelete);
    const QString& type = inputs.message->type;
    entries.opens = type != QLatin1String("TRANSFER") && type != QLatin1String("RED_PACKET");
    return entries;
}

QList<MessageOptionEntry> messageOptionMenuEntries(bool canPin, bool isPinned, const MessageOptionsMenuActions& actions,
                                                   const AppLocalizations& texts)
{
    QList<MessageOptionEntry> entries;
    // Appends an entry only if it has an action. The order of the calls below is the order of the
    // rows in the menu.
    auto add = [&](const std::function<void()>& action, const char* zh, const char* en, MessageOptionIcon icon,
                   bool destructive = false) {
        if (action)
            entries.append({texts.pick(zh, en), icon, action, destructive});
    };
    add(actions.onReply, "回复", "Reply", MessageOptionIcon::Reply);
    add(actions.onForward, "转发", "Forward", MessageOptionIcon::Forward);
    // Copy shows even when the caller gave no action for it.
    entries.append({texts.pick("复制", "Copy"), MessageOptionIcon::Copy,
                    actions.onCopy ? actions.onCopy : std::function<void()>([] {}), false});
    add(actions.onDownload, "下载", "Download", MessageOptionIcon::Download);
    add(actions.onOpen, "打开", "Open", MessageOptionIcon::Open);
    if (canPin) {
        if (isPinned)
            add(actions.onTogglePin, "取消置顶", "Unpin", MessageOptionIcon::Pin);
        else
            add(actions.onTogglePin, "置顶", "Pin", MessageOptionIcon::Pin);
    }
    add(actions.onEdit, "编辑", "Edit", MessageOptionIcon::Edit);
    add(actions.onDelete, "删除", "Delete", MessageOptionIcon::Delete, true);
    return entries;
}

MessageOptionsMenuRow::MessageOptionsMenuRow(MessageOptionEntry entry, bool separated, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)), separated_(separated)
{
    setObjectName(QStringLiteral("messageOptionsRow"));
    setText(entry_.label);
    setAccessibleName(entry_.label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Reachable with the Tab key, but a click does not move the focus to the row, so no focus
    // highlight is left behind by the mouse.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (entry_.action)
            entry_.action();
    });
}

QSize MessageOptionsMenuRow::sizeHint() const
{
    return {250, kRowHeight};
}

void MessageOptionsMenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = entry_.destructive ? kDestructiveRed : palette().color(QPalette::WindowText);
    if (isDown() || underMouse() || hasFocus()) {
        // The highlight keeps inside the card's rounded corners.
        QPainterPath card;
        // The card's rectangle in this row's coordinates: the row at y = 100 sees the card start
        // at -100. Clipping to the whole card rounds only the corners the first and last rows
        // touch and leaves the middle rows square.
        const QRect cardRect = parentWidget() ? parentWidget()->rect().translated(-pos()) : rect();
        card.addRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius, kMenuRadius);
        painter.setClipPath(card);
        QColor tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(isDown() ? 0.1 : 0.05);
        painter.fillRect(rect(), tint);
        painter.setClipping(false);
    }
    // A separated row gives up its lowest pixel to the line, so label and icon are centred in what
    // remains.
    const QRect content = rect().adjusted(kRowPadding, 0, -kRowPadding, separated_ ? -1 : 0);
    // QRect::right() is the last pixel inside, hence the + 1. In a 250 px row the content spans 16
    // to 233, the icon starts at 215 and the label gets 191 px, which leaves a gap of 8.
    const QRect iconBox(content.right() + 1 - kIconSize, content.center().y() - kIconSize / 2, kIconSize, kIconSize);
    painter.setFont(appFont(15, QFont::DemiBold));
    painter.setPen(text);
    const QRect labelBox(content.left(), content.top(), iconBox.left() - 8 - content.left(), content.height());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(entry_.label, Qt::ElideRight, labelBox.width()));
    drawOptionIcon(painter, iconBox, entry_.icon, text);
    if (separated_) {
        // Without antialiasing the one-pixel line stays sharp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
    }
}

MessageOptionsMenu::MessageOptionsMenu(int width, bool canPin, bool isPinned, MessageOptionsMenuActions actions,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("messageOptionsMenu"));
    const QList<MessageOptionEntry> entries = messageOptionMenuEntries(canPin, isPinned, actions, appTextsOf(this));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The last row gets no separator, since the card's own border follows it. The rows are
        // children of the menu, which therefore deletes them.
        auto* row = new MessageOptionsMenuRow(entries.at(i), i + 1 < entries.size(), this);
        row->setGeometry(0, static_cast<int>(i) * kRowHeight, width, kRowHeight);
        rows_.append(row);
    }
    resize(width, fullHeight());
}

QStringList MessageOptionsMenu::labels() const
{
    QStringList labels;
    for (const MessageOptionsMenuRow* row : rows_)
        labels << row->entry().label;
    return labels;
}

MessageOptionsMenuRow* MessageOptionsMenu::rowLabelled(const QString& label) const
{
    for (MessageOptionsMenuRow* row : rows_) {
        if (row->entry().label == label)
            return row;
    }
    return nullptr;
}

void MessageOptionsMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px outline on whole pixels; on the edge itself half of it
    // would be cut off.
    const QRectF card = QRectF(0, 0, width(), fullHeight()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(themeColorsOf(this).surface);
    painter.drawRoundedRect(card, kMenuRadius, kMenuRadius);
}

void MessageOptionsMenu::mousePressEvent(QMouseEvent* event)
{
    // Keeps a press on the card from travelling up to the sheet, where it could count as a press
    // on the barrier.
    event->accept();
}

MessageOptionsSheet::MessageOptionsSheet(QWidget* host, MessageOptionsInputs inputs, MessageOptionsSheetOptions options)
    : OverlayLayer(host, true), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("messageOptionsSheet"));
    const AppLocalizations texts = appTextsOf(this);
    setAccessibleName(texts.pick("消息选项", "Message options"));
    const std::shared_ptr<AnimationClock> clock = options.animationClock ? options.animationClock : appAnimationClock();
    Clock& timers = options.timers ? *options.timers : appClock();
    const bool dark = isDarkTheme(host ? host : this);

    // The window as it stands now, under the barrier, blurred once: the
    // overlay reads its inputs once and so does its backdrop.
    if (host && host->width() > 0 && host->height() > 0) {
        // Has to happen before show(), or the sheet would end up in its own backdrop. The
        // barrier's tint is painted into the shot, so the blurred page is already dark when it
        // fades in.
        QImage shot = host->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, qRound(255 * kBarrierOpacity)));
        }
        // The shot is measured in device pixels. At a ratio of 2 the sigma becomes 24, which looks
        // the same on screen as 12 at a ratio of 1.
        backdrop_ = blurredBackdrop(shot, kBackdropSigma * shot.devicePixelRatio());
    }

    PartContext context;
    context.texts = texts;
    context.brightness = dark ? Brightness::Dark : Brightness::Light;
    context.clock = clock;
    context.timers = options.timers;
    MessageBubbleInputs bubble;
    bubble.message = inputs_.message;
    bubble.senderName = inputs_.senderName;
    bubble.showAvatar = true;
    // The copy looks like its row: a name line only where the chat passes
    // one (group chats), so the direct chat's copy is not pushed down and cut.
    bubble.showSenderName = inputs_.senderName.has_value();
    bubble.currentUserId = inputs_.myUserId;
    bubble_ = std::make_unique<MessageBubble>(bubble, context);
    bubble_->setChangeHandler([this](PaintedPart::Change) { update(); });

    const std::optional<QString> mine = myReactionEmoji(inputs_.message);
    // The full bar wins when reacting is allowed, and it is told the user's current emoji. The
    // chip appears only if reacting is not allowed but a reaction of the user's exists, so mine
    // holds a value wherever the chip is built.
    if (inputs_.canReact)
        barKind_ = MessageOptionsBar::Reactions;
    else if (mine)
        barKind_ = MessageOptionsBar::RemoveChip;

    barLayer_ = new EntriesLayer(this);
    barLayer_->setObjectName(QStringLiteral("messageOptionsBarLayer"));
    menuLayer_ = new EntriesLayer(this);
    menuLayer_->setObjectName(QStringLiteral("messageOptionsMenuLayer"));
    const auto react = inputs_.onReact;
    if (barKind_ == MessageOptionsBar::Reactions) {
        reactionBar_ = new QuickReactionBar(
            mine,
            [this, react](const QString& emoji) {
                choose([react, emoji] {
                    if (react)
                        react(emoji);
                });
            },
            barLayer_);
    } else if (barKind_ == MessageOptionsBar::RemoveChip) {
        removeChip_ = new RemoveReactionChip(
            *mine,
            [this, react] {
                // An empty optional stands for taking the reaction back. As with the bar above,
                // the sheet closes even if the caller gave no onReact.
                choose([react] {
                    if (react)
                        react(std::nullopt);
                });
            },
            barLayer_);
    }

    // Routes an action through choose(), so the sheet closes before the action runs. An empty
    // action stays empty; otherwise the menu would show a row for something the caller does not
    // offer.
    auto wrap = [this](const std::function<void()>& action) -> std::function<void()> {
        if (!action)
            return {};
        return [this, action] { choose(action); };
    };
    MessageOptionsMenuActions actions;
    actions.onReply = wrap(inputs_.onReply);
    actions.onForward = wrap(inputs_.onForward);
    actions.onCopy = wrap(inputs_.onCopy ? inputs_.onCopy : std::function<void()>([] {}));
    actions.onDownload = wrap(inputs_.onDownload);
    actions.onOpen = wrap(inputs_.onOpen);
    actions.onTogglePin = wrap(inputs_.onTogglePin);
    actions.onEdit = wrap(inputs_.onEdit);
    actions.onDelete = wrap(inputs_.onDelete);
    // The same width that placeMessageOptions() computes: 12 px free on each side and at most 250.
    const int menuWidth = std::max(0, std::min(width() - 24, 250));
    menu_ = new MessageOptionsMenu(menuWidth, inputs_.canPin, inputs_.isPinned, actions, menuLayer_);

    // Both tweens start at zero and must exist before layoutContent(), because placeLayers()
    // returns early while either is missing.
    transition_ = new VisibilityTween(kTransitionMs, false, clock, this);
    connect(transition_, &VisibilityTween::valueChanged, this, &MessageOptionsSheet::onTransition);
    entriesFade_ = new VisibilityTween(kEntriesFadeMs, false, clock, this);
    connect(entriesFade_, &VisibilityTween::valueChanged, this, [this] {
        placeLayers();
        update();
    });
    connect(this, &OverlayLayer::barrierClicked, this, &MessageOptionsSheet::dismiss);
    connect(this, &OverlayLayer::escapePressed, this, &MessageOptionsSheet::dismiss);

    layoutContent();
    // Taken before the sheet asks for the focus, or choose() would later try to give the focus
    // back to the sheet itself.
    previousFocus_ = QApplication::focusWidget();
    entriesTimer_ = timers.start(std::chrono::milliseconds(kEntriesDelayMs), [this] { showEntries(); });
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    transition_->setTarget(true);
}

MessageOptionsSheet::~MessageOptionsSheet()
{
    // Completes the waiting task even if the sheet is destroyed without choose() having run, so
    // that the caller is not left suspended.
    completer_.complete();
}

double MessageOptionsSheet::transitionProgress() const
{
    return transition_->value();
}

double MessageOptionsSheet::entriesProgress() const
{
    return entriesFade_->value();
}

void MessageOptionsSheet::dismiss()
{
    // A dismissal is a choice without an action and takes the same way out.
    choose({});
}

void MessageOptionsSheet::choose(const std::function<void()>& action)
{
    if (closing_)
        return;
    // Keeps the callable alive through the whole call, whatever happens meanwhile to the object
    // the reference points to.
    const std::function<void()> run = action;
    // Set before the transition turns around, because onTransition() reads it to tell the end of
    // the exit from the start of the entrance. It also makes a second click during the exit do
    // nothing.
    closing_ = true;
    entriesTimer_.reset();
    // The chat below takes the pointer again while the exit plays.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clearFocus();
    // Focus goes back before the action runs, so an action that focuses something else has the
    // last word.
    if (previousFocus_ && previousFocus_->isVisible())
        previousFocus_->setFocus(Qt::OtherFocusReason);
    transition_->setTarget(false);
    completer_.complete();
    if (run)
        run();
}

void MessageOptionsSheet::showEntries()
{
    entriesTimer_.reset();
    // The delay may run out when the sheet is already closing or hidden; the entries then stay
    // away.
    if (closing_ || !isVisible())
        return;
    entriesShown_ = true;
    entriesFade_->setTarget(true);
    placeLayers();
}

void MessageOptionsSheet::onTransition(double value)
{
    placeLayers();
    update();
    // The value is also zero while opening, hence the check of closing_. The signal comes from
    // transition_, a child of this sheet, so deletion has to wait until the emission is over.
    if (closing_ && value <= 0.0) {
        hide();
        deleteLater();
    }
}

void MessageOptionsSheet::layoutContent()
{
    const int menuHeight = messageOptionsMenuHeight(messageOptionEntriesOf(inputs_));
    // No insets are passed, so the parts keep just the 12 px edge from the sheet's own borders.
    placement_ = placeMessageOptions(inputs_.rowRect, size(), QMargins(), barKind_, inputs_.isMine, menuHeight);
    // The menu was built from an estimated width; if the placement settles on another one, the
    // card and its rows follow.
    if (menu_ && menu_->width() != placement_.menu.width()) {
        menu_->resize(placement_.menu.width(), menu_->fullHeight());
        for (MessageOptionsMenuRow* row : menu_->rows())
            row->resize(placement_.menu.width(), row->height());
    }
    placeLayers();
    update();
}

void MessageOptionsSheet::placeLayers()
{
    if (!barLayer_ || !menuLayer_ || !transition_ || !entriesFade_)
        return;
    // The entries' own fade sets the height, but the opacity also includes the transition. On
    // closing, bar and menu therefore fade out at full size instead of shrinking back.
    const double shown = entriesShown_ ? entriesFade_->value() : 0.0;
    const double opacity = shown * transition_->value();
    auto fade = [opacity](QWidget* layer) {
        // The effect costs a render per frame: gone once fully shown.
        if (opacity >= 1.0) {
            layer->setGraphicsEffect(nullptr);
            return;
        }
        // The layer owns its effect and setGraphicsEffect() deletes the previous one, so it is
        // looked up anew each time and no pointer to it is kept.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(layer->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(layer);
            layer->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    };

    // The bar grows up from the row, the menu down from it. The bar's layer
    // leaves room for the bar's shadow around the band it shows in.
    if (barKind_ != MessageOptionsBar::None) {
        const QRect full = placement_.bar;
        const int height = static_cast<int>(std::lround(full.height() * shown));
        // The band's lower edge stays put while its top rises: at half way a 56 px bar shows 28
        // px, starting 28 px below its final top.
        barBand_ = QRect(full.x(), full.y() + full.height() - height, full.width(), height);
        const int m = kBarShadowMargin;
        barLayer_->setGeometry(barBand_.adjusted(-m, -m, m, m));
        QWidget* bar = reactionBar_ ? static_cast<QWidget*>(reactionBar_) : static_cast<QWidget*>(removeChip_);
        if (bar) {
            const QSize hint = bar->sizeHint();
            const int w = std::min(hint.width() > 0 ? hint.width() : full.width(), full.width());
            const int h = std::min(hint.height() > 0 ? hint.height() : full.height(), full.height());
            // The bar may be narrower than the room reserved for it; it then sits on the message's
            // side, right for the user's own and left for others.
            const int x = inputs_.isMine ? full.width() - w : 0;
            // Offsets the moving layer so that the bar stands still on screen. With 28 of 56 px
            // shown, a full-height bar lies at m - 28 in a layer that starts 28 px lower plus the
            // margin, and so is uncovered from below.
            bar->setGeometry(m + x, m + height - full.height() + (full.height() - h) / 2, w, h);
        }
        barLayer_->setVisible(height > 0);
        fade(barLayer_);
    }
    const QRect menuRect = placement_.menu;
    const int menuHeight = static_cast<int>(std::lround(menuRect.height() * shown));
    menuLayer_->setGeometry(menuRect.x(), menuRect.y(), menuRect.width(), menuHeight);
    // The menu keeps its full size at the top of the layer, and the layer's growing height
    // uncovers it downwards.
    menu_->move(0, 0);
    menuLayer_->setVisible(menuHeight > 0);
    fade(menuLayer_);
}

void MessageOptionsSheet::mousePressEvent(QMouseEvent* event)
{
    // The copy of the bubble has no actions and is not the blur.
    if (placement_.bubble.contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    // Presses that a layer ignored arrive here too. The base class handles the rest, and its
    // barrierClicked signal leads to dismiss().
    OverlayLayer::mousePressEvent(event);
}

void MessageOptionsSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double progress = transition_->value();
    if (progress <= 0.0)
        return;
    // Painted unscaled over the whole sheet, so the strips that the smaller page leaves free along
    // its edges are dimmed as well.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * kBarrierOpacity * progress)));

    // The page fades in with the route and grows from 0.96 towards the
    // bottom corner on the message's side.
    painter.save();
    // An ease-out curve: the page grows quickly at first and settles slowly. An eased value of 0.5
    // gives a scale of 0.98.
    const double eased = cubicBezierEase(0.0, 0.0, 0.58, 1.0, progress);
    const qreal scale = 0.96 + 0.04 * eased;
    const QPointF anchor(inputs_.isMine ? width() : 0, height());
    // Moving the anchor to the origin and back makes the scaling leave that corner where it is.
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);
    painter.setOpacity(progress);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!backdrop_.isNull())
        painter.drawImage(QRectF(rect()), backdrop_);
    // The copy shows no more than the row's rectangle; whatever the bubble would paint beyond it
    // is cut off.
    painter.setClipRect(placement_.bubble);
    bubble_->paint(painter, placement_.bubble.topLeft(), std::max(1, placement_.bubble.width()));
    painter.restore();

    // The menu's shadow, faded with it.
    const double shown = (entriesShown_ ? entriesFade_->value() : 0.0) * progress;
    if (shown <= 0.0)
        return;
    const bool dark = isDarkTheme(this);
    const QColor shadow(0, 0, 0, qRound(255 * (dark ? 0.35 : 0.16)));
    auto drawShadow = [&](const QRect& box, qreal radius, ShadowCache& cache) {
        if (box.isEmpty())
            return;
        // Made once per size and theme: the shadow lies under the whole card
        // while the card grows, faded with it.
        if (cache.size != box.size() || cache.color != shadow) {
            cache.image = roundedShadow(box.size(), radius, shadow, kShadowBlur);
            cache.size = box.size();
            cache.color = shadow;
        }
        const QImage& image = cache.image;
        painter.save();
        painter.setOpacity(shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The box is widened by the same 32 px margin that roundedShadow() was given, then the
        // quarter-size image is stretched over it. A 250 by 200 menu gets a shadow of 314 by 264,
        // lying 12 px lower than the card.
        painter.drawImage(
            QRectF(box.translated(0, kShadowDrop).adjusted(-kShadowBlur, -kShadowBlur, kShadowBlur, kShadowBlur)),
            image);
        painter.restore();
    };
    // The bar draws its own shadow.
    drawShadow(placement_.menu, kMenuRadius, menuShadow_);
}

QCoro::Task<void> showMessageOptions(QWidget* context, MessageOptionsInputs inputs, MessageOptionsSheetOptions options)
{
    if (!messageOptionEntriesOf(inputs).opens)
        co_return;
    QWidget* host = overlayHostFor(context);
    if (!host)
        co_return;
    // Nothing here deletes the sheet: it goes by itself after its exit. It is not touched after
    // the await, since it may be gone by then.
    auto* sheet = new MessageOptionsSheet(host, std::move(inputs), options);
    QCoro::Task<void> closed = sheet->closed();
    // choose() completes the task before it calls the action and while the exit still plays, so
    // the end of this wait does not mean that either has finished.
    co_await std::move(closed);
}

QImage blurredBackdrop(const QImage& window, qreal sigma)
{
    // The result has a quarter of the window's size in each direction and is meant to be stretched
    // over the target; a null image comes back as it is.
    return gaussianBlurred(window, sigma);
}

}  // namespace quillo
