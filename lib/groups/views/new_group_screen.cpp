#include "lib/groups/views/new_group_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/views/new_group_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("NewGroupScreen");
constexpr int kRowHeight = 64;
constexpr int kAvatarSize = 44;
constexpr int kSide = 16;
constexpr int kStripTileWidth = 64;

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

UserAvatarConfig avatarOf(const UserSummary& user, qreal size, bool presence, const AppLocalizations& texts)
{
    UserAvatarConfig config;
    config.name = userProfileName(user, languageOf(texts));
    if (!user->avatarUrl.isEmpty())
        config.avatarUrl = user->avatarUrl;
    config.size = size;
    config.showPresence = presence;
    config.online = user->online;
    config.deleted = user->deleted;
    return config;
}

// One contact to tick: the avatar with the presence mark, the name, the
// online line and the round check mark; a line under every row but the last.
class ContactRow : public QAbstractButton {
public:
    ContactRow(UserSummary user, bool selected, bool divider, QWidget* parent)
        : QAbstractButton(parent), user_(std::move(user)), selected_(selected), divider_(divider)
    {
        setObjectName(QStringLiteral("newGroupRow"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kRowHeight);
        const AppLocalizations texts = appTextsOf(this);
        setText(userDisplayName(user_, languageOf(texts)));
        setAccessibleName(text());
        auto* avatar = new UserAvatar(avatarOf(user_, kAvatarSize, true, texts), this);
        avatar->move(kSide, (kRowHeight - kAvatarSize) / 2);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        const AppLocalizations texts = appTextsOf(this);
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
            check << QPointF(mark.left() + 7, mark.center().y()) << QPointF(mark.left() + 10.5, mark.bottom() - 8)
                  << QPointF(mark.right() - 6.5, mark.top() + 8);
            painter.drawPolyline(check);
        } else {
            painter.setPen(QPen(colors.line, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        if (divider_) {
            painter.setPen(QPen(colors.line, 1));
            painter.drawLine(QPointF(left, height() - 0.5), QPointF(width() - kSide, height() - 0.5));
        }
    }

private:
    UserSummary user_;
    bool selected_;
    bool divider_;
};

// The loads hold the view model: the page may close while one runs.
QCoro::Task<void> loadFirstPage(std::shared_ptr<FriendsPickerViewModel> picker)
{
    co_await picker->loadFirstPage();
}

QCoro::Task<void> loadNextPage(std::shared_ptr<FriendsPickerViewModel> picker)
{
    co_await picker->loadNextPage();
}

std::shared_ptr<FriendsPickerViewModel> givenOrLocated(const std::shared_ptr<FriendsPickerViewModel>& given)
{
    if (given)
        return given;
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<FriendsPickerViewModel>() ? locator.get<FriendsPickerViewModel>() : nullptr;
}

}  // namespace

QCoro::Task<std::optional<QList<UserSummary>>> editNewGroupMembers(QWidget* context, QList<UserSummary> current)
{
    NewGroupArgs args;
    for (const UserSummary& user : current)
        args.preselectedUserIds.insert(user->id);
    args.returnSelection = true;
    const QString location = QStringLiteral("/new-group");
    const QVariant extra = QVariant::fromValue(args);
    AppRouter* router = AppRouter::of(context);
    QVariant answer;
    if (router) {
        auto pushed = router->push(location, extra);
        answer = co_await std::move(pushed);
    } else {
        auto pushed = pushRoute(location, extra);
        answer = co_await std::move(pushed);
    }
    if (!answer.canConvert<ChosenMembers>())
        co_return std::nullopt;
    co_return answer.value<ChosenMembers>().users;
}

NewGroupScreen::NewGroupScreen(NewGroupArgs args, std::shared_ptr<FriendsPickerViewModel> picker, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), picker_(givenOrLocated(picker))
{
    setObjectName(QStringLiteral("newGroupScreen"));
    const AppLocalizations texts = appTextsOf(this);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kSide, 0, kSide, 12);
    column->setSpacing(10);
    count_ = new QLabel(body);
    count_->setObjectName(QStringLiteral("newGroupCount"));
    count_->setFont(appFont(13));
    column->addWidget(count_);

    SearchFieldOptions options;
    options.hint = texts.pick("搜索联系人", "Search contacts");
    std::weak_ptr<FriendsPickerViewModel> weak = picker_;
    options.onChanged = [weak](const QString& text) {
        if (const auto picker = weak.lock())
            onFriendsPickerSearchChanged(picker, text);
    };
    search_ = new SearchField(std::move(options), body);
    search_->setObjectName(QStringLiteral("newGroupSearch"));
    column->addWidget(search_);

    stripScroll_ = new QScrollArea(body);
    stripScroll_->setObjectName(QStringLiteral("newGroupStripScroll"));
    stripScroll_->setFrameShape(QFrame::NoFrame);
    stripScroll_->setWidgetResizable(true);
    stripScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll_->setFixedHeight(kStripAvatarSize + 30);
    strip_ = new QWidget();
    strip_->setObjectName(QStringLiteral("newGroupStrip"));
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(0, 4, 0, 0);
    stripLayout_->setSpacing(8);
    stripLayout_->addStretch(1);
    stripScroll_->setWidget(strip_);
    column->addWidget(stripScroll_);

    sectionTitle_ = new QLabel(texts.pick("联系人", "Contacts"), body);
    sectionTitle_->setObjectName(QStringLiteral("newGroupSectionTitle"));
    sectionTitle_->setFont(appFont(13, QFont::DemiBold));
    column->addWidget(sectionTitle_);

    stack_ = new QStackedWidget(body);
    stack_->setObjectName(QStringLiteral("newGroupListArea"));
    auto* loading = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_ = new ActivitySpinner(28, 3, loading);
    spinner_->setObjectName(QStringLiteral("newGroupSpinner"));
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    auto* pull = new PullToRefreshArea(stack_);
    scroll_ = pull;
    scroll_->setObjectName(QStringLiteral("newGroupScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listBody = new QWidget();
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(0, 0, 0, 0);
    card_ = new QWidget(listBody);
    card_->setObjectName(QStringLiteral("newGroupCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(QStringLiteral("#newGroupCard { background: %1; border-radius: 14px; }")
                             .arg(themeColorsOf(this).surface.name()));
    rowsLayout_ = new QVBoxLayout(card_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listColumn->addWidget(card_);
    listColumn->addStretch(1);
    scroll_->setWidget(listBody);
    stack_->addWidget(scroll_);

    message_ = new QLabel(stack_);
    message_->setObjectName(QStringLiteral("newGroupMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    stack_->addWidget(message_);

    auto* error = new QWidget(stack_);
    auto* errorLayout = new QVBoxLayout(error);
    errorLayout->addStretch(1);
    errorText_ = new QLabel(error);
    errorText_->setObjectName(QStringLiteral("newGroupError"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setFont(appFont(15));
    errorLayout->addWidget(errorText_);
    auto* retry = new QPushButton(texts.pick("重试", "Retry"), error);
    retry->setObjectName(QStringLiteral("newGroupRetry"));
    retry->setMinimumHeight(40);
    retry_ = retry;
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(error);
    column->addWidget(stack_, 1);

    auto* bottom = new NewGroupBottomButton(NewGroupBottomButton::Symbol::Arrow, body);
    bottom->setObjectName(QStringLiteral("newGroupButton"));
    bottom->setText(args_.returnSelection ? texts.pick("完成", "Done") : texts.pick("继续", "Continue"));
    bottom_ = bottom;
    column->addWidget(bottom_);

    frame_ = new AppBackButton(texts.pick("新建群组", "New group"), body, QStringLiteral("/chats"), this);
    body->setParent(frame_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(retry, &QPushButton::clicked, this, &NewGroupScreen::refresh);
    connect(pull, &PullToRefreshArea::refreshRequested, this, &NewGroupScreen::refresh);
    connect(bottom_, &QAbstractButton::clicked, this, &NewGroupScreen::confirm);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    if (picker_) {
        connect(picker_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
        startDetached(loadFirstPage(picker_), kTag, QStringLiteral("first page"));
        if (!args_.preselectedUserIds.isEmpty())
            picker_->setSelection(args_.preselectedUserIds);
    }
    rebuild();
}

NewGroupScreen::~NewGroupScreen()
{
    if (picker_)
        picker_->dispose();
}

QScrollArea* NewGroupScreen::scrollArea() const
{
    return scroll_;
}

QList<UserSummary> NewGroupScreen::shownContacts() const
{
    QList<UserSummary> found;
    if (!picker_)
        return found;
    const QString query = picker_->query().trimmed().toLower();
    const TextLanguage language = languageOf(appTextsOf(this));
    for (const UserSummary& user : picker_->friends()) {
        if (query.isEmpty() || userDisplayName(user, language).toLower().contains(query))
            found << user;
    }
    return found;
}

QList<UserSummary> NewGroupScreen::selectedContacts() const
{
    QList<UserSummary> picked;
    if (!picker_)
        return picked;
    for (const UserSummary& user : picker_->friends()) {
        if (picker_->isSelected(user->id))
            picked << user;
    }
    return picked;
}

NewGroupScreen::Area NewGroupScreen::area() const
{
    return static_cast<Area>(stack_->currentIndex());
}

void NewGroupScreen::rebuildStrip(const QList<UserSummary>& chosen)
{
    const AppLocalizations texts = appTextsOf(this);
    while (stripLayout_->count() > 1) {
        QLayoutItem* item = stripLayout_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    stripBadges_.clear();
    std::weak_ptr<FriendsPickerViewModel> weak = picker_;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const UserSummary& user = chosen[i];
        auto* tile = new QWidget(strip_);
        tile->setObjectName(QStringLiteral("newGroupStripTile"));
        tile->setFixedSize(kStripTileWidth, kStripAvatarSize + 24);
        auto* avatar = new UserAvatar(avatarOf(user, kStripAvatarSize, false, texts), tile);
        avatar->move((kStripTileWidth - kStripAvatarSize) / 2, 0);
        auto* label = new QLabel(tile);
        label->setObjectName(QStringLiteral("newGroupStripName"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(appFont(12));
        const QString word = firstNameWord(user, texts.isChinese());
        label->setText(QFontMetrics(label->font()).elidedText(word, Qt::ElideRight, kStripTileWidth));
        label->setGeometry(0, kStripAvatarSize + 4, kStripTileWidth, 18);
        auto* badge = new NewGroupRemoveBadge(tile);
        badge->move(kStripTileWidth - (kStripTileWidth - kStripAvatarSize) / 2 - NewGroupRemoveBadge::kSize + 4, 0);
        badge->raise();
        const QString id = user->id;
        connect(badge, &QAbstractButton::clicked, this, [weak, id] {
            if (const auto picker = weak.lock())
                picker->toggleSelected(id);
        });
        stripLayout_->insertWidget(static_cast<int>(i), tile);
        stripBadges_ << badge;
    }
    stripScroll_->setVisible(!chosen.isEmpty());
}

void NewGroupScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const QList<UserSummary> shown = shownContacts();
    const QList<UserSummary> chosen = selectedContacts();
    const int count = static_cast<int>(chosen.size());
    count_->setText(texts.isChinese() ? QStringLiteral("已选择 %1 人").arg(count)
                                      : QStringLiteral("%1 selected").arg(count));
    rebuildStrip(chosen);

    for (QAbstractButton* row : std::as_const(rows_)) {
        row->hide();
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();

    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    if (!picker_) {
        stack_->setCurrentIndex(static_cast<int>(Area::Error));
        errorText_->setText(fallback);
    } else if (picker_->loading()) {
        stack_->setCurrentIndex(static_cast<int>(Area::Loading));
    } else if (picker_->loadError()) {
        stack_->setCurrentIndex(static_cast<int>(Area::Error));
        errorText_->setText(errorMessageOf(picker_->apiError(), fallback).value_or(fallback));
    } else if (!shown.isEmpty()) {
        stack_->setCurrentIndex(static_cast<int>(Area::List));
        std::weak_ptr<FriendsPickerViewModel> weak = picker_;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QString id = shown[i]->id;
            auto* row = new ContactRow(shown[i], picker_->isSelected(id), i != shown.size() - 1, card_);
            connect(row, &QAbstractButton::clicked, this, [weak, id] {
                if (const auto picker = weak.lock())
                    picker->toggleSelected(id);
            });
            rowsLayout_->addWidget(row);
            rows_ << row;
        }
    } else {
        stack_->setCurrentIndex(static_cast<int>(Area::Message));
        message_->setText(texts.pick("未找到结果", "No results found"));
    }

    auto* bottom = static_cast<NewGroupBottomButton*>(bottom_);
    bottom->setCount(count);
    bottom->setEnabled(count > 0);
}

void NewGroupScreen::maybeLoadMore()
{
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (!picker_ || area() != Area::List || bar->maximum() - bar->value() >= kPagingDistance)
        return;
    if (!picker_->nextCursor() || picker_->loading() || picker_->loadingMore())
        return;
    startDetached(loadNextPage(picker_), kTag, QStringLiteral("next page"));
}

void NewGroupScreen::refresh()
{
    if (picker_)
        startDetached(loadFirstPage(picker_), kTag, QStringLiteral("first page"));
}

void NewGroupScreen::confirm()
{
    const QList<UserSummary> chosen = selectedContacts();
    if (chosen.isEmpty() || continuing_)
        return;
    if (args_.returnSelection) {
        AppRouter* router = AppRouter::of(this);
        ChosenMembers answer;
        answer.users = chosen;
        if (router && router->topPage() == this)
            router->pop(QVariant::fromValue(answer));
        return;
    }
    startDetached(runContinue(QPointer<NewGroupScreen>(this), chosen), kTag, QStringLiteral("continue"));
}

QCoro::Task<void> NewGroupScreen::runContinue(QPointer<NewGroupScreen> self, QList<UserSummary> chosen)
{
    AppRouter* router = AppRouter::of(self.data());
    if (!router)
        co_return;
    self->continuing_ = true;
    NewGroupInfoArgs info;
    info.members = std::move(chosen);
    info.onEditMembers = &editNewGroupMembers;
    const QString location = QStringLiteral("/new-group-info");
    const QVariant extra = QVariant::fromValue(info);
    auto pushed = router->push(location, extra);
    const QVariant result = co_await std::move(pushed);
    if (!self)
        co_return;
    self->continuing_ = false;
    if (!result.canConvert<GroupConversation>())
        co_return;
    AppRouter* now = AppRouter::of(self.data());
    if (now && now->topPage() == self.data())
        now->pop(result);
}

}  // namespace quillo
