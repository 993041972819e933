/*
 * Draws the meeting room's top bar, its round icon buttons with count badges, and the panel shown
 * when the connection fails. In the header, a new config, a language change and a theme change all
 * lead to apply, which updates texts and colours, creates or deletes the settings button and
 * finishes with place, where positions are computed; a resize runs place alone. A badge is a
 * sibling of its button and not a child, so the button itself has to move, show, hide and delete
 * it. The error panel uses the same apply pattern, with one flag choosing the message and whether
 * Retry is visible.
 */
#include "lib/meetings/views/meeting_room_header.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/meetings/views/meeting_count_badge.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

constexpr int kEdge = 8;
constexpr int kActionGap = 8;
// Applied on the left and on the right, so the texts stay centred in the header whatever buttons
// are on the right.
constexpr int kTitleInset = 64;

}  // namespace

// ---------------------------------------------------------------- button

MeetingHeaderIconButton::MeetingHeaderIconButton(QString iconName, int iconSize, const QString& tooltip,
                                                 QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)), iconSize_(iconSize)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tooltip);
    // The button has no text of its own, so assistive tools need the tooltip as its name.
    setAccessibleName(tooltip);
    // paintEvent reads the theme colours itself, so a repaint is all a theme change requires.
    followTheme(this, [this] { update(); });
}

MeetingHeaderIconButton::~MeetingHeaderIconButton()
{
    // The badge belongs to the button's parent and would otherwise outlive the button. If the
    // parent has already deleted it, the QPointer is null and the delete does nothing.
    delete badge_.data();
}

void MeetingHeaderIconButton::setCount(int count)
{
    // Negative counts become 0, and 0 removes the badge. Going 3, 0, 2 deletes the badge at 0,
    // which clears the QPointer, and builds a new one at 2.
    count_ = std::max(0, count);
    if (count_ == 0) {
        delete badge_.data();
        return;
    }
    // Parented to the header because it sticks out of the button's corner, and a child would be
    // clipped to the button's rectangle.
    if (!badge_)
        badge_ = new MeetingCountBadge(count_, parentWidget());
    badge_->setCount(count_);
    // The position depends on the badge's width, so this comes after the new count is set.
    placeBadge();
}

void MeetingHeaderIconButton::placeBadge()
{
    if (!badge_)
        return;
    const QRect box = geometry();
    // QRect::right() is left + width - 1, so the + 1 gives the true edge and the + 2 the overhang.
    // For a button at x = 100, right() is 139 and the badge ends at 142; a 16 px wide badge is
    // moved to x = 126.
    badge_->move(box.right() + 1 + 2 - badge_->width(), box.top() - 3);
    // isHidden reports the button's own state, not that of its ancestors. isVisible would be false
    // while the window is not shown yet, and the badge would be hidden explicitly.
    badge_->setVisible(!isHidden());
    badge_->raise();
}

void MeetingHeaderIconButton::moveEvent(QMoveEvent* event)
{
    QAbstractButton::moveEvent(event);
    placeBadge();
}

void MeetingHeaderIconButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    placeBadge();
}

// A sibling is not hidden along with the button. This event also comes when an ancestor is hidden;
// showEvent then brings the badge back through placeBadge.
void MeetingHeaderIconButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    if (badge_)
        badge_->hide();
}

void MeetingHeaderIconButton::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the whole ring inside the
    // widget instead of cutting its outer half off.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(isDown() ? colors.searchFill : colors.surface);
    painter.drawEllipse(circle);
    const QRectF icon((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
    painter.drawPixmap(icon.toRect(), meetingIcon(iconName_, iconSize_, colors.appBarText, devicePixelRatioF()));
}

// ---------------------------------------------------------------- header

QString MeetingRoomHeader::titleFor(qint64 participantCount, bool chinese)
{
    const QString count = QString::number(participantCount);
    return chinese ? QStringLiteral("语音会议 · ") + count + QStringLiteral(" 人参与")
                   : QStringLiteral("Voice meeting · ") + count + QStringLiteral(" participants");
}

MeetingRoomHeader::MeetingRoomHeader(MeetingRoomHeaderConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingRoomHeader"));
    setFixedHeight(kHeight);
    // The word comes from Qt's own QMdiSubWindow translation context; without a loaded translation
    // the call returns the English source text.
    minimize_ = new MeetingHeaderIconButton(QStringLiteral("arrow_down"), 24,
                                            QCoreApplication::translate("QMdiSubWindow", "Minimize"), this);
    minimize_->setObjectName(QStringLiteral("meetingRoomMinimize"));
    invite_ = new MeetingHeaderIconButton(QStringLiteral("person_add"), 22, QString(), this);
    invite_->setObjectName(QStringLiteral("meetingRoomInvite"));
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(appFont(16, QFont::Bold));
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(12));
    // The handlers read config_ at the time of the click, so setConfig can swap the callbacks
    // without reconnecting. An empty callback makes the button do nothing.
    connect(minimize_, &QAbstractButton::clicked, this, [this] {
        if (config_.onMinimize)
            config_.onMinimize();
    });
    connect(invite_, &QAbstractButton::clicked, this, [this] {
        if (config_.onInvite)
            config_.onInvite();
    });
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    apply();
}

void MeetingRoomHeader::setConfig(MeetingRoomHeaderConfig config)
{
    config_ = std::move(config);
    apply();
}

void MeetingRoomHeader::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    invite_->setToolTip(texts.pick("邀请", "Invite"));
    invite_->setAccessibleName(invite_->toolTip());
    // Keeps the settings button in existence exactly while the config says manager. When that has
    // not changed, neither branch runs and the same button, with its badge, is kept across
    // updates.
    if (config_.manager && !settings_) {
        settings_ = new MeetingHeaderIconButton(QStringLiteral("settings"), 22, QString(), this);
        settings_->setObjectName(QStringLiteral("meetingRoomSettings"));
        connect(settings_, &QAbstractButton::clicked, this, [this] {
            if (config_.onSettings)
                config_.onSettings();
        });
        // Qt does not show a child automatically when it is added to a parent that is already
        // visible.
        settings_->show();
    } else if (!config_.manager && settings_) {
        delete settings_;
        // settings_ is a plain pointer that place and the code below test, so it must be reset
        // after the delete. The button's destructor takes the badge with it.
        settings_ = nullptr;
    }
    if (settings_) {
        settings_->setToolTip(texts.pick("会议设置", "Meeting settings"));
        settings_->setAccessibleName(settings_->toolTip());
        settings_->setCount(config_.joinRequests);
    }
    QPalette palette = name_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    name_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    title_->setPalette(palette);
    title_->setText(titleFor(config_.participantCount, texts.isChinese()));
    // Comes last because the layout depends on whether the settings button exists, and because
    // place also writes the group name.
    place();
}

void MeetingRoomHeader::place()
{
    const int top = (height() - MeetingHeaderIconButton::kSide) / 2;
    minimize_->move(kEdge, top);
    // Works inwards from the right edge. At a width of 360, right starts at 352, settings goes to
    // x = 312 and Invite to 264; without settings, Invite takes 312.
    int right = width() - kEdge;
    if (settings_) {
        right -= MeetingHeaderIconButton::kSide;
        settings_->move(right, top);
        right -= kActionGap;
    }
    invite_->move(right - MeetingHeaderIconButton::kSide, top);
    const int textWidth = std::max(0, width() - 2 * kTitleInset);
    name_->setGeometry(kTitleInset, 11, textWidth, 22);
    // The name is set here and not in apply alone because its cut depends on the width. The full
    // name stays in config_, so a wider header shows more of it again.
    name_->setText(name_->fontMetrics().elidedText(config_.groupName, Qt::ElideRight, textWidth));
    title_->setGeometry(kTitleInset, 35, textWidth, 18);
    // Places the badge for the final position. Qt holds back the move event of a widget that is
    // not visible, so moveEvent alone could leave the badge behind.
    if (settings_)
        settings_->setCount(config_.joinRequests);
}

void MeetingRoomHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// --------------------------------------------------------- connect error

MeetingConnectError::MeetingConnectError(bool openedElsewhere, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), openedElsewhere_(openedElsewhere), onRetry_(std::move(onRetry))
{
    setObjectName(QStringLiteral("meetingConnectError"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    // One part of stretch here and two at the bottom put the block above the middle: of 300 px
    // spare height, 100 go above and 200 below.
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setPixmap(meetingIcon(QStringLiteral("wifi_off"), 42, meetingAmberColor(), devicePixelRatioF()));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("meetingConnectErrorText"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    column->addWidget(message_);
    column->addSpacing(12);
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("meetingConnectRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setIconSize(QSize(18, 18));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(2);
    // The flag is checked again because hiding a button does not stop a click triggered from code.
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (!openedElsewhere_ && onRetry_)
            onRetry_();
    });
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    apply();
}

void MeetingConnectError::setOpenedElsewhere(bool openedElsewhere)
{
    // onRetry_ is kept while the flag is set, so switching back to false makes Retry usable again.
    openedElsewhere_ = openedElsewhere;
    apply();
}

void MeetingConnectError::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    message_->setText(openedElsewhere_
                          ? texts.pick("该会议已在另一台设备打开", "This meeting is already open on another device")
                          : texts.pick("无法连接会议", "Could not connect to the meeting"));
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    message_->setPalette(palette);
    retry_->setText(texts.pick("重试", "Retry"));
    // The icon is a pixmap with the colour drawn into it, so it has to be rendered anew when the
    // theme changes.
    retry_->setIcon(QIcon(meetingIcon(QStringLiteral("refresh"), 18, colors.primary, devicePixelRatioF())));
    retry_->setVisible(!openedElsewhere_);
}

}  // namespace quillo
