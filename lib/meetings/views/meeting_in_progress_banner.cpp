#include "lib/meetings/views/meeting_in_progress_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

QString toString(MeetingBannerVariant variant)
{
    switch (variant) {
    case MeetingBannerVariant::pendingApproval: return QStringLiteral("MeetingBannerVariant.pendingApproval");
    case MeetingBannerVariant::adminMinimized: return QStringLiteral("MeetingBannerVariant.adminMinimized");
    case MeetingBannerVariant::joinable: break;
    }
    return QStringLiteral("MeetingBannerVariant.joinable");
}

MeetingInProgressBanner::MeetingInProgressBanner(MeetingInProgressBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingInProgressBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("meetingBannerTitle"));
    title_->setFont(appFont(14, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("meetingBannerDetail"));
    detail_->setFont(appFont(12));
    detail_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("meetingBannerAction"));
    action_->setMinimumSize(96, 32);
    action_->setCursor(Qt::PointingHandCursor);
    connect(action_, &QPushButton::clicked, this, [this] {
        // A copy: the call may hand the banner new values.
        const std::function<void()> join = config_.onJoin;
        if (!config_.busy && config_.variant != MeetingBannerVariant::pendingApproval && join)
            join();
    });
    row->addWidget(action_, 0, Qt::AlignVCenter);
    new TextsWatcher(this, [this] { apply(); });
    apply();
}

MeetingInProgressBanner::~MeetingInProgressBanner() = default;

void MeetingInProgressBanner::setConfig(MeetingInProgressBannerConfig config)
{
    config_ = std::move(config);
    apply();
}

void MeetingInProgressBanner::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const bool zh = texts.isChinese();
    title_->setText(zh ? config_.starterName + QStringLiteral("发起了语音会议")
                       : config_.starterName + QStringLiteral(" started a voice meeting"));
    QStringList names;
    for (const MeetingParticipantEntry& entry : config_.participants) {
        if (names.size() < 3)
            names.append(entry.name);
    }
    QString detail = zh ? QString::number(config_.participantCount) + QStringLiteral(" 人参与")
                        : QString::number(config_.participantCount) + QStringLiteral(" participants");
    if (!names.isEmpty())
        detail = names.join(zh ? QStringLiteral("、") : QStringLiteral(", ")) + QStringLiteral(" · ") + detail;
    if (config_.variant == MeetingBannerVariant::adminMinimized)
        detail +=
            zh ? QStringLiteral(" · ") + QString::number(config_.joinRequestCount) + QStringLiteral(" 条入会申请")
               : QStringLiteral(" · ") + QString::number(config_.joinRequestCount) + QStringLiteral(" join requests");
    detail_->setText(detail);
    switch (config_.variant) {
    case MeetingBannerVariant::pendingApproval:
        action_->setText(texts.pick("等待管理员审核", "Waiting for admin approval"));
        break;
    case MeetingBannerVariant::adminMinimized: action_->setText(texts.pick("返回会议", "Return to meeting")); break;
    case MeetingBannerVariant::joinable:
        action_->setText(config_.inMeeting ? texts.pick("返回会议", "Return to meeting")
                                           : texts.pick("加入会议", "Join meeting"));
        break;
    }
    if (config_.progress)
        action_->setText(action_->text() + QStringLiteral(" …"));
    action_->setEnabled(!config_.busy && config_.variant != MeetingBannerVariant::pendingApproval);
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    detail_->setPalette(palette);
    update();
}

void MeetingInProgressBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = isDarkTheme(this);
    painter.fillRect(rect(), dark ? QColor(0x1E, 0x29, 0x4A) : QColor(0xEE, 0xF2, 0xFF));
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColorsOf(this).line);
}

}  // namespace quillo
