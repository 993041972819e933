/*
 * Provides the meeting room's small hand-painted widgets and the glyph drawing they share.
 * paintMeetingIcon draws a glyph into whatever box it is given, and MeetingIconView wraps it as a
 * widget whose colour is supplied from outside. Request rows, participant rows and the queue
 * footer are built from their data at construction and report taps through std::function callbacks
 * that may be empty. Label colours are set by a restyle or apply function that is registered with
 * followTheme and also called once directly, while painted shapes read their colours in
 * paintEvent.
 */
#include "lib/meetings/views/meeting_room_widgets.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/calls/views/call_visuals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

// The outline is laid out on a 24-unit grid. The scale u comes from the box width alone, so a box
// that is not square does not distort the hand. In a 20 px box u is 0.833, and the grid point (12,
// 21) lands at (10, 17.5).
void paintHand(QPainter& painter, const QRectF& box, const QColor& color, bool filled)
{
    const qreal u = box.width() / 24.0;
    auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    QPainterPath palm;
    palm.moveTo(at(7, 12));
    // Each finger is an edge up, a curved tip and an edge down. The next finger starts by going
    // back up along that edge, so the stroke itself draws the separating line between them.
    palm.lineTo(at(7, 5));
    palm.quadTo(at(8.25, 3.5), at(9.5, 5));
    palm.lineTo(at(9.5, 11));
    palm.lineTo(at(9.5, 3.5));
    palm.quadTo(at(10.75, 2), at(12, 3.5));
    palm.lineTo(at(12, 11));
    palm.lineTo(at(12, 4.5));
    palm.quadTo(at(13.25, 3), at(14.5, 4.5));
    palm.lineTo(at(14.5, 11.5));
    palm.lineTo(at(14.5, 7));
    palm.quadTo(at(15.75, 5.5), at(17, 7));
    palm.lineTo(at(17, 15));
    // From here the path rounds the bottom of the palm and comes back up along the thumb to near
    // its start.
    palm.quadTo(at(17, 21), at(12, 21));
    palm.quadTo(at(8.5, 21), at(6.5, 17.5));
    palm.lineTo(at(4.5, 13.5));
    palm.quadTo(at(5.5, 11.5), at(7, 13));
    palm.closeSubpath();
    QPen pen(color, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // The stroke is drawn in both variants, so the filled hand has the same outer size as the
    // outlined one; the fill just covers the lines between the fingers.
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawPath(palm);
}

void paintSlash(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal u = box.width() / 24.0;
    painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap));
    // Runs diagonally with 4 units left free at both corners: in a 24 px box from (4, 4) to (20,
    // 20).
    painter.drawLine(QPointF(box.left() + 4 * u, box.top() + 4 * u),
                     QPointF(box.right() - 4 * u, box.bottom() - 4 * u));
}

}  // namespace

void paintMeetingIcon(QPainter& painter, const QRectF& box, MeetingGlyph icon, const QColor& color)
{
    // The glyph branches change the pen and the brush. Saving and restoring lets callers keep
    // painting with the state they had set up.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case MeetingGlyph::microphone:
    // Both microphone values draw the same picture, so for these two the difference on screen
    // comes from the colour passed in.
    case MeetingGlyph::microphoneFilled: paintCallIcon(painter, box, CallIcon::microphone, color); break;
    case MeetingGlyph::microphoneOff: paintCallIcon(painter, box, CallIcon::microphoneOff, color); break;
    case MeetingGlyph::hand: paintHand(painter, box, color, false); break;
    case MeetingGlyph::handFilled: paintHand(painter, box, color, true); break;
    case MeetingGlyph::hourglass: paintCallIcon(painter, box, CallIcon::hourglass, color); break;
    case MeetingGlyph::speaker: paintCallIcon(painter, box, CallIcon::speaker, color); break;
    case MeetingGlyph::speakerOff:
        // Composed from two drawings: the plain speaker first, then the slash over it in the same
        // colour.
        paintCallIcon(painter, box, CallIcon::speaker, color);
        paintSlash(painter, box, color);
        break;
    case MeetingGlyph::hangUp: paintCallIcon(painter, box, CallIcon::callEnd, color); break;
    case MeetingGlyph::personRemove: {
        // The person is drawn into the left 80 % of the box to make room for a minus sign. In a 24
        // px box the person's area spans x = 0 to 19.2, and the minus runs from x = 18 to 23 at y
        // = 10.
        const QRectF person(box.left(), box.top(), box.width() * 0.8, box.height());
        paintCallIcon(painter, person, CallIcon::person, color);
        const qreal u = box.width() / 24.0;
        painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.right() - 6 * u, box.top() + 10 * u),
                         QPointF(box.right() - u, box.top() + 10 * u));
        break;
    }
    }
    painter.restore();
}

QColor meetingDestructiveColor(const QWidget* widget)
{
    // The dark theme gets a lighter red. The widget is needed just to find out which theme
    // applies.
    return isDarkTheme(widget) ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xFA, 0x51, 0x51);
}

// ------------------------------------------------------------------ icon

MeetingIconView::MeetingIconView(MeetingGlyph icon, QColor color, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(std::move(color))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so an icon inside a tappable row does not swallow
    // the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The colour is stored and not looked up, so the view does not follow the theme by itself. Its
// owner has to call this again on a theme change, as the restyle and apply functions below do.
void MeetingIconView::set(MeetingGlyph icon, QColor color)
{
    icon_ = icon;
    color_ = std::move(color);
    update();
}

void MeetingIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMeetingIcon(painter, QRectF(rect()), icon_, color_);
}

// -------------------------------------------------------- section header

MeetingSectionHeader::MeetingSectionHeader(const QString& text, bool queue, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingSectionHeader"));
    auto* layout = new QHBoxLayout(this);
    // Rows in the queue have wider insets than those in the participant list, so the header's
    // margins are chosen by where it stands.
    if (queue)
        layout->setContentsMargins(16, 10, 16, 2);
    else
        layout->setContentsMargins(12, 8, 12, 2);
    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(appFont(11, QFont::DemiBold));
    layout->addWidget(label_);
    // Colour is the one thing refreshed later; the header text stays as passed in.
    auto restyle = [this] {
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
        label_->setPalette(palette);
    };
    followTheme(this, restyle);
    restyle();
}

// -------------------------------------------------------- request button

MeetingRequestButton::MeetingRequestButton(const QString& text, bool filled, QWidget* parent)
    : QAbstractButton(parent), filled_(filled)
{
    setText(text);
    setFont(appFont(11, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(32);
    // With both directions fixed, layouts give the button exactly its sizeHint and do not stretch
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MeetingRequestButton::sizeHint() const
{
    // The 26 px are 13 of padding on either side of the text: a label 40 px wide gives a button of
    // 66 by 32.
    return QSize(fontMetrics().horizontalAdvance(text()) + 26, 32);
}

void MeetingRequestButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // The opacity is set before anything is drawn, so background and text fade together when the
    // button is disabled.
    if (!isEnabled())
        painter.setOpacity(0.45);
    QColor fill = meetingAccentColor();
    QColor ink = Qt::white;
    if (!filled_) {
        // The plain variant uses the text colour at 8 % as its background, which yields a faint
        // tint on light and dark surfaces alike.
        fill = colors.appBarText;
        fill.setAlphaF(0.08);
        ink = colors.appBarText;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect());
    // A radius of half the height makes the ends semicircles, 16 px for the usual height of 32.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

// ----------------------------------------------------------- request row

MeetingRequestRow::MeetingRequestRow(const MeetingParticipantRowModel& row, const QString& note, bool reviewing,
                                     std::function<void(bool approve)> onDecide, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingRequestRow"));
    const AppLocalizations texts = appTextsOf(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(0);
    UserAvatarConfig avatar;
    avatar.name = row.name;
    // The URL is passed on only when there is one; otherwise the avatar has the name to go by.
    if (!row.avatarUrl.isEmpty())
        avatar.avatarUrl = row.avatarUrl;
    avatar.size = 36;
    layout->addWidget(new UserAvatar(avatar, this));
    layout->addSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    name_ = new QLabel(row.name, this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(14, QFont::Bold));
    note_ = new QLabel(note, this);
    note_->setTextFormat(Qt::PlainText);
    note_->setFont(appFont(11));
    column->addWidget(name_);
    column->addWidget(note_);
    // The stretch factor gives the spare width to the texts and keeps both buttons at the right
    // edge.
    layout->addLayout(column, 1);
    layout->addSpacing(8);
    reject_ = new MeetingRequestButton(texts.pick("拒绝", "Reject"), false, this);
    reject_->setObjectName(QStringLiteral("meetingRejectButton"));
    layout->addWidget(reject_, 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    approve_ = new MeetingRequestButton(texts.pick("同意", "Approve"), true, this);
    approve_->setObjectName(QStringLiteral("meetingApproveButton"));
    layout->addWidget(approve_, 0, Qt::AlignVCenter);
    // While a decision is being processed both buttons are off, so a second tap cannot send
    // another or an opposite decision from this row.
    reject_->setEnabled(!reviewing);
    approve_->setEnabled(!reviewing);
    // The callback is captured by value in each connection and not kept as a member. Reject passes
    // false and Approve passes true.
    connect(reject_, &QAbstractButton::clicked, this, [onDecide] {
        if (onDecide)
            onDecide(false);
    });
    connect(approve_, &QAbstractButton::clicked, this, [onDecide] {
        if (onDecide)
            onDecide(true);
    });
    auto restyle = [this] {
        const AppThemeColors& colors = themeColorsOf(this);
        QPalette palette = name_->palette();
        palette.setColor(QPalette::WindowText, colors.appBarText);
        name_->setPalette(palette);
        palette.setColor(QPalette::WindowText, colors.secondaryText);
        note_->setPalette(palette);
    };
    followTheme(this, restyle);
    restyle();
}

// ---------------------------------------------------------- queue footer

MeetingQueueFooter::MeetingQueueFooter(const MeetingQueuePage& page, std::function<void()> onLoadMore, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingQueueFooter"));
    // A missing cursor and an empty one both mean there is no further page. This test comes before
    // the loading one, so a page without a cursor takes no space even if it is marked as loading.
    if (!page.nextCursor.has_value() || page.nextCursor->isEmpty()) {
        look_ = Look::empty;
        setFixedHeight(0);
        return;
    }
    // No child widgets are created in this state: paintEvent draws the indicator, and the early
    // return leaves out the button.
    if (page.loadingMore) {
        look_ = Look::loading;
        // A small indicator with 12 px around it.
        setFixedHeight(18 + 24);
        return;
    }
    look_ = Look::loadMore;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* button = new QPushButton(appTextsOf(this).pick("加载更多", "Load more"), this);
    button->setObjectName(QStringLiteral("meetingLoadMore"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(13, QFont::DemiBold));
    // The lambda ignores the theme colours, so the link has the same blue in light and dark.
    setThemedStyleSheet(button, [](const AppThemeColors&) {
        return QStringLiteral("QPushButton { border: none; background: transparent; color: #177EFE; padding: 6px; }");
    });
    connect(button, &QPushButton::clicked, this, [onLoadMore] {
        if (onLoadMore)
            onLoadMore();
    });
    button_ = button;
    layout->addWidget(button, 0, Qt::AlignCenter);
}

void MeetingQueueFooter::paintEvent(QPaintEvent*)
{
    if (look_ != Look::loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred horizontally and 12 px from the top, which matches the height of 42 set in the
    // constructor: 12 + 18 + 12. At a width of 300 the ring spans x = 141 to 159.
    const QRectF ring(width() / 2.0 - 9, 12, 18, 18);
    QColor track = themeColorsOf(this).line;
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(meetingAccentColor(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc therefore starts at twelve o'clock (90) and covers 100 degrees clockwise because of the
    // minus sign.
    painter.drawArc(ring, 90 * 16, -100 * 16);
}

// ---------------------------------------------------- participant avatar

MeetingParticipantAvatar::MeetingParticipantAvatar(const QString& name, const QString& avatarUrl, bool speaking,
                                                   QWidget* parent)
    : QWidget(parent), speaking_(speaking)
{
    // The 40 px picture has 3 px around it on every side for the ring. That space is reserved even
    // when nobody is speaking, so names line up across rows with and without a ring.
    setFixedSize(46, 46);
    UserAvatarConfig config;
    config.name = name;
    if (!avatarUrl.isEmpty())
        config.avatarUrl = avatarUrl;
    config.size = 40;
    avatar_ = new UserAvatar(config, this);
    avatar_->move(3, 3);
}

void MeetingParticipantAvatar::paintEvent(QPaintEvent*)
{
    if (!speaking_)
        return;
    // A 2 px ring of the accent, 3 px out from the 40 px picture.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(meetingAccentColor(), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on the ellipse's edge at x = 1, so it covers x = 0 to 2. With the
    // picture starting at 3, a 1 px gap remains between the two.
    painter.drawEllipse(QRectF(1, 1, 44, 44));
}

// ----------------------------------------------------------- admin badge

MeetingAdminBadge::MeetingAdminBadge(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("meetingAdminBadge"));
    setText(appTextsOf(this).pick("管理员", "Admin"));
    setFont(appFont(10, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MeetingAdminBadge::sizeHint() const
{
    // Adds 6 px on the left and right of the text and 1 px above and below it.
    return QSize(fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 2);
}

// Paints the pill and the text itself and does not call QLabel's version, which would draw the
// text a second time. QLabel still supplies text() and the font.
void MeetingAdminBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(meetingAccentColor());
    const QRectF box = QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

// ------------------------------------------------------- participant row

MeetingParticipantStatusLook meetingParticipantStatusLook(VoiceMeetingParticipantStatus status, bool chinese,
                                                          QColor grey)
{
    // The literals are UTF-8 bytes, which the Chinese texts need decoded as such.
    auto pick = [chinese](const char* zh, const char* en) {
        return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    switch (status) {
    case VoiceMeetingParticipantStatus::speaking:
        return {pick("正在说话", "Speaking"), meetingAccentColor(), MeetingGlyph::microphoneFilled};
    // The neutral colour comes from the caller, since this function has no widget through which to
    // look up the theme.
    case VoiceMeetingParticipantStatus::micOn: return {pick("麦克风已开", "Mic on"), grey, MeetingGlyph::microphone};
    case VoiceMeetingParticipantStatus::handRaised:
        return {pick("已举手", "Hand raised"), meetingAmberColor(), MeetingGlyph::hand};
    // Listening leaves the switch for the shared return below, which also gives a defined result
    // for a value outside the enumeration.
    case VoiceMeetingParticipantStatus::listening: break;
    }
    return {pick("在听", "Listening"), grey, MeetingGlyph::microphoneOff};
}

MeetingParticipantRow::MeetingParticipantRow(MeetingParticipantRowModel row, std::function<void()> onTap,
                                             QWidget* parent)
    : QWidget(parent), row_(std::move(row)), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("meetingParticipantRow"));
    setFixedHeight(60);
    // The hand cursor appears only when a tap has an effect; mouseReleaseEvent tests the same
    // callback.
    if (onTap_)
        setCursor(Qt::PointingHandCursor);
    const AppLocalizations texts = appTextsOf(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(0);
    avatar_ = new MeetingParticipantAvatar(row_.name, row_.avatarUrl,
                                           row_.status == VoiceMeetingParticipantStatus::speaking, this);
    layout->addWidget(avatar_, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    QString name = row_.name;
    if (row_.isMe)
        name += QStringLiteral(" (") + texts.pick("我", "Me") + QStringLiteral(")");
    // The complete text is kept because the label may hold a shortened one. The suffix for one's
    // own row is part of it and is measured and cut along with the name.
    fullName_ = name;
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(15, QFont::Bold));
    name_->setText(name);
    nameLine->addWidget(name_);
    // badge_ is set for managers only, and resizeEvent checks it to know whether to reserve width
    // for the badge.
    if (row_.isManager) {
        badge_ = new MeetingAdminBadge(this);
        nameLine->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    nameLine->addStretch(1);
    column->addStretch(1);
    column->addLayout(nameLine);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(appFont(12));
    column->addWidget(status_);
    column->addStretch(1);
    layout->addLayout(column, 1);
    layout->addSpacing(8);
    // The glyph and the grey are placeholders that the restyle call below replaces before the row
    // is ever painted.
    icon_ = new MeetingIconView(MeetingGlyph::microphoneOff, Qt::gray, 19, this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    auto restyle = [this] {
        const AppThemeColors& colors = themeColorsOf(this);
        // Text, colour and glyph are taken from a single look, so they agree on the status. The
        // status itself comes from the row model.
        const MeetingParticipantStatusLook look =
            meetingParticipantStatusLook(row_.status, appTextsOf(this).isChinese(), colors.secondaryText);
        status_->setText(look.text);
        QPalette palette = name_->palette();
        palette.setColor(QPalette::WindowText, colors.appBarText);
        name_->setPalette(palette);
        palette.setColor(QPalette::WindowText, look.color);
        status_->setPalette(palette);
        icon_->set(look.icon, look.color);
    };
    followTheme(this, restyle);
    restyle();
}

void MeetingParticipantRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The name takes what the avatar, the badge and the icon leave, cut with
    // an ellipsis.
    int room = width() - 2 * 14 - 46 - 10 - 8 - 19;
    if (badge_)
        room -= badge_->sizeHint().width() + 6;
    // In a very narrow row the sum goes below zero, which is no valid width for the label.
    room = std::max(room, 0);
    // Cut from fullName_ and not from the label's current text, so letters lost in a narrow row
    // come back when it widens.
    const QString shown = name_->fontMetrics().elidedText(fullName_, Qt::ElideRight, room);
    name_->setText(shown);
    // The label gets the measured width plus 2 px of slack, but no more than the room available,
    // so the badge sits right after a short name.
    name_->setFixedWidth(std::min(room, name_->fontMetrics().horizontalAdvance(shown) + 2));
}

void MeetingParticipantRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The tap counts on release and within the row, so dragging off before letting go cancels it,
    // as with an ordinary button.
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Called through a copy because the handler may cause this row to be deleted, which would
        // destroy onTap_ while it is running. For the same reason nothing of the row is used after
        // the call.
        const std::function<void()> tap = onTap_;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ------------------------------------------------------ speak mode label

MeetingSpeakModeLabel::MeetingSpeakModeLabel(MeetingSpeakMode mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    setObjectName(QStringLiteral("meetingSpeakModeLabel"));
    setMinimumHeight(30);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    icon_ = new MeetingIconView(MeetingGlyph::microphone, meetingAccentColor(), 14, this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(appFont(12));
    // With Ignored, the length of the text does not count towards the pill's minimum width.
    // Otherwise a long text would keep the pill from shrinking and the ellipsis would never be
    // needed.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label_, 1);
    // Language and theme changes both go through apply, since it sets the text as well as the
    // colours.
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    apply();
}

void MeetingSpeakModeLabel::setMode(MeetingSpeakMode mode)
{
    mode_ = mode;
    apply();
}

QString MeetingSpeakModeLabel::text() const
{
    // Always returns the full text for the mode in the current language, whether or not the label
    // shows it shortened.
    const AppLocalizations texts = appTextsOf(this);
    return mode_ == MeetingSpeakMode::request
               ? texts.pick("申请发言 · 需管理员同意", "Request to speak · Admin approval required")
               : texts.pick("自由发言 · 成员可自行开麦", "Open mic · Members can unmute themselves");
}

void MeetingSpeakModeLabel::apply()
{
    const AppThemeColors& colors = themeColorsOf(this);
    icon_->set(mode_ == MeetingSpeakMode::request ? MeetingGlyph::hand : MeetingGlyph::microphone,
               meetingAccentColor());
    // One line, cut with an ellipsis when the pill is too narrow.
    const QString full = text();
    // The tooltip carries the full text, so it stays readable when the label is cut.
    label_->setToolTip(full);
    // Before the label is visible its width may not come from the layout yet, and cutting to it
    // would give a wrong result, so the full text is set until then.
    label_->setText(label_->isVisible() ? label_->fontMetrics().elidedText(full, Qt::ElideRight, label_->width())
                                        : full);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    label_->setPalette(palette);
    // The children repaint on their own; this is for the pill's background, whose tint depends on
    // the theme.
    update();
}

void MeetingSpeakModeLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width calls for a new cut, and apply starts from the full text again, so the label can
    // grow back as well as shrink.
    apply();
}

void MeetingSpeakModeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = meetingAccentColor();
    // The accent is laid on more strongly in the dark theme, 18 % against 8 %.
    fill.setAlphaF(isDarkTheme(this) ? 0.18 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

}  // namespace quillo
