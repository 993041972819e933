/*
 * Lets the user pick contacts for a new group, then either hands them back or goes on to the group
 * info page. The picker view model holds the friends, the search text and the selection; the
 * search field, rows and badges change it, and its changed signal makes rebuild() redraw the page
 * from it. Confirming pops a ChosenMembers when the page was opened to return a selection, and
 * otherwise pushes the info page and waits for its result. The info page is given
 * editNewGroupMembers(), which opens this same page in its returning mode.
 */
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
#include "lib/groups/views/friend_pick_list.h"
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
constexpr int kSide = 16;
constexpr int kStripTileWidth = 64;

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

// The loads hold the view model: the page may close while one runs.
QCoro::Task<void> loadFirstPage(std::shared_ptr<FriendsPickerViewModel> picker)
{
    co_await picker->loadFirstPage();
}

QCoro::Task<void> loadNextPage(std::shared_ptr<FriendsPickerViewModel> picker)
{
    co_await picker->loadNextPage();
}

// The result may be null when no picker was given and none is registered, so users of picker_ test
// it, and rebuild() then shows the error area.
std::shared_ptr<FriendsPickerViewModel> givenOrLocated(const std::shared_ptr<FriendsPickerViewModel>& given)
{
    if (given)
        return given;
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<FriendsPickerViewModel>() ? locator.get<FriendsPickerViewModel>() : nullptr;
}

}  // namespace

// Opens the picking page with the current members ticked and waits for it to close. An empty
// optional means that no choice was confirmed, so the caller can keep its list as it is.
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
    // A page closed without an answer gives an invalid QVariant, which cannot convert to
    // ChosenMembers.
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
    // A weak pointer keeps the search field's callback from prolonging the picker's life; typing
    // does nothing once the picker is gone.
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
    // A tile is the avatar's height plus 24, and the layout adds 4 above it, so 30 leaves 2 pixels
    // over.
    stripScroll_->setFixedHeight(kStripAvatarSize + 30);
    strip_ = new QWidget();
    strip_->setObjectName(QStringLiteral("newGroupStrip"));
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(0, 4, 0, 0);
    stripLayout_->setSpacing(8);
    // This stretch keeps the tiles to the left and must stay the last item, since rebuildStrip()
    // clears everything before it.
    stripLayout_->addStretch(1);
    stripScroll_->setWidget(strip_);
    column->addWidget(stripScroll_);

    sectionTitle_ = new QLabel(texts.pick("联系人", "Contacts"), body);
    sectionTitle_->setObjectName(QStringLiteral("newGroupSectionTitle"));
    sectionTitle_->setFont(appFont(13, QFont::DemiBold));
    column->addWidget(sectionTitle_);

    FriendPickArea::Options listOptions;
    listOptions.namePrefix = QStringLiteral("newGroup");
    auto* pull = new PullToRefreshArea();
    listOptions.scroll = pull;
    listOptions.cardColour = themeColorsOf(this).surface;
    list_ = std::make_unique<FriendPickArea>(std::move(listOptions), texts, body);
    column->addWidget(list_->stack(), 1);

    auto* bottom = new NewGroupBottomButton(NewGroupBottomButton::Symbol::Arrow, body);
    bottom->setObjectName(QStringLiteral("newGroupButton"));
    bottom->setText(args_.returnSelection ? texts.pick("完成", "Done") : texts.pick("继续", "Continue"));
    bottom_ = bottom;
    column->addWidget(bottom_);

    // The frame needs the body in its constructor, so the body is built without a parent and is
    // given one only afterwards.
    frame_ = new AppBackButton(texts.pick("新建群组", "New group"), body, QStringLiteral("/chats"), this);
    body->setParent(frame_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(list_->retry(), &QPushButton::clicked, this, &NewGroupScreen::refresh);
    connect(pull, &PullToRefreshArea::refreshRequested, this, &NewGroupScreen::refresh);
    connect(bottom_, &QAbstractButton::clicked, this, &NewGroupScreen::confirm);
    connect(pull->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // The range can change without any scrolling, for example when rows are added or the window
    // grows, and that too may bring the list's end near.
    connect(pull->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    if (picker_) {
        // Connected before the load starts, so that no change the load reports is missed.
        connect(picker_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
        startDetached(loadFirstPage(picker_), kTag, QStringLiteral("first page"));
        if (!args_.preselectedUserIds.isEmpty())
            picker_->setSelection(args_.preselectedUserIds);
    }
    // Draws the first state directly; without a picker no signal would ever come to do it.
    rebuild();
}

// A load still running holds its own reference to the picker, so closing the page may not destroy
// it. It is therefore disposed of explicitly, also when the caller supplied it.
NewGroupScreen::~NewGroupScreen()
{
    if (picker_)
        picker_->dispose();
}

QScrollArea* NewGroupScreen::scrollArea() const
{
    return list_->scroll();
}

QLabel* NewGroupScreen::message() const
{
    return list_->message();
}

QLabel* NewGroupScreen::errorText() const
{
    return list_->errorText();
}

QAbstractButton* NewGroupScreen::retryButton() const
{
    return list_->retry();
}

QList<QAbstractButton*> NewGroupScreen::rows() const
{
    return list_->rows();
}

// Filters the friends already loaded by the name shown in the current language, ignoring case and
// outer spaces: " An " matches "Joanna". An empty query keeps them all.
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

// Reads the whole friends list and not the filtered one, so a search does not drop people already
// picked. The result follows the list's order, not the order of picking.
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

// The cast requires the values of Area to keep the same order as the pages of the list's stack.
NewGroupScreen::Area NewGroupScreen::area() const
{
    return static_cast<Area>(list_->stack()->currentIndex());
}

// Replaces every tile instead of updating them, and keeps tiles and stripBadges_ in the order of
// the chosen contacts.
void NewGroupScreen::rebuildStrip(const QList<UserSummary>& chosen)
{
    const AppLocalizations texts = appTextsOf(this);
    while (stripLayout_->count() > 1) {
        QLayoutItem* item = stripLayout_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // A badge's click can lead here through the picker's changed signal, so its tile must
            // outlive this call. Hiding takes the tile off the screen at once, and deleteLater()
            // frees it afterwards.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting it leaves the widget
        // alone.
        delete item;
    }
    stripBadges_.clear();
    std::weak_ptr<FriendsPickerViewModel> weak = picker_;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const UserSummary& user = chosen[i];
        auto* tile = new QWidget(strip_);
        tile->setObjectName(QStringLiteral("newGroupStripTile"));
        tile->setFixedSize(kStripTileWidth, kStripAvatarSize + 24);
        auto* avatar = new UserAvatar(friendAvatarConfig(user, kStripAvatarSize, false, texts), tile);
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
        // Puts the badge's right edge 4 pixels beyond the avatar's. With an avatar 48 wide, x is
        // 64 - 8 - 20 + 4 = 40, so the badge ends at 60 and the avatar at 56.
        badge->move(kStripTileWidth - (kStripTileWidth - kStripAvatarSize) / 2 - NewGroupRemoveBadge::kSize + 4, 0);
        badge->raise();
        // The id is copied into the handler because the list that the contact comes from may be
        // gone when the click arrives.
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

// Redraws count, strip, list and button from the picker's present state, so it can be called at
// any time after the constructor has built the widgets.
void NewGroupScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const QList<UserSummary> shown = shownContacts();
    const QList<UserSummary> chosen = selectedContacts();
    const int count = static_cast<int>(chosen.size());
    count_->setText(texts.isChinese() ? QStringLiteral("已选择 %1 人").arg(count)
                                      : QStringLiteral("%1 selected").arg(count));
    rebuildStrip(chosen);

    list_->clearRows();

    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    // The order of the cases matters: a missing picker must be caught before it is used, and
    // loading or an error comes before any rows. The last case covers an unmatched search and also
    // an empty friends list.
    if (!picker_) {
        list_->show(FriendPickArea::Part::Error);
        list_->errorText()->setText(fallback);
    } else if (picker_->loading()) {
        list_->show(FriendPickArea::Part::Loading);
    } else if (picker_->loadError()) {
        list_->show(FriendPickArea::Part::Error);
        list_->errorText()->setText(errorMessageOf(picker_->apiError(), fallback).value_or(fallback));
    } else if (!shown.isEmpty()) {
        list_->showRows(shown, picker_);
    } else {
        list_->show(FriendPickArea::Part::Message);
        list_->message()->setText(texts.pick("未找到结果", "No results found"));
    }

    // The cast relies on the constructor having put a NewGroupBottomButton in bottom_.
    auto* bottom = static_cast<NewGroupBottomButton*>(bottom_);
    bottom->setCount(count);
    bottom->setEnabled(count > 0);
}

// Runs on each scroll or range change and asks for another page once less than kPagingDistance
// remains below. A maximum of 1000 with a value of 700 leaves 300.
void NewGroupScreen::maybeLoadMore()
{
    const QScrollBar* bar = list_->scroll()->verticalScrollBar();
    if (!picker_ || area() != Area::List || bar->maximum() - bar->value() >= kPagingDistance)
        return;
    // Without a next cursor there is nothing more to fetch; the loading tests stop a burst of
    // scroll signals from starting the same page twice.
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
    // continuing_ stays true while the info page is open, so a second click cannot push another
    // one.
    if (chosen.isEmpty() || continuing_)
        return;
    if (args_.returnSelection) {
        AppRouter* router = AppRouter::of(this);
        ChosenMembers answer;
        answer.users = chosen;
        // pop() acts on the router's top page, so it is called only while that is this page.
        if (router && router->topPage() == this)
            router->pop(QVariant::fromValue(answer));
        return;
    }
    startDetached(runContinue(QPointer<NewGroupScreen>(this), chosen), kTag, QStringLiteral("continue"));
}

// Static and working through a QPointer, because the page may be destroyed while the info page is
// awaited. Until that wait, self is used without a test.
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
    // The wait lasts as long as the info page is open, so self must be tested before any member is
    // touched.
    if (!self)
        co_return;
    self->continuing_ = false;
    // No group was created: the page stays with its selection, and Continue works again.
    if (!result.canConvert<GroupConversation>())
        co_return;
    // The router is looked up again after the wait. The new group is passed on as this page's own
    // result, to whoever pushed it.
    AppRouter* now = AppRouter::of(self.data());
    if (now && now->topPage() == self.data())
        now->pop(result);
}

}  // namespace quillo
