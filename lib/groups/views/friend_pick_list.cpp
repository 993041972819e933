/*
 * Builds the friend-picking list: the avatar settings of one friend, a tickable row painted by
 * hand, and the stacked area that holds the rows. A row is a snapshot whose tick is fixed when it
 * is made, so a tap changes just the picker's selection; the page has to call clearRows() and then
 * showRows() to make the new tick visible. showRows() brings the list page forward by itself,
 * while the other pages are chosen with show(). The message and error labels start empty, and
 * Retry is not connected here.
 */
#include "lib/groups/views/friend_pick_list.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

}  // namespace

UserAvatarConfig friendAvatarConfig(const UserSummary& user, qreal size, bool presence, const AppLocalizations& texts)
{
    UserAvatarConfig config;
    config.name = userProfileName(user, languageOf(texts));
    // Set just when there is a URL, so a friend without a photo leaves the config's default in
    // place rather than an empty string.
    if (!user->avatarUrl.isEmpty())
        config.avatarUrl = user->avatarUrl;
    config.size = size;
    config.showPresence = presence;
    config.online = user->online;
    config.deleted = user->deleted;
    return config;
}

// ---- the row ------------------------------------------------------------------

FriendPickRow::FriendPickRow(UserSummary user, bool selected, bool divider, QWidget* parent)
    : QAbstractButton(parent), user_(std::move(user)), selected_(selected), divider_(divider)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    const AppLocalizations texts = appTextsOf(this);
    // The full name is kept as the button's text; paintEvent() shortens it to fit, while the
    // accessible name stays whole.
    setText(userDisplayName(user_, languageOf(texts)));
    setAccessibleName(text());
    auto* avatar = new UserAvatar(friendAvatarConfig(user_, kAvatarSize, true, texts), this);
    avatar->move(kSide, (kHeight - kAvatarSize) / 2);
    // Presses on the avatar go to the row beneath it, so the whole row acts as one button.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FriendPickRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const AppLocalizations texts = appTextsOf(this);
    // The text runs from 12 px after the avatar to 12 px before the check mark. In a row 360 px
    // wide, left is 16 + 44 + 12 = 72 and right is 360 - 16 - 24 - 12 = 308, so a name wider than
    // 236 px is elided.
    const int left = kSide + kAvatarSize + 12;
    const int right = width() - kSide - 24 - 12;
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(15, QFont::DemiBold));
    const QFontMetrics metrics(painter.font());
    painter.drawText(QRect(left, 12, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, right - left));
    painter.setPen(colors.secondaryText);
    painter.setFont(appFont(13));
    painter.drawText(QRect(left, 34, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     user_->online ? texts.pick("在线", "Online") : texts.pick("离线", "Offline"));
    const QRectF mark(width() - kSide - 24, (height() - 24) / 2.0, 24, 24);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(mark);
        QPen tick(colors.onPrimary, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        QPolygonF check;
        // The tick is placed relative to the 24 px circle. In a 360 px row the circle spans x 320
        // to 344 and y 20 to 44, and the tick runs through (327, 32), (330.5, 36) and (337.5, 28).
        check << QPointF(mark.left() + 7, mark.center().y()) << QPointF(mark.left() + 10.5, mark.bottom() - 8)
              << QPointF(mark.right() - 6.5, mark.top() + 8);
        painter.drawPolyline(check);
    } else {
        painter.setPen(QPen(colors.line, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on the outline, so the ring is drawn 1 px further in to keep the
        // same outer size as the filled circle.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    if (divider_) {
        painter.setPen(QPen(colors.line, 1));
        // The half pixel centres the 1 px line on the row's last pixel line; it starts under the
        // text, not under the avatar.
        painter.drawLine(QPointF(left, height() - 0.5), QPointF(width() - kSide, height() - 0.5));
    }
}

// ---- the list area ------------------------------------------------------------

FriendPickArea::FriendPickArea(Options options, const AppLocalizations& texts, QWidget* parent)
    : prefix_(std::move(options.namePrefix))
{
    // Pages have to be added in the order of Part, because show() uses the enum value as the stack
    // index: loading 0, list 1, message 2, error 3. The prefix was moved out of the options above,
    // so names are built from prefix_.
    stack_ = new QStackedWidget(parent);
    stack_->setObjectName(prefix_ + QStringLiteral("ListArea"));
    auto* loading = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_ = new ActivitySpinner(28, 3, loading);
    spinner_->setObjectName(prefix_ + QStringLiteral("Spinner"));
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    scroll_ = options.scroll ? options.scroll : new QScrollArea();
    scroll_->setParent(stack_);
    scroll_->setObjectName(prefix_ + QStringLiteral("Scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listBody = new QWidget();
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(0, 0, 0, 0);
    if (options.listTitle) {
        listColumn->setSpacing(6);
        listTitle_ = new QLabel(*options.listTitle, listBody);
        listTitle_->setObjectName(prefix_ + QStringLiteral("SectionTitle"));
        listTitle_->setFont(appFont(13, QFont::DemiBold));
        listColumn->addWidget(listTitle_);
    }
    card_ = new QWidget(listBody);
    card_->setObjectName(prefix_ + QStringLiteral("Card"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, which is why the card is named first; the background then
    // stays off the rows inside it.
    setThemedStyleSheet(card_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#%1 { background: %2; border-radius: 14px; }")
            .arg(card_->objectName(), options.cardColour.name());
    });
    rowsLayout_ = new QVBoxLayout(card_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listColumn->addWidget(card_);
    // Takes up spare height, so a short list keeps its card at the top instead of stretching the
    // rows' card.
    listColumn->addStretch(1);
    scroll_->setWidget(listBody);
    stack_->addWidget(scroll_);

    message_ = new QLabel(stack_);
    message_->setObjectName(prefix_ + QStringLiteral("Message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    stack_->addWidget(message_);

    auto* error = new QWidget(stack_);
    auto* errorLayout = new QVBoxLayout(error);
    errorLayout->addStretch(1);
    errorText_ = new QLabel(error);
    errorText_->setObjectName(prefix_ + QStringLiteral("Error"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setFont(appFont(15));
    errorLayout->addWidget(errorText_);
    retry_ = new QPushButton(texts.pick("重试", "Retry"), error);
    retry_->setObjectName(prefix_ + QStringLiteral("Retry"));
    retry_->setMinimumHeight(40);
    errorLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(error);
}

void FriendPickArea::show(Part part)
{
    stack_->setCurrentIndex(static_cast<int>(part));
}

void FriendPickArea::clearRows()
{
    for (QAbstractButton* row : std::as_const(rows_)) {
        row->hide();
        rowsLayout_->removeWidget(row);
        // Deletion is deferred because the rows may be replaced in answer to a tap, while the
        // tapped row is still emitting clicked. Hiding and removing it first keeps it off the
        // screen until then.
        row->deleteLater();
    }
    rows_.clear();
}

void FriendPickArea::showRows(const QList<UserSummary>& users, const std::shared_ptr<FriendsPickerViewModel>& picker)
{
    // Rows are appended to those already there, so call clearRows() first or the friends show
    // twice. An empty list gives an empty card; otherwise the picker must not be null.
    show(Part::List);
    // The rows hold the picker weakly: they do not prolong its life, and a tap after it is gone
    // does nothing.
    std::weak_ptr<FriendsPickerViewModel> weak = picker;
    for (qsizetype i = 0; i < users.size(); ++i) {
        const QString id = users[i]->id;
        auto* row = new FriendPickRow(users[i], picker->isSelected(id), i != users.size() - 1, card_);
        row->setObjectName(prefix_ + QStringLiteral("Row"));
        QObject::connect(row, &QAbstractButton::clicked, row, [weak, id] {
            if (const auto picker = weak.lock())
                picker->toggleSelected(id);
        });
        rowsLayout_->addWidget(row);
        rows_ << row;
    }
}

}  // namespace quillo
