#include "lib/group_calls/views/ongoing_group_call_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

QString participantName(const CallParticipant& participant)
{
    if (participant.user) {
        const QString display = participant.user->displayName.value_or(QString()).trimmed();
        if (!display.isEmpty())
            return display;
        const QString nick = participant.user->nickname.value_or(QString()).trimmed();
        if (!nick.isEmpty())
            return nick;
    }
    return QString();
}

}  // namespace

OngoingGroupCallBanner::OngoingGroupCallBanner(OngoingGroupCallBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("ongoingGroupCallBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("ongoingGroupCallTitle"));
    title_->setFont(appFont(14, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    people_ = new QLabel(this);
    people_->setObjectName(QStringLiteral("ongoingGroupCallParticipants"));
    people_->setFont(appFont(12));
    people_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    column->addWidget(people_);
    row->addLayout(column, 1);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("ongoingGroupCallAction"));
    action_->setMinimumSize(84, 32);
    action_->setCursor(Qt::PointingHandCursor);
    connect(action_, &QPushButton::clicked, this, [this] {
        // A copy: the call may hand the banner new values.
        const std::function<void()> tap = config_.onTap;
        if (!config_.busy && tap)
            tap();
    });
    row->addWidget(action_, 0, Qt::AlignVCenter);
    new TextsWatcher(this, [this] { apply(); });
    apply();
}

OngoingGroupCallBanner::~OngoingGroupCallBanner() = default;

void OngoingGroupCallBanner::setConfig(OngoingGroupCallBannerConfig config)
{
    config_ = std::move(config);
    apply();
}

QString OngoingGroupCallBanner::participantsLine(const OngoingGroupCallBannerConfig& config, bool chinese)
{
    QStringList names;
    for (const CallParticipant& participant : config.participants) {
        const QString name = participantName(participant);
        if (!name.isEmpty() && names.size() < 3)
            names.append(name);
    }
    qint64 count = config.participants.size();
    if (count == 0 && config.call.participantCount)
        count = *config.call.participantCount;
    const QString countText = chinese ? QString::number(count) + QStringLiteral(" 人在通话中")
                                      : QString::number(count) + QStringLiteral(" in call");
    if (names.isEmpty())
        return countText;
    return names.join(chinese ? QStringLiteral("、") : QStringLiteral(", ")) + QStringLiteral(" · ") + countText;
}

void OngoingGroupCallBanner::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const bool video = config_.call.type.toUpper() == QLatin1String("VIDEO");
    title_->setText(video ? texts.pick("群视频通话进行中", "Group video call in progress")
                          : texts.pick("群语音通话进行中", "Group voice call in progress"));
    people_->setText(participantsLine(config_, texts.isChinese()));
    action_->setText(config_.inCall ? texts.pick("返回", "Return") : texts.pick("加入", "Join"));
    action_->setEnabled(!config_.busy);
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    people_->setPalette(palette);
    update();
}

void OngoingGroupCallBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = isDarkTheme(this);
    painter.fillRect(rect(), dark ? QColor(0x0F, 0x2E, 0x24) : QColor(0xE7, 0xF8, 0xEF));
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColorsOf(this).line);
}

}  // namespace quillo
