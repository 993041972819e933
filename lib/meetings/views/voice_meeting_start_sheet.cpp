/*
 * Lays out a page for picking a meeting's speak and join modes and starts the meeting through the
 * shared group view model. Taps change speakMode_ or joinMode_ and then call rebuild(), which
 * derives texts, icons, selection and the button state from those fields, starting_ and the view
 * model. A theme change enters through restyle(), which ends in the same rebuild(). start() holds
 * starting_ true across its await, which blocks taps and leaving; afterwards it pops the page with
 * the meeting or shows a toast and leaves the page open.
 */
#include "lib/meetings/views/voice_meeting_start_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

constexpr int kCircle = 24;
// Logical pixels. The title box covers 13 to 35 and the detail box 36 to 56, so a height of 68
// leaves 12 below the text; a change here needs new offsets in paintEvent().
constexpr int kRowHeight = 68;

QColor mutedText(const AppThemeColors& colors)
{
    return colors.secondaryText;
}

}  // namespace

// Renders the asset at the screen's pixel density and optionally tints it. An asset that fails to
// load gives a fully transparent pixmap of the requested size, so callers keep their layout and
// need no null check.
QPixmap meetingIcon(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/meeting_%1.svg").arg(name));
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before the painter opens, so drawing uses logical units: size 24 at ratio 2 is a 48 x 48
    // pixmap that the painter still addresses as 24 x 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined; clearing it gives the early return a blank image and
    // the tint below a clean alpha channel.
    pixmap.fill(Qt::transparent);
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    if (color.isValid()) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so filling the whole
        // square tints the icon's shape alone, smooth edges included.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), color);
    }
    return pixmap;
}

// The row is not checkable: a click leaves its look unchanged until the sheet updates its mode and
// rebuild() pushes the selection back through setSelected().
MeetingOptionRow::MeetingOptionRow(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy turns the hint's height into the real height, while the hint's
    // width is just a starting point that the layout may stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeetingOptionRow::setTexts(const QString& title, const QString& detail)
{
    setText(title);
    detail_ = detail;
    // Needed because setText() does not repaint when the title is unchanged, which would leave a
    // new detail line undrawn.
    update();
}

void MeetingOptionRow::setSelected(bool selected)
{
    // rebuild() calls this on each refresh, so an unchanged state returns without scheduling a
    // repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize MeetingOptionRow::sizeHint() const
{
    return {320, kRowHeight};
}

void MeetingOptionRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(16, 0, -16, 0);
    // The text ends 12 px before the circle. In a 320 px row inner runs from 16 to 303, so
    // textRight is 303 - 24 - 12 = 267 and both lines elide at 251 px.
    const int textRight = inner.right() - kCircle - 12;
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(15, QFont::DemiBold));
    const QRect titleBox(inner.left(), 13, textRight - inner.left(), 22);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, titleBox.width()));
    painter.setPen(mutedText(colors));
    painter.setFont(appFont(13));
    const QRect detailBox(inner.left(), 36, textRight - inner.left(), 20);
    painter.drawText(detailBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(detail_, Qt::ElideRight, detailBox.width()));
    // QRect::right() is the last pixel inside, hence the + 1: in a 320 px row the circle starts at
    // 280 and ends at 304, 16 px from the edge.
    const QRectF circle(inner.right() - kCircle + 1, (height() - kCircle) / 2.0, kCircle, kCircle);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(circle);
        // An inset of 4 on each side of the 24 px circle leaves 16 px, the size the check is
        // rendered at, so it is not scaled.
        painter.drawPixmap(circle.adjusted(4, 4, -4, -4).toRect(),
                           meetingIcon(QStringLiteral("check"), 16, Qt::white, devicePixelRatioF()));
    } else {
        painter.setPen(QPen(mutedText(colors), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half the 1.5 px pen lies outside the path; the 0.75 inset keeps the ring's outer edge
        // the same size as the filled circle.
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// The closing restyle() reaches rebuild(), which dereferences the child widgets unchecked, so they
// must be created before it. A null detail is accepted: the page then shows an empty name, zero
// members and a disabled start button.
VoiceMeetingStartSheet::VoiceMeetingStartSheet(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("voiceMeetingStartSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(6, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("voiceMeetingStartBack"));
    back->setFixedSize(44, 44);
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back_ = back;
    barRow->addWidget(back_);
    title_ = new QLabel(bar);
    title_->setFont(appFont(17, QFont::DemiBold));
    barRow->addWidget(title_, 1);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("voiceMeetingStartContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(0);
    badge_ = new QLabel(content);
    badge_->setFixedSize(64, 64);
    badge_->setAlignment(Qt::AlignCenter);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    name_ = new QLabel(content);
    name_->setObjectName(QStringLiteral("voiceMeetingStartGroupName"));
    name_->setFont(appFont(18, QFont::Bold));
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    column->addWidget(name_);
    column->addSpacing(4);
    groupLine_ = new QLabel(content);
    groupLine_->setFont(appFont(13));
    groupLine_->setAlignment(Qt::AlignCenter);
    column->addWidget(groupLine_);

    // Fills the caller's member pointers through references and appends to the column at once, so
    // the order of the two calls is the order on the page.
    auto addSection = [&](QLabel*& sectionTitle, QWidget*& card, MeetingOptionRow*& first, MeetingOptionRow*& second) {
        column->addSpacing(24);
        sectionTitle = new QLabel(content);
        sectionTitle->setFont(appFont(13, QFont::Bold));
        column->addWidget(sectionTitle);
        column->addSpacing(8);
        card = new QWidget(content);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setObjectName(QStringLiteral("voiceMeetingStartCard"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        first = new MeetingOptionRow(card);
        rows->addWidget(first);
        auto* divider = new QWidget(card);
        divider->setObjectName(QStringLiteral("voiceMeetingStartDivider"));
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setFixedHeight(1);
        rows->addWidget(divider);
        second = new MeetingOptionRow(card);
        rows->addWidget(second);
        column->addWidget(card);
    };
    addSection(speakTitle_, speakCard_, openMic_, requestToSpeak_);
    addSection(joinTitle_, joinCard_, joinFreely_, approval_);
    column->addSpacing(16);
    note_ = new QLabel(content);
    note_->setFont(appFont(12));
    note_->setWordWrap(true);
    column->addWidget(note_);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 12, 20, 20);
    start_ = new QPushButton(footer);
    start_->setObjectName(QStringLiteral("voiceMeetingStartButton"));
    start_->setFixedHeight(52);
    start_->setFont(appFont(16, QFont::Bold));
    start_->setIconSize(QSize(20, 20));
    footerRow->addWidget(start_);
    // A child of the button but in no layout; rebuild() places it by hand beside the label.
    spinner_ = new ActivitySpinner(20, 2.0, start_);
    spinner_->setColor(QColor(Qt::white));
    spinner_->hide();
    layout->addWidget(footer);

    // Wraps a mode change as a click slot. Taps during a start are dropped, so the page keeps
    // showing the modes that were sent; otherwise rebuild() refreshes both rows of the section,
    // deselecting the other one.
    const auto choose = [this](auto apply) {
        return [this, apply] {
            if (starting_)
                return;
            apply();
            rebuild();
        };
    };
    connect(openMic_, &QAbstractButton::clicked, this, choose([this] { speakMode_ = MeetingSpeakMode::free; }));
    connect(requestToSpeak_, &QAbstractButton::clicked, this,
            choose([this] { speakMode_ = MeetingSpeakMode::request; }));
    connect(joinFreely_, &QAbstractButton::clicked, this, choose([this] { joinMode_ = MeetingJoinMode::free; }));
    connect(approval_, &QAbstractButton::clicked, this, choose([this] { joinMode_ = MeetingJoinMode::approval; }));
    connect(back_, &QAbstractButton::clicked, this, [this] { close(); });
    // The button stays enabled while starting, so clicks still arrive here and this check is what
    // discards them.
    connect(start_, &QPushButton::clicked, this, [this] {
        if (!startHasAction())
            return;
        startDetached(start(), QStringLiteral("VoiceMeetingStartSheet"), QStringLiteral("start"));
    });
    // With this as the context object the connection ends with the page, even if other owners keep
    // the view model alive.
    if (detail_)
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { rebuild(); });
    followTheme(this, [this] { restyle(); });
    restyle();
}

VoiceMeetingStartSheet::~VoiceMeetingStartSheet() = default;

// The shared condition for the button's look, the click slot and start(). The null test must come
// before the view model is asked.
bool VoiceMeetingStartSheet::startHasAction() const
{
    return !starting_ && detail_ && detail_->canStartGroupMeeting();
}

void VoiceMeetingStartSheet::handleBackGesture()
{
    close();
}

// Hides QWidget::close() and pops the route instead of closing the widget. Popping without a value
// is how leaving differs from a successful start, which passes the meeting.
void VoiceMeetingStartSheet::close()
{
    // Held back while the start runs, so its answer has its page.
    if (starting_)
        return;
    if (AppRouter* router = AppRouter::of(this); router && router->canPop())
        router->pop();
}

void VoiceMeetingStartSheet::restyle()
{
    // The badge colour is written as HexArgb because the default name() drops alpha and would give
    // a solid square instead of a 12 % tint.
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        QColor badge = colors.primary;
        badge.setAlphaF(0.12);
        return QStringLiteral("#voiceMeetingStartSheet, #voiceMeetingStartContent { background: %1; }"
                              "#voiceMeetingStartCard { background: %2; border-radius: 14px; }"
                              "#voiceMeetingStartDivider { background: %3; margin-left: 16px; }"
                              "QPushButton#voiceMeetingStartButton { background: %4; color: white; border: none;"
                              " border-radius: 14px; min-height: 52px; max-height: 52px; }"
                              "QPushButton#voiceMeetingStartButton:disabled { background: %3; color: %5; }"
                              "QLabel#voiceMeetingStartBadge { background: %6; border-radius: 16px; }")
            .arg(colors.pageBackground.name(), colors.surface.name(), colors.line.name(), colors.primary.name(),
                 colors.secondaryText.name(), badge.name(QColor::HexArgb));
    });
    badge_->setObjectName(QStringLiteral("voiceMeetingStartBadge"));
    // Icons and label colours are set from the theme in rebuild(), outside this sheet, so they
    // must be refreshed along with it.
    rebuild();
}

// Safe to call repeatedly: it changes no choice and derives the whole view from current state.
// Code that alters a mode or starting_ must call it, or the page keeps showing the old state.
void VoiceMeetingStartSheet::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const qreal ratio = devicePixelRatioF();
    // The invalid QColor leaves the asset untinted, which is why each theme has its own arrow
    // file.
    back_->setIcon(QIcon(
        meetingIcon(isDarkTheme(this) ? QStringLiteral("back_dark") : QStringLiteral("back"), 24, QColor(), ratio)));
    back_->setEnabled(!starting_);
    title_->setText(texts.pick("开始语音会议", "Start voice meeting"));
    badge_->setPixmap(meetingIcon(QStringLiteral("wave"), 32, colors.primary, ratio));

    const QString groupName = detail_ ? detail_->group()->name : QString();
    // At most two lines, the second ending in an ellipsis.
    const QFontMetrics metrics(name_->font());
    const int width = std::max(1, name_->width() > 1 ? name_->width() : 600);
    // elidedText() measures a single line, so it gets the width of two, less two average
    // characters to allow for uneven wrapping. A 300 px label with 10 px characters gets 580 px.
    const QString elided = metrics.elidedText(groupName, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
    name_->setText(elided);
    name_->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.appBarText.name()));
    int members = 0;
    if (detail_) {
        // A known count wins over the size of the member list, which is the fallback when the
        // count is empty.
        if (const std::optional<int> count = detail_->memberCount())
            members = *count;
        else
            members = static_cast<int>(detail_->group()->memberUsers.size());
    }
    groupLine_->setText(texts.pick("群聊 · ", "Group chat · ") + QString::number(members) +
                        texts.pick(" 人", " members"));
    groupLine_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    speakTitle_->setText(texts.pick("发言权限", "Speaking permission"));
    joinTitle_->setText(texts.pick("入会方式", "Join method"));
    for (QLabel* label : {speakTitle_, joinTitle_})
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.appBarText.name()));
    openMic_->setTexts(texts.pick("自由发言", "Open mic"),
                       texts.pick("成员可自行开麦", "Members can unmute themselves"));
    requestToSpeak_->setTexts(
        texts.pick("申请发言", "Request to speak"),
        texts.pick("成员需举手，管理员同意后才能开麦", "Members raise their hand and admins approve"));
    joinFreely_->setTexts(texts.pick("自由加入", "Join freely"),
                          texts.pick("群成员点击即可进入会议", "Group members can enter the meeting directly"));
    approval_->setTexts(texts.pick("需要审核", "Approval required"),
                        texts.pick("成员申请后，管理员同意才能进入", "Members ask and an admin approves"));
    // Selection is computed from the mode fields, so the two rows of a section cannot both be
    // selected.
    openMic_->setSelected(speakMode_ == MeetingSpeakMode::free);
    requestToSpeak_->setSelected(speakMode_ == MeetingSpeakMode::request);
    joinFreely_->setSelected(joinMode_ == MeetingJoinMode::free);
    approval_->setSelected(joinMode_ == MeetingJoinMode::approval);
    for (MeetingOptionRow* row : {openMic_, requestToSpeak_, joinFreely_, approval_})
        row->setCursor(starting_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
    note_->setText(
        texts.pick("会议开始后，群成员会收到会议通知", "Group members will be notified when the meeting starts."));
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));

    start_->setText(texts.pick("开始会议", "Start meeting"));
    // While starting the button keeps its blue look though pressing does
    // nothing; otherwise a button without action looks disabled.
    start_->setEnabled(starting_ || startHasAction());
    start_->setIcon(starting_ ? QIcon() : QIcon(meetingIcon(QStringLiteral("icon"), 20, Qt::white, ratio)));
    if (starting_) {
        const QFontMetrics labelMetrics(start_->font());
        const int textWidth = labelMetrics.horizontalAdvance(start_->text());
        // Puts the 20 px spinner 8 px left of the centred label. With a 300 px button and 80 px of
        // text, x is 110 - 28 = 82, so the spinner ends at 102; a long label stops it at 8.
        const int x = (start_->width() - textWidth) / 2 - 20 - 8;
        spinner_->move(std::max(8, x), (start_->height() - 20) / 2);
        spinner_->show();
        spinner_->raise();
    } else {
        spinner_->hide();
    }
}

// Runs one start. Everything up to the await uses this directly; after it the page may be gone, so
// only self and the local copies are used.
QCoro::Task<void> VoiceMeetingStartSheet::start()
{
    if (!startHasAction())
        co_return;
    // Set before the first suspension, so a second tap fails startHasAction() and cannot launch
    // another meeting.
    starting_ = true;
    rebuild();
    QPointer<VoiceMeetingStartSheet> self(this);
    // This copy keeps the view model alive through the await and for the lastError() call at the
    // end, independently of the page's own pointer.
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    std::optional<VoiceMeetingLaunch> launch;
    try {
        auto starting = detail->startMeeting(joinMode_, speakMode_);
        launch = co_await std::move(starting);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VoiceMeetingStartSheet] Start threw: ") + QString::fromUtf8(error.what()));
    }
    // A popped page lives on hidden until it is deleted; its answer is dropped.
    if (!self || !self->isVisible())
        co_return;
    // Cleared before the outcome is examined, so the page is usable again on each path that keeps
    // it open, with the chosen modes untouched.
    self->starting_ = false;
    self->rebuild();
    if (!launch)
        co_return;
    const AppLocalizations texts = appTextsOf(self.data());
    // Both parts are required: a ready status with a null meeting falls through to the error
    // message rather than popping with an empty result.
    if (launch->status == VoiceMeetingLaunchStatus::roomReady && launch->meeting) {
        if (AppRouter* router = AppRouter::of(self); router && router->canPop())
            router->pop(QVariant::fromValue(launch->meeting));
        co_return;
    }
    ToastOptions options;
    options.context = self.data();
    if (launch->status == VoiceMeetingLaunchStatus::awaitingApproval) {
        showToast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"), options);
        co_return;
    }
    // The text comes from the view model's last error, with the generic sentence as fallback; an
    // empty result shows no toast.
    if (const std::optional<QString> text = errorMessageOf(
            detail->lastError(), texts.pick("出错了，请重试。", "Something went wrong. Please try again.")))
        showToast(*text, options);
}

}  // namespace quillo
