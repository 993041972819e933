#include "lib/contacts/views/friend_requests_preview.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/models/user_summary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

FriendRequestsPreview::FriendRequestsPreview(FriendRequestEntry request, std::function<void()> onAccept,
                                             std::function<void()> onDecline, QWidget* parent)
    : QFrame(parent), request_(std::move(request)), title_(new QLabel()), name_(new QLabel()), note_(new QLabel()),
      decline_(new QPushButton()), accept_(new QPushButton())
{
    setObjectName(QStringLiteral("friendRequestsPreview"));
    setFixedHeight(kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    title_->setObjectName(QStringLiteral("friendRequestsTitle"));
    title_->setFont(appFont(13, QFont::DemiBold));
    layout->addWidget(title_);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    UserAvatarConfig avatar;
    avatar.name = userProfileName(request_.user);
    avatar.avatarUrl =
        request_.user->avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(request_.user->avatarUrl);
    avatar.size = 44;
    avatar.deleted = request_.user->deleted;
    row->addWidget(new UserAvatar(avatar));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    name_->setObjectName(QStringLiteral("friendRequestName"));
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(15, QFont::DemiBold));
    name_->setText(userDisplayName(request_.user));
    note_->setObjectName(QStringLiteral("friendRequestNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setFont(appFont(12));
    note_->setText(request_.message.value_or(QString()).simplified());
    note_->setVisible(!note_->text().isEmpty());
    texts->addWidget(name_);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    decline_->setObjectName(QStringLiteral("friendRequestDecline"));
    accept_->setObjectName(QStringLiteral("friendRequestAccept"));
    for (QPushButton* button : {decline_, accept_}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(34);
        button->setMinimumWidth(76);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(accept_, &QPushButton::clicked, this, [onAccept = std::move(onAccept)] {
        if (onAccept)
            onAccept();
    });
    connect(decline_, &QPushButton::clicked, this, [onDecline = std::move(onDecline)] {
        if (onDecline)
            onDecline();
    });
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    applyColors();
}

void FriendRequestsPreview::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void FriendRequestsPreview::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("好友请求", "Friend requests"));
    decline_->setText(texts.pick("拒绝", "Decline"));
    accept_->setText(texts.pick("接受", "Accept"));
}

void FriendRequestsPreview::applyColors()
{
    // Style sheets change the palette themselves: apply once per theme.
    const int dark = isDarkTheme(nullptr) ? 1 : 0;
    if (dark == appliedTheme_)
        return;
    appliedTheme_ = dark;
    const AppThemeColors& colors = themeColorsOf(nullptr);
    setStyleSheet(QStringLiteral("QFrame#friendRequestsPreview { background: %1; border-radius: 14px; }")
                      .arg(colors.surface.name()));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.appBarText.name()));
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    accept_->setStyleSheet(filledButtonStyle(colors.primary));
    decline_->setStyleSheet(outlinedButtonStyle());
}

}  // namespace quillo
