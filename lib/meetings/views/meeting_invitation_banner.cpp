#include "lib/meetings/views/meeting_invitation_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kCircle = 36;
constexpr int kPad = 12;

}  // namespace

MeetingInvitationBanner::MeetingInvitationBanner(MeetingInvitationBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingInvitationBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPad + kCircle + 10, kPad, kPad, kPad);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("meetingInvitationTitle"));
    title_->setFont(appFont(14, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("meetingInvitationName"));
    name_->setFont(appFont(12));
    name_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    column->addWidget(name_);
    row->addLayout(column, 1);
    ignore_ = new QPushButton(this);
    ignore_->setObjectName(QStringLiteral("meetingInvitationIgnore"));
    ignore_->setMinimumHeight(32);
    connect(ignore_, &QPushButton::clicked, this, [this] {
        // A copy: the call may hand the banner new values.
        const std::function<void()> ignore = config_.onIgnore;
        if (!config_.joining && ignore)
            ignore();
    });
    row->addWidget(ignore_, 0, Qt::AlignVCenter);
    join_ = new QPushButton(this);
    join_->setObjectName(QStringLiteral("meetingInvitationJoin"));
    join_->setMinimumHeight(32);
    connect(join_, &QPushButton::clicked, this, [this] {
        const std::function<void()> join = config_.onJoin;
        if (!config_.joining && join)
            join();
    });
    auto* joinRow = new QHBoxLayout(join_);
    joinRow->setContentsMargins(8, 0, 0, 0);
    spinner_ = new ActivitySpinner(14, 2, join_);
    spinner_->setObjectName(QStringLiteral("meetingInvitationSpinner"));
    joinRow->addWidget(spinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    joinRow->addStretch(1);
    row->addWidget(join_, 0, Qt::AlignVCenter);
    new TextsWatcher(this, [this] { apply(); });
    apply();
}

MeetingInvitationBanner::~MeetingInvitationBanner() = default;

void MeetingInvitationBanner::setConfig(MeetingInvitationBannerConfig config)
{
    config_ = std::move(config);
    apply();
}

QString MeetingInvitationBanner::nameLine(const QString& inviterName, const QString& groupTitle, bool chinese)
{
    QString name = inviterName.trimmed();
    if (name.isEmpty())
        name = chinese ? QStringLiteral("某人") : QStringLiteral("Someone");
    if (!groupTitle.isEmpty())
        name += QStringLiteral(" · ") + groupTitle;
    return name;
}

QString MeetingInvitationBanner::initial() const
{
    const QString name = config_.inviterName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    // One user-perceived character: a surrogate pair stays whole.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

void MeetingInvitationBanner::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("邀请你加入语音会议", "Invited you to the voice meeting"));
    name_->setText(nameLine(config_.inviterName, config_.groupTitle, texts.isChinese()));
    ignore_->setText(texts.pick("忽略", "Ignore"));
    join_->setText(config_.joining ? QStringLiteral("      ") + texts.pick("加入", "Join")
                                   : texts.pick("加入", "Join"));
    ignore_->setEnabled(!config_.joining);
    join_->setEnabled(!config_.joining);
    spinner_->setVisible(config_.joining);
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    name_->setPalette(palette);
    update();
}

void MeetingInvitationBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.raisedSurface);
    painter.drawRoundedRect(card, 14, 14);
    const QRectF circle(kPad, (height() - kCircle) / 2.0, kCircle, kCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawEllipse(circle);
    painter.setPen(colors.onPrimary);
    painter.setFont(appFont(16, QFont::Bold));
    painter.drawText(circle, Qt::AlignCenter, initial());
}

}  // namespace quillo
