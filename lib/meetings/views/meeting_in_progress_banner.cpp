/*
 * Shows a running meeting as a bar with its tile, two lines of text, an avatar stack and an action
 * button. The constructor builds the child widgets once; apply then derives texts, colours, the
 * action and the badge from config_, and runs again after setConfig and from the text and theme
 * callbacks. The button and its corner badge live in ActionSlot, whose geometry is set by hand, so
 * relayout has to follow a change to the label or the count.
 */
#include "lib/meetings/views/meeting_in_progress_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/meetings/views/meeting_banner_parts.h"
#include "lib/meetings/views/meeting_count_badge.h"
#include "lib/meetings/views/meeting_room_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {

namespace {

constexpr int kIcon = 40;
// Room above and to the right of the button for the badge on its corner.
constexpr int kBadgeRoom = 8;

// Shared by the background and the avatar rings, so that the rings blend into the bar.
QColor bannerColor(const QWidget* widget)
{
    return themeColorsOf(widget).surface;
}

}  // namespace

QString toString(MeetingBannerVariant variant)
{
    switch (variant) {
    case MeetingBannerVariant::pendingApproval: return QStringLiteral("MeetingBannerVariant.pendingApproval");
    case MeetingBannerVariant::adminMinimized: return QStringLiteral("MeetingBannerVariant.adminMinimized");
    // Leaves the switch for the return below, so a value outside the enum gives a string too.
    case MeetingBannerVariant::joinable: break;
    }
    return QStringLiteral("MeetingBannerVariant.joinable");
}

// The button with the badge centred on its top right corner.
class MeetingInProgressBanner::ActionSlot : public QWidget {
public:
    explicit ActionSlot(QWidget* parent) : QWidget(parent)
    {
        button = new MeetingBannerActionButton(this);
        badge = new MeetingCountBadge(0, this);
        badge->hide();
    }
    void relayout()
    {
        const QSize hint = button->sizeHint();
        const int width = std::max(hint.width(), 64);
        setFixedSize(width + kBadgeRoom, MeetingBannerActionButton::kHeight + kBadgeRoom);
        button->setGeometry(0, kBadgeRoom, width, MeetingBannerActionButton::kHeight);
        const QSize badgeSize = badge->sizeHint();
        // With a 64 px button the slot is 72 by 42 px. A 19 px badge centred on the corner would
        // go to x = 64 − 9 = 55, but min holds it at 72 − 19 = 53, and max holds y at 0 instead of
        // 8 − 9 = −1. A child is clipped to its parent, so the badge has to stay inside the slot.
        badge->move(std::min(width - badgeSize.width() / 2, this->width() - badgeSize.width()),
                    std::max(0, kBadgeRoom - badgeSize.height() / 2));
        badge->raise();
    }

    MeetingBannerActionButton* button = nullptr;
    MeetingCountBadge* badge = nullptr;
};

MeetingInProgressBanner::MeetingInProgressBanner(MeetingInProgressBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingInProgressBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The bottom margin is 1 px more than the top one, the height of the line paintEvent draws
    // there.
    row->setContentsMargins(16, 10, 12, 11);
    row->setSpacing(10);
    icon_ = new MeetingIcon(kIcon, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new LineLimitedLabel(1, this);
    title_->setObjectName(QStringLiteral("meetingBannerTitle"));
    title_->setFont(appFont(14, QFont::Bold));
    detail_ = new LineLimitedLabel(1, this);
    detail_->setObjectName(QStringLiteral("meetingBannerDetail"));
    detail_->setFont(appFont(12));
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    stack_ = new MeetingAvatarStack(this);
    row->addWidget(stack_, 0, Qt::AlignVCenter);
    slot_ = new ActionSlot(this);
    // Shortcuts to the slot's children; the slot owns them.
    action_ = slot_->button;
    badge_ = slot_->badge;
    row->addWidget(slot_, 0, Qt::AlignVCenter);
    // Both callbacks are set up after the child widgets exist, since apply writes to them.
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    apply();
}

MeetingInProgressBanner::~MeetingInProgressBanner() = default;

void MeetingInProgressBanner::setConfig(MeetingInProgressBannerConfig config)
{
    config_ = std::move(config);
    apply();
}

bool MeetingInProgressBanner::showsRequestLine() const
{
    return config_.variant == MeetingBannerVariant::adminMinimized && config_.joinRequestCount > 0;
}

void MeetingInProgressBanner::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const bool zh = texts.isChinese();
    title_->setText(texts.pick("语音会议进行中", "Voice meeting in progress"));
    const QString requests = QString::number(config_.joinRequestCount);
    const QString count = QString::number(config_.participantCount);
    const bool requestLine = showsRequestLine();
    if (requestLine) {
        detail_->setText(zh ? requests + QStringLiteral("人申请加入 · 点击处理")
                            : requests + QStringLiteral(" join requests · Tap to manage"));
    } else {
        detail_->setText(zh ? config_.starterName + QStringLiteral(" 发起 · ") + count + QStringLiteral(" 人参与")
                            : QStringLiteral("Started by ") + config_.starterName + QStringLiteral(" · ") + count +
                                  QStringLiteral(" participants"));
    }
    stack_->setParticipants(config_.participants);
    stack_->setRingColor(bannerColor(this));

    if (config_.variant == MeetingBannerVariant::pendingApproval) {
        action_->setText(texts.pick("审核中", "Reviewing"));
        // While approval is pending there is no action and no spinner, whatever busy and progress
        // say, so the button turns grey.
        action_->setAction(nullptr);
        action_->setLoading(false);
    } else {
        const bool back = config_.variant == MeetingBannerVariant::adminMinimized || config_.inMeeting;
        action_->setText(back ? texts.pick("返回会议", "Return to meeting") : texts.pick("加入", "Join"));
        std::function<void()> tap;
        // A running join leaves the button without an action. With progress also set it stays blue
        // and shows the spinner; busy alone, for a join begun from a card, turns it grey.
        if (!config_.busy) {
            // The tap reads config_ when it fires and so uses the newest onJoin. With an empty
            // onJoin the button stays enabled and the tap does nothing.
            tap = [this] {
                // A copy: the tap may hand the banner new values.
                const std::function<void()> join = config_.onJoin;
                if (join)
                    join();
            };
        }
        action_->setAction(tap);
        action_->setLoading(config_.progress);
    }
    badge_->setCount(config_.joinRequestCount);
    badge_->setVisible(requestLine);
    // Measures the label and the badge, so both have to be set before this call.
    slot_->relayout();

    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    // LineLimitedLabel paints with the WindowText role, so the colour goes there.
    palette.setColor(QPalette::WindowText, requestLine ? meetingDangerColor() : colors.secondaryText);
    detail_->setPalette(palette);
    update();
}

void MeetingInProgressBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), bannerColor(this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColorsOf(this).line);
}

}  // namespace quillo
