/*
 * Shows the people who have not joined as a row of chips that scrolls sideways beside a fixed
 * label. The strip rebuilds all its chips whenever setPeople runs; no chip is updated in place.
 */
#include "lib/group_calls/views/not_joined_strip.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace quillo {
namespace {

constexpr int kChipPadding = 7;
constexpr int kChipGap = 8;
constexpr int kLabelGap = 10;

}  // namespace

NotJoinedChip::NotJoinedChip(UserSummary user, QWidget* parent) : QWidget(parent), user_(std::move(user))
{
    setObjectName(QStringLiteral("notJoinedChip"));
    setFixedHeight(kHeight);
    // Fixed both ways, so the layout leaves each chip at its natural width and a long row scrolls
    // instead of squeezing the names.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The right margin is 10 against 7 on the left, which gives the text end of the pill a little
    // more room than the round avatar.
    row->setContentsMargins(kChipPadding, 0, kChipPadding + 3, 0);
    row->setSpacing(8);
    UserAvatarConfig config;
    config.name = userProfileName(user_);
    if (!user_->avatarUrl.isEmpty())
        config.avatarUrl = user_->avatarUrl;
    config.size = kAvatarSize;
    config.deleted = user_->deleted;
    avatar_ = new UserAvatar(config, this);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);
    name_ = new QLabel(userDisplayName(user_), this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(13, QFont::Bold));
    name_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(name_, 0, Qt::AlignVCenter);
}

void NotJoinedChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 26));
    painter.drawRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
}

NotJoinedStrip::NotJoinedStrip(QList<UserSummary> people, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notJoinedStrip"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kLabelGap);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is stretched to the viewport when the chips are narrower, and the trailing stretch
    // then takes the spare width, keeping the chips at the left.
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    row_ = new QWidget();
    auto* chips = new QHBoxLayout(row_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(kChipGap);
    chips->addStretch(1);
    scroll_->setWidget(row_);
    // The scroll area fills its widget with the window colour; the row lies
    // on the page's own background.
    row_->setAutoFillBackground(false);
    row->addWidget(scroll_, 1);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(appFont(13));
    label_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 153); background: transparent;"));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    const auto retext = [this] { label_->setText(appTextsOf(this).pick("尚未加入", "Not joined")); };
    retext();
    new TextsWatcher(this, retext);
    // Comes last, as setPeople needs row_ with its layout and the stretch already in it.
    setPeople(std::move(people));
}

void NotJoinedStrip::setPeople(QList<UserSummary> people)
{
    people_ = std::move(people);
    auto* chips = static_cast<QHBoxLayout*>(row_->layout());
    // Deleting a widget also takes it out of its layout, so the layout is back to the stretch
    // alone before the new chips go in.
    qDeleteAll(chips_);
    chips_.clear();
    for (const UserSummary& user : people_) {
        auto* chip = new NotJoinedChip(user, row_);
        // The stretch stays last: the first chip sees a count of 1 and goes to index 0, the third
        // sees 3 and goes to index 2.
        chips->insertWidget(chips->count() - 1, chip, 0, Qt::AlignVCenter);
        chips_ << chip;
    }
}

}  // namespace quillo
