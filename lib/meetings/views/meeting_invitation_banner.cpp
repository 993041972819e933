/*
 * Shows an invitation to a voice meeting as a rounded card: a circle with the inviter's initial,
 * two text labels and buttons to ignore or join. The child widgets are built once in the
 * constructor, and apply refreshes them from config_ after setConfig and from the text and theme
 * callbacks. The card and the circle are drawn in paintEvent, which takes the initial from
 * config_, so apply ends with a repaint.
 */
#include "lib/meetings/views/meeting_invitation_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kPad = 12;

}  // namespace

MeetingInvitationBanner::MeetingInvitationBanner(MeetingInvitationBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("meetingInvitationBanner"));
    // Leaves the corners outside the rounded card see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The circle is painted and not a widget, so the left margin reserves its place: 12 px before
    // it and 10 px after.
    row->setContentsMargins(kPad + kCircle + 10, 6, kPad, 6);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addStretch(1);
    title_ = new LineLimitedLabel(2, this);
    title_->setObjectName(QStringLiteral("meetingInvitationTitle"));
    title_->setFont(appFont(14, QFont::Bold));
    name_ = new LineLimitedLabel(2, this);
    name_->setObjectName(QStringLiteral("meetingInvitationName"));
    name_->setFont(appFont(12));
    column->addWidget(title_);
    column->addWidget(name_);
    column->addStretch(1);
    row->addLayout(column, 1);
    ignore_ = new MeetingBannerButton(MeetingBannerButton::Look::neutral, this);
    ignore_->setObjectName(QStringLiteral("meetingInvitationIgnore"));
    row->addWidget(ignore_, 0, Qt::AlignVCenter);
    join_ = new MeetingBannerButton(MeetingBannerButton::Look::primary, this);
    join_->setObjectName(QStringLiteral("meetingInvitationJoin"));
    join_->spinner()->setObjectName(QStringLiteral("meetingInvitationSpinner"));
    row->addWidget(join_, 0, Qt::AlignVCenter);
    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    apply();
}

MeetingInvitationBanner::~MeetingInvitationBanner() = default;

ActivitySpinner* MeetingInvitationBanner::spinner() const
{
    return join_->spinner();
}

QSize MeetingInvitationBanner::sizeHint() const
{
    return {kMaxWidth, kHeight};
}

void MeetingInvitationBanner::setConfig(MeetingInvitationBannerConfig config)
{
    config_ = std::move(config);
    apply();
}

// Both names are trimmed first: " Ann " with "Team" gives "Ann · Team", a blank inviter becomes
// "Someone", and a blank group drops the separator as well.
QString MeetingInvitationBanner::nameLine(const QString& inviterName, const QString& groupTitle, bool chinese)
{
    QString name = inviterName.trimmed();
    if (name.isEmpty())
        name = chinese ? QStringLiteral("某人") : QStringLiteral("Someone");
    const QString group = groupTitle.trimmed();
    if (!group.isEmpty())
        name += QStringLiteral(" · ") + group;
    return name;
}

QString MeetingInvitationBanner::initial() const
{
    QString name = config_.inviterName.trimmed();
    if (name.isEmpty())
        name = appTextsOf(this).pick("某人", "Someone");
    // Reading the first character below needs a name that is not empty.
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
    join_->setText(texts.pick("加入", "Join"));
    // Copies: a tap may hand the banner new values.
    const std::function<void()> ignore = config_.onIgnore;
    const std::function<void()> join = config_.onJoin;
    // Wraps even an empty function, so the button counts as having an action and stays enabled at
    // full opacity; a tap then does nothing. The wrapper holds its own copy, which outlives a
    // change of config_ during the tap.
    const auto run = [](std::function<void()> action) -> std::function<void()> {
        return [action] {
            if (action)
                action();
        };
    };
    // While joining, both buttons are disabled: the ignore button fades to 65 %, the join button
    // keeps full opacity because it is loading.
    ignore_->setAction(config_.joining ? nullptr : run(ignore));
    join_->setAction(config_.joining ? nullptr : run(join));
    ignore_->setLoading(false);
    join_->setLoading(config_.joining);
    // Measured after the texts are set, since the hint depends on the label. Fixed button widths
    // leave the rest of the row to the two labels, which wrap and then elide.
    ignore_->setFixedWidth(ignore_->sizeHint().width());
    join_->setFixedWidth(std::max(join_->sizeHint().width(), 56));
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    name_->setPalette(palette);
    updateGeometry();
    update();
}

void MeetingInvitationBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget and on whole pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.raisedSurface);
    painter.drawRoundedRect(card, 16, 16);
    const QRectF circle(kPad, (height() - kCircle) / 2.0, kCircle, kCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawEllipse(circle);
    painter.setPen(colors.onPrimary);
    painter.setFont(appFont(18, QFont::Bold));
    painter.drawText(circle, Qt::AlignCenter, initial());
}

}  // namespace quillo
