/*
 * Shows the conversation list with its search, filter and add controls, and carries out what the
 * user picks from it. The view model holds the data: its changed signal makes the screen copy the
 * rows and requests, and rebuild() then derives the header, the request card and the visible page
 * from them. User actions run as detached coroutines that take the screen as a QPointer, because a
 * route, dialog or request can outlast it. Their bool result means "nothing left to report"; on
 * false the shared helper shows the view model's last action error as a toast. Scrolling drives
 * both the paging and the collapsing of the filter chips.
 */
#include "lib/screens/chats/chat_list/chat_list_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/empty_state_view.h"
#include "lib/app/widgets/components/error_state_view.h"
#include "lib/app/widgets/components/home_tab_bar.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/contacts/views/friend_requests_preview.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/conversation_menu.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/meeting_invitation_join.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChatListScreen");

// Lets the screen work without optional services: a type that isn't registered gives null, and the
// callers skip that feature.
template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

QString genericFailure(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// The guard used before a toast or dialog. It is false when the screen was destroyed and also when
// it exists but is hidden, for example on another page.
bool shown(const QPointer<ChatListScreen>& self)
{
    return self && self->isVisible();
}

void toastOn(QWidget* context, const std::optional<QString>& text)
{
    // No text and empty text both mean there is nothing to tell the user.
    if (!text || text->isEmpty())
        return;
    const QString message = *text;
    ToastOptions options;
    options.context = context;
    showToast(message, options);
}

// Adapts a deletion to the bool that the toast helper expects: an outcome of whatever kind is
// success, an empty optional is failure.
QCoro::Task<bool> succeededWithOutcome(QCoro::Task<std::optional<DeleteConversationOutcome>> deleting)
{
    const std::optional<DeleteConversationOutcome> outcome = co_await std::move(deleting);
    co_return outcome.has_value();
}

QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

// A free coroutine and not a coroutine lambda: its parameters are copied into the frame, while a
// lambda's captures would be lost if the lambda were destroyed during the wait. Once locked, the
// view model stays alive until the removal has answered.
QCoro::Task<bool> removeFriendThrough(std::weak_ptr<ChatListViewModel> weak, DirectConversation row)
{
    const auto vm = weak.lock();
    if (!vm)
        co_return false;
    auto removing = vm->removeFriend(std::move(row));
    co_return co_await std::move(removing);
}

// A task that is already finished, for callbacks that must return something to await although the
// screen is gone.
QCoro::Task<void> done()
{
    co_return;
}

QCoro::Task<bool> answerFalse()
{
    co_return false;
}

QToolButton* circleButton(const QString& asset, const QString& name)
{
    auto* button = new QToolButton();
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setIcon(QIcon(asset));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

QString chipLabel(ChatFilter filter, int unread, const AppLocalizations& texts)
{
    switch (filter) {
    case ChatFilter::all: return texts.pick("全部", "All");
    case ChatFilter::unread: return texts.pick("未读 · ", "Unread · ") + QString::number(unread);
    case ChatFilter::group: return texts.pick("群组", "Group");
    case ChatFilter::direct: return texts.pick("个人", "Personal");
    }
    return {};
}

}  // namespace

QString toString(AddMenuOption option)
{
    switch (option) {
    case AddMenuOption::createGroup: return QStringLiteral("AddMenuOption.createGroup");
    }
    return {};
}

// --- ChatFilterChip

ChatFilterChip::ChatFilterChip(ChatFilter filter, QWidget* parent) : QAbstractButton(parent), filter_(filter)
{
    // The object name carries the filter's own text form, so each of the four chips has a distinct
    // name.
    setObjectName(QStringLiteral("chatFilterChip_%1").arg(toString(filter)));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(30);
}

void ChatFilterChip::setSelectedChip(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    updateGeometry();
    update();
}

QSize ChatFilterChip::sizeHint() const
{
    // Measured in bold even when the chip is drawn in normal weight, so selecting a chip doesn't
    // change its width and push its neighbours aside. Text 40 px wide gives a chip of 68 by 30.
    const QFont font = appFont(13, QFont::Bold);
    return QSize(QFontMetrics(font).horizontalAdvance(text()) + 28, 30);
}

void ChatFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QColor background = colors.searchFill;
    QColor foreground = colors.secondaryText;
    if (selected_) {
        background = colors.primary;
        // The alpha runs from 0 to 255, so the selected chip gets a tint of about 24 % on a dark
        // theme and 12 % on a light one.
        background.setAlpha(isDarkTheme(this) ? 60 : 30);
        foreground = colors.primary;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    // A radius of half the height gives round ends. The half-pixel inset keeps the smoothed edge
    // inside the widget, where it isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    painter.setFont(appFont(13, selected_ ? QFont::Bold : QFont::Normal));
    painter.setPen(foreground);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- ChatListHeader

ChatListHeader::ChatListHeader(QWidget* parent)
    : QWidget(parent), heightAnimation_(new AnimationController(kCollapseMs, appAnimationClock(), this)),
      fadeAnimation_(new AnimationController(kFadeMs, appAnimationClock(), this))
{
    setObjectName(QStringLiteral("chatListHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 4);
    layout->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    SearchFieldOptions options;
    // The field takes no typing here. It looks like a search field but acts as a button: a tap
    // emits searchTapped and the screen opens the search route.
    options.readOnly = true;
    options.onTap = [this] { emit searchTapped(); };
    search_ = new SearchField(options);
    search_->setObjectName(QStringLiteral("chatListSearch"));
    row->addWidget(search_, 1);
    addFriend_ = circleButton(QStringLiteral(":/assets/icons/header_useradd.svg"), QStringLiteral("addFriendButton"));
    plus_ = circleButton(QStringLiteral(":/assets/icons/header_plus.svg"), QStringLiteral("plusButton"));
    row->addWidget(addFriend_);
    row->addWidget(plus_);
    layout->addLayout(row);
    connect(addFriend_, &QToolButton::clicked, this, [this] { emit addFriendTapped(); });
    connect(plus_, &QToolButton::clicked, this, [this] {
        const AppLocalizations texts = appTextsOf(this);
        // The menu lives on the stack because exec() below doesn't return until it closes. The
        // action is its child, and setDefaultWidget() hands the entry to the action, so both are
        // gone when this handler ends. It is built anew on each click and so picks up the current
        // language and theme.
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("addMenu"));
        auto* action = new QWidgetAction(&menu);
        auto* entry = new QWidget();
        entry->setObjectName(QStringLiteral("addMenuCreateGroup"));
        entry->setFixedHeight(48);
        auto* entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(12, 4, 16, 4);
        auto* icon = new QLabel();
        QPixmap people(22, 22);
        people.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is copied into the label.
            QPainter painter(&people);
            drawSheetSymbol(painter, QRectF(0, 0, 22, 22), SheetSymbol::People, themeColorsOf(this).appBarText);
        }
        icon->setPixmap(people);
        entryLayout->addWidget(icon);
        auto* column = new QVBoxLayout();
        column->setSpacing(0);
        auto* title = new QLabel(texts.pick("创建群组", "Create group"));
        title->setFont(appFont(14, QFont::Bold));
        auto* subtitle = new QLabel(texts.pick("3人或以上聊天", "Chat with 3 or more people"));
        subtitle->setFont(appFont(12));
        column->addWidget(title);
        column->addWidget(subtitle);
        entryLayout->addLayout(column, 1);
        action->setDefaultWidget(entry);
        menu.addAction(action);
        connect(action, &QAction::triggered, this, [this] { emit addMenuChosen(AddMenuOption::createGroup); });
        menu.exec(plus_->mapToGlobal(QPoint(0, plus_->height())));
    });

    chipsRow_ = new QWidget();
    chipsRow_->setObjectName(QStringLiteral("chatFilterChips"));
    auto* chipsLayout = new QHBoxLayout(chipsRow_);
    chipsLayout->setContentsMargins(0, 6, 0, 6);
    chipsLayout->setSpacing(8);
    for (ChatFilter filter : {ChatFilter::all, ChatFilter::unread, ChatFilter::group, ChatFilter::direct}) {
        auto* chip = new ChatFilterChip(filter);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { emit filterTapped(filter); });
        chips_.append(chip);
        chipsLayout->addWidget(chip);
    }
    chipsLayout->addStretch(1);
    // The effect fades the row as a whole, chips included. setGraphicsEffect() makes the row its
    // owner.
    chipsFade_ = new QGraphicsOpacityEffect(chipsRow_);
    chipsFade_->setOpacity(1.0);
    chipsRow_->setGraphicsEffect(chipsFade_);
    chipsRow_->setFixedHeight(kChipsHeight);
    layout->addWidget(chipsRow_);
    connect(heightAnimation_, &AnimationController::valueChanged, this, [this] { applyAnimation(); });
    connect(fadeAnimation_, &AnimationController::valueChanged, this, [this] { applyAnimation(); });
    // Selects the first chip to match the filter the screen starts with; rebuild() repeats this
    // with the screen's own value later.
    setSelectedFilter(ChatFilter::all);
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
}

ChatFilterChip* ChatListHeader::chip(ChatFilter filter) const
{
    for (ChatFilterChip* chip : chips_) {
        if (chip->filter() == filter)
            return chip;
    }
    return nullptr;
}

int ChatListHeader::chipsHeight() const
{
    return chipsRow_->height();
}

double ChatListHeader::chipsOpacity() const
{
    return chipsFade_->opacity();
}

void ChatListHeader::setExpanded(bool expanded)
{
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    // The height is read back as a fraction of the full height, so a change of direction in
    // mid-animation goes on from what is on screen. Reversed halfway, the row opens from 0.5 to 1
    // and stands at 0.75 in the middle of the new run.
    const double height = static_cast<double>(chipsRow_->height()) / kChipsHeight;
    heightFrom_ = height;
    heightTo_ = expanded ? 1.0 : 0.0;
    fadeFrom_ = chipsFade_->opacity();
    fadeTo_ = heightTo_;
    // The start and end values above have to be in place before the controllers are touched: a
    // change reported by either one makes applyAnimation() compute both the height and the
    // opacity.
    heightAnimation_->reset();
    fadeAnimation_->reset();
    heightAnimation_->start(AnimationController::Mode::Once);
    fadeAnimation_->start(AnimationController::Mode::Once);
}

void ChatListHeader::applyAnimation()
{
    // The height follows an ease-in-out curve, while the opacity below uses the controller's value
    // directly. The curve is symmetrical, so it passes 0.5 at half time.
    const double t = cubicBezierEase(0.42, 0, 0.58, 1, heightAnimation_->value());
    const double height = heightFrom_ + (heightTo_ - heightFrom_) * t;
    chipsRow_->setFixedHeight(static_cast<int>(std::lround(height * kChipsHeight)));
    const double fade = fadeFrom_ + (fadeTo_ - fadeFrom_) * fadeAnimation_->value();
    chipsFade_->setOpacity(fade);
}

void ChatListHeader::setSelectedFilter(ChatFilter filter)
{
    // Goes through all chips, so the one that was selected before is cleared in the same pass.
    for (ChatFilterChip* chip : chips_)
        chip->setSelectedChip(chip->filter() == filter);
}

void ChatListHeader::setUnreadConversationCount(int count)
{
    if (unreadCount_ == count)
        return;
    unreadCount_ = count;
    // The number is part of the label of the unread chip, so the texts are set again, which also
    // updates the chip's width.
    retranslate();
}

void ChatListHeader::chooseAddMenuOption(AddMenuOption option)
{
    emit addMenuChosen(option);
}

void ChatListHeader::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    search_->setHint(texts.pick("搜索聊天", "Search chats"));
    addFriend_->setToolTip(texts.pick("添加好友", "Add friend"));
    for (ChatFilterChip* chip : chips_) {
        chip->setText(chipLabel(chip->filter(), unreadCount_, texts));
        chip->updateGeometry();
    }
}

// --- ChatListScreen

ChatListScreen::ChatListScreen(int initialTab, QWidget* parent) : HomeShellPage(initialTab, parent)
{
    // 1. The view model, a new instance for this screen.
    viewModel_ = ServiceLocator::instance().get<ChatListViewModel>();
    // 2. The wallpaper cache.
    if (const auto wallpapers = lookUpIfRegistered<ChatWallpaperCache>())
        startDetachedTask(wallpapers->initialize(), QStringLiteral("wallpaper cache"));

    // Needs the view model from step 1, because the row model and the callbacks built in there
    // take it. It also creates list_, which step 6 connects to.
    setTabPage(0, buildChatsTab());

    // 3. Follow the view model.
    changedConnection_ = connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { onViewModelChanged(); });
    // 4. The declined join requests.
    declinedConnection_ = connect(viewModel_.get(), &ChatListViewModel::joinRequestDeclined, this, [this] {
        if (!isVisible())
            return;
        toastOn(this, appTextsOf(this).pick("群主拒绝了你的入群申请，可重新申请",
                                            "Your request to join the group was declined"));
    });
    // 5. The first load.
    startDetachedTask(viewModel_->load(), QStringLiteral("load"));
    // 6. Paging and the collapsing chips follow the list's scrolling.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { onScroll(value); });
    // Nothing has been loaded at this point as a rule, so this first pass puts up the skeleton
    // instead of the empty text.
    rebuild();
}

ChatListScreen::~ChatListScreen()
{
    // The view model is shared and can outlive the screen, since a running refresh or deletion
    // holds its own pointer to it. Its signals are therefore cut off by hand.
    disconnect(declinedConnection_);
    // A join's group detail that no chat took over goes with the screen.
    delete invitationJoin_;
    // Has to come before dispose(): a change reported from there would otherwise run rebuild() on
    // a screen that is being destroyed.
    disconnect(changedConnection_);
    viewModel_->dispose();
}

void ChatListScreen::startDetachedTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), kTag, what);
}

QWidget* ChatListScreen::buildChatsTab()
{
    auto* tab = new QWidget();
    tab->setObjectName(QStringLiteral("chatsTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new ChatListHeader();
    layout->addWidget(header_);
    connect(header_, &ChatListHeader::searchTapped, this, [this] {
        // The search gets a copy of the rows as they are now and doesn't follow later changes. It
        // reports back through onChanged, which holds the view model weakly so that an open search
        // route doesn't keep it alive.
        SearchRouteArgs args;
        args.directConversations = shownDirect_;
        args.groupConversations = shownGroups_;
        const std::weak_ptr<ChatListViewModel> weak = viewModel_;
        args.onChanged = [weak] {
            if (const auto vm = weak.lock())
                vm->scheduleReload();
        };
        startDetachedTask(ignoreResult(pushRoute(QStringLiteral("/search-chats"), QVariant::fromValue(args))),
                          QStringLiteral("search"));
    });
    connect(header_, &ChatListHeader::addFriendTapped, this, [this] {
        startDetachedTask(ignoreResult(pushRoute(QStringLiteral("/add-friend"))), QStringLiteral("add friend"));
    });
    connect(header_, &ChatListHeader::addMenuChosen, this,
            [this](AddMenuOption) { startDetachedTask(createGroupFromMenu(), QStringLiteral("create group")); });
    connect(header_, &ChatListHeader::filterTapped, this, [this](ChatFilter filter) { selectFilter(filter); });

    // The same refresh serves all three pages of the stack, so refreshing works on the skeleton
    // and the empty page as well as on the list.
    const auto refresh = [this]() -> QCoro::Task<void> { return refreshWithToast(); };
    states_ = new QStackedWidget();
    states_->setObjectName(QStringLiteral("chatListStates"));

    auto* skeleton = new ConversationListSkeleton();
    skeleton->setObjectName(QStringLiteral("chatListSkeleton"));
    skeletonArea_ = new ErrorStateView(refresh, new EmptyStateView({skeleton}, QMargins(0, 0, 0, 0)));
    states_->addWidget(skeletonArea_);

    // Two models in a row: rowModel_ holds the conversations, and items_ wraps it and adds the
    // request card and the loading entry. Row numbers from the list view are used as indexes into
    // rowModel_.
    rowModel_ = new ConversationRowModel(viewModel_.get(), this);
    items_ = new ConversationListModel(rowModel_, this);
    ConversationTile::Hooks hooks;
    const std::weak_ptr<ChatListViewModel> weak = viewModel_;
    // The tile asks through a weak pointer and simply gets no invitation once the view model is
    // gone.
    hooks.invitationFor = [weak](const QString& id) -> std::optional<MeetingInvitation> {
        if (const auto vm = weak.lock())
            return vm->invitationFor(id);
        return std::nullopt;
    };
    hooks.now = [] { return QDateTime::currentDateTime(); };
    tile_ = new ConversationTile(std::move(hooks), this);
    list_ = new ConversationListView(items_, tile_, &appClock());
    connect(list_, &ConversationListView::rowActivated, this, [this](int row) { openRow(row); });
    connect(list_, &ConversationListView::acceptCallTapped, this, [this](int row) { acceptCallOfRow(row); });
    connect(list_, &ConversationListView::rowMenuRequested, this, [this](int row) { openRowMenu(row); });
    listArea_ = new ErrorStateView(refresh, list_);
    states_->addWidget(listArea_);

    emptyLabel_ = new QLabel();
    emptyLabel_->setObjectName(QStringLiteral("chatListEmptyText"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setFont(appFont(14));
    emptyLabel_->setContentsMargins(0, 0, 0, 16);
    emptyButton_ = new QPushButton();
    emptyButton_->setObjectName(QStringLiteral("chatListEmptyButton"));
    emptyButton_->setCursor(Qt::PointingHandCursor);
    emptyButton_->setMinimumHeight(44);
    connect(emptyButton_, &QPushButton::clicked, this, [this] {
        // One button serves two pages. The state is read at the moment of the click, so it always
        // matches the caption that rebuild() gave the button.
        if (listState_ == ListState::Error)
            reloadCurrentFilter();
        else
            startDetachedTask(ignoreResult(pushRoute(QStringLiteral("/add-friend"))), QStringLiteral("add friend"));
    });
    auto* spacer = new QWidget();
    spacer->setFixedHeight(160);
    emptyArea_ =
        new ErrorStateView(refresh, new EmptyStateView({spacer, emptyLabel_, emptyButton_}, QMargins(32, 0, 32, 0)));
    states_->addWidget(emptyArea_);
    layout->addWidget(states_, 1);
    new TextsWatcher(tab, [this] { rebuild(); });
    invitationJoin_ = new MeetingInvitationJoin(this, tab, MeetingInvitationJoinServices::fromLocator());
    return tab;
}

bool ChatListScreen::headerExpanded() const
{
    return header_->isExpanded();
}

QString ChatListScreen::emptyText() const
{
    return emptyLabel_->text();
}

ErrorStateView* ChatListScreen::refreshArea() const
{
    // Works because each page put into the stack is itself an ErrorStateView.
    return qobject_cast<ErrorStateView*>(states_->currentWidget());
}

void ChatListScreen::onViewModelChanged()
{
    // The copies are refreshed before rebuild(), which decides from them and not from the view
    // model whether there are rows or requests.
    shownDirect_ = viewModel_->directConversations();
    shownGroups_ = viewModel_->groupConversations();
    shownRequests_ = viewModel_->incomingFriendRequests();
    rebuild();
    // Other screens open the same record of a direct conversation.
    if (const auto cache = lookUpIfRegistered<DirectConversationCache>()) {
        for (const DirectConversation& row : shownDirect_)
            cache->put(row);
    }
}

void ChatListScreen::rebuild()
{
    ++rebuilds_;
    const AppLocalizations texts = appTextsOf(this);
    header_->setSelectedFilter(selectedFilter_);
    header_->setUnreadConversationCount(viewModel_->unreadConversationCount());
    // The tab bar follows the list's total when it changes.
    const qint64 total = viewModel_->totalUnread();
    // The tab bar is told only when the total differs from the last one passed on, although
    // rebuild() runs on each change of the view model.
    if (total != shownTotalUnread_) {
        shownTotalUnread_ = total;
        setUnreadCount(static_cast<int>(total));
    }
    updateRequest();
    // Still null while the tab is being built, where the join helper is created last.
    if (invitationJoin_)
        invitationJoin_->rebuild();
    items_->setLoadingMore(viewModel_->isLoadingMore());

    // Looks at the unfiltered rows, while rowCount() further down belongs to the model that was
    // given the selected filter. With direct chats loaded and the group filter chosen, noRows is
    // false but rowCount() can be 0; the result is then the empty page and not a skeleton or an
    // error.
    const bool noRows = shownDirect_.isEmpty() && shownGroups_.isEmpty();
    ListState state = ListState::Empty;
    // Until the first load has answered, nothing listed means still loading.
    const bool firstLoad = !viewModel_->hasLoadedOnce() && !viewModel_->errorKey();
    // The order decides: the skeleton wins while nothing is listed, then anything there is to
    // show, and an error gets the page only when there are no rows at all. A failed reload
    // therefore leaves existing rows on screen. A first load that failed has an error key, so it
    // doesn't count as still loading.
    if ((viewModel_->isLoading() || firstLoad) && noRows)
        state = ListState::Skeleton;
    else if (rowModel_->rowCount() > 0 || !shownRequests_.isEmpty())
        state = ListState::Content;
    else if (viewModel_->errorKey() && noRows)
        state = ListState::Error;
    listState_ = state;
    switch (state) {
    case ListState::Skeleton: states_->setCurrentWidget(skeletonArea_); break;
    case ListState::Content: states_->setCurrentWidget(listArea_); break;
    case ListState::Error:
    case ListState::Empty: states_->setCurrentWidget(emptyArea_); break;
    }
    setThemedStyleSheet(emptyLabel_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(emptyButton_,
                        [=, this](const AppThemeColors& themed) { return filledButtonStyle(themed.primary); });
    if (state == ListState::Error) {
        const QString fallback = texts.pick("无法加载会话。", "Couldn't load conversations.");
        // The fallback is used twice: errorMessageOf() gets it for its own choice, and value_or()
        // covers the case where it returns no text.
        emptyLabel_->setText(errorMessageOf(viewModel_->loadError(), fallback).value_or(fallback));
        emptyButton_->setText(texts.pick("重试", "Retry"));
        emptyButton_->setVisible(true);
    } else if (selectedFilter_ == ChatFilter::all) {
        emptyLabel_->setText(
            texts.pick("还没有会话，添加好友开始聊天吧。", "No conversations yet. Add a friend to start chatting."));
        emptyButton_->setText(texts.pick("添加好友", "Add friend"));
        emptyButton_->setVisible(true);
    } else {
        // Under a narrower filter an empty page doesn't mean the user has no chats, so there is no
        // button offering to add a friend.
        emptyLabel_->setText(texts.pick("未找到结果", "No results found"));
        emptyButton_->setVisible(false);
    }
}

void ChatListScreen::updateRequest()
{
    const bool show = !shownRequests_.isEmpty();
    const QString id = show ? shownRequests_.first().id : QString();
    // The card is kept as long as the first request stays the same, so a rebuild doesn't replace
    // buttons the user may be pressing. If requests A and B wait and A is answered, the id changes
    // to B and the card is replaced.
    if (requestPreview_ && (!show || id != requestPreviewId_)) {
        // Done before setRequestShown() below: while the request row still exists, index 0 is that
        // row. Afterwards it could be a conversation.
        list_->setIndexWidget(items_->index(0), nullptr);
        requestPreview_ = nullptr;
    }
    items_->setRequestShown(show);
    if (!show || requestPreview_)
        return;
    const FriendRequestEntry request = shownRequests_.first();
    // The card's buttons hold the screen through a QPointer and a copy of the request, so a click
    // acts on the request shown, even if the list of requests has changed since.
    QPointer<ChatListScreen> self(this);
    auto* preview = new FriendRequestsPreview(
        request,
        [self, request] {
            if (self)
                self->startDetachedTask(self->showActionErrorToast(self->viewModel_->acceptFriendRequest(request)),
                                        QStringLiteral("accept request"));
        },
        [self, request] {
            if (self)
                self->startDetachedTask(self->showActionErrorToast(self->viewModel_->declineFriendRequest(request)),
                                        QStringLiteral("decline request"));
        });
    auto* holder = new QWidget();
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(12, 4, 12, 8);
    holderLayout->addWidget(preview);
    // The view takes ownership of the holder. Setting the index widget to null, as above, is
    // enough to get rid of it.
    list_->setIndexWidget(items_->index(0), holder);
    // The row takes the card's height, known only now that it is placed.
    list_->doItemsLayout();
    requestPreview_ = preview;
    requestPreviewId_ = id;
}

void ChatListScreen::onScroll(int value)
{
    const int previous = lastScrollValue_;
    lastScrollValue_ = value;
    QScrollBar* bar = list_->verticalScrollBar();
    // Measured from the lower end: the next page is asked for while kPagingDistance px or less
    // remain below, before the user reaches the last row.
    if (bar->maximum() - value <= kPagingDistance)
        startDetachedTask(viewModel_->loadMore(), QStringLiteral("load more"));
    // Any upward movement brings the chips back, but a downward one hides them only past
    // kCollapseOffset. Small movements near the top therefore don't make them flicker. Both
    // branches check the present state, so the animation isn't started anew on each scroll step.
    if (value < previous && !header_->isExpanded())
        header_->setExpanded(true);
    else if (value > previous && header_->isExpanded() && value > kCollapseOffset)
        header_->setExpanded(false);
}

void ChatListScreen::selectFilter(ChatFilter filter)
{
    if (filter == selectedFilter_)
        return;
    selectedFilter_ = filter;
    // The rows already in memory are filtered and drawn at once; the load below then asks for the
    // rows of this filter. The screen reacts to the tap without waiting for the answer.
    rowModel_->setSelectedFilter(filter);
    rebuild();
    startDetachedTask(viewModel_->load(filterQueryOf(filter), typeQueryOf(filter)), QStringLiteral("filter"));
}

void ChatListScreen::reloadCurrentFilter()
{
    startDetachedTask(viewModel_->load(filterQueryOf(selectedFilter_), typeQueryOf(selectedFilter_)),
                      QStringLiteral("reload"));
}

QCoro::Task<void> ChatListScreen::refreshWithToast()
{
    // This and the wrappers below aren't coroutines themselves. The coroutine gets the screen as a
    // QPointer argument stored in its frame, so after a wait it can tell whether the screen still
    // exists; a member coroutine would be left with a dangling this.
    return runRefreshWithToast(QPointer<ChatListScreen>(this));
}

QCoro::Task<void> ChatListScreen::showActionErrorToast(QCoro::Task<bool> action)
{
    return runActionWithToast(QPointer<ChatListScreen>(this), std::move(action));
}

QCoro::Task<void> ChatListScreen::openConversation(QString conversationId, QString route, QVariant extra)
{
    return runOpen(QPointer<ChatListScreen>(this), std::move(conversationId), std::move(route), std::move(extra));
}

QCoro::Task<void> ChatListScreen::createGroupFromMenu()
{
    return runCreateGroup(QPointer<ChatListScreen>(this));
}

QCoro::Task<bool> ChatListScreen::deleteGroupWithTransfer(GroupConversation group)
{
    return runDeleteGroup(QPointer<ChatListScreen>(this), std::move(group));
}

QCoro::Task<bool> ChatListScreen::offerOwnershipTransfer(GroupConversation group)
{
    return runOfferTransfer(QPointer<ChatListScreen>(this), std::move(group));
}

QCoro::Task<void> ChatListScreen::runActionWithToast(QPointer<ChatListScreen> self, QCoro::Task<bool> action)
{
    bool succeeded = false;
    try {
        succeeded = co_await std::move(action);
    } catch (const std::exception& error) {
        // An exception ends up like a result of false: it is logged here and the user sees the
        // toast below. Neither reaches the detached task.
        debugLog(QStringLiteral("[ChatListScreen] action failed: ") + describeError(error));
    }
    if (succeeded || !shown(self))
        co_return;
    const AppLocalizations texts = appTextsOf(self.data());
    // The view model's last action error supplies the text, with the generic sentence as the
    // fallback.
    toastOn(self.data(), errorMessageOf(self->viewModel_->actionError(), genericFailure(texts)));
}

QCoro::Task<void> ChatListScreen::runRefreshWithToast(QPointer<ChatListScreen> self)
{
    if (!self)
        co_return;
    // Keeps the view model alive through the wait, so the refresh can finish and its error can
    // still be read.
    const std::shared_ptr<ChatListViewModel> vm = self->viewModel_;
    auto refreshing = vm->refresh();
    const bool refreshed = co_await std::move(refreshing);
    if (refreshed || !shown(self))
        co_return;
    const AppLocalizations texts = appTextsOf(self.data());
    toastOn(self.data(), errorMessageOf(vm->loadError(), genericFailure(texts)));
}

QCoro::Task<void> ChatListScreen::runOpen(QPointer<ChatListScreen> self, QString conversationId, QString route,
                                          QVariant extra)
{
    auto pushed = pushRoute(route, extra);
    // Resumes when the opened chat is left, and the route's result tells what happened in there.
    const QVariant result = co_await std::move(pushed);
    // Checks existence and not visibility, unlike the toast helpers: the changes below concern the
    // data and are needed even if the screen isn't in front.
    if (!self)
        co_return;
    // The type is checked first because other results are possible, such as an invalid QVariant
    // from a plain return; these leave the row in place.
    if (result.typeId() == QMetaType::QString && result.toString() == QLatin1String("clearHistory") &&
        !conversationId.isEmpty())
        self->viewModel_->removeDirectConversation(conversationId);
    // Runs for groups as well as direct chats and whatever the result was, so the badge disappears
    // without waiting for a reload.
    self->viewModel_->clearUnreadLocally(conversationId, false);
}

QCoro::Task<void> ChatListScreen::runCreateGroup(QPointer<ChatListScreen> self)
{
    const QString location = QStringLiteral("/new-group");
    auto pushed = pushRoute(location);
    const QVariant result = co_await std::move(pushed);
    // Leaving the page without creating a group gives a result that doesn't convert, and nothing
    // more happens.
    if (!shown(self) || !result.canConvert<GroupConversation>())
        co_return;
    const GroupConversation group = result.value<GroupConversation>();
    // The row is added locally first, so the list already has the group when the user returns from
    // its chat.
    self->viewModel_->addGroupConversation(group);
    GroupChatRouteArgs args = self->groupRouteArgs(group);
    args.groupRows = self->shownGroups_;
    args.groupRows.append(group);
    // The new group's chat refreshes the list like every other opener: its
    // delete action there would remove the group just made.
    self->startDetachedTask(ignoreResult(pushRoute(QStringLiteral("/group-chat"), QVariant::fromValue(args))),
                            QStringLiteral("open new group"));
}

// Returns false only for a failure that still has to be reported. When the owner declines to
// transfer, it returns true although the group still exists, because the user made that choice and
// shouldn't get an error toast.
QCoro::Task<bool> ChatListScreen::runDeleteGroup(QPointer<ChatListScreen> self, GroupConversation group)
{
    if (!self)
        co_return false;
    const std::shared_ptr<ChatListViewModel> vm = self->viewModel_;
    bool mustTransfer = false;
    try {
        auto deleting = vm->deleteConversation(group);
        const std::optional<DeleteConversationOutcome> outcome = co_await std::move(deleting);
        co_return outcome.has_value();
    } catch (const OwnerMustTransferError&) {
        // co_await isn't allowed in a catch handler, so only a flag is set here and the dialog
        // follows outside.
        mustTransfer = true;
    }
    if (!mustTransfer || !shown(self))
        co_return true;
    auto offering = runOfferTransfer(self, group);
    const bool transferred = co_await std::move(offering);
    if (!transferred)
        co_return true;
    // The second attempt, now that someone else owns the group. It isn't guarded by a try: an
    // exception here goes to the awaiting caller.
    auto again = vm->deleteConversation(group);
    const std::optional<DeleteConversationOutcome> outcome = co_await std::move(again);
    co_return outcome.has_value();
}

QCoro::Task<bool> ChatListScreen::runOfferTransfer(QPointer<ChatListScreen> self, GroupConversation group)
{
    const AppLocalizations texts = appTextsOf(self.data());
    ConfirmDialogRequest request(texts.pick("转让群主", "Transfer ownership"),
                                 texts.pick("你是群主。退出前请先将群主转让给其他成员。",
                                            "You are the group owner. Transfer ownership to another member before "
                                            "leaving."),
                                 texts.pick("请先转让群主", "Transfer ownership first"));
    auto asking = showConfirmDialog(std::move(request));
    // The dialog can stay open for any length of time, so the screen is checked again after it.
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(self))
        co_return false;
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<GroupDetailViewModel>())
        co_return false;
    // Created for this one transfer and owned here, so dispose() has to be called on each way out:
    // after the transfer, after a refresh that found the screen hidden, and in the handler before
    // the exception is passed on.
    const std::shared_ptr<GroupDetailViewModel> detail = locator.get<GroupDetailViewModel>(group);
    bool transferred = false;
    try {
        auto refreshing = detail->refresh();
        co_await std::move(refreshing);
        if (shown(self)) {
            auto opening = openTransferOwnership(detail);
            transferred = co_await std::move(opening);
        }
    } catch (...) {
        detail->dispose();
        throw;
    }
    detail->dispose();
    co_return transferred;
}

QCoro::Task<bool> ChatListScreen::acceptCall(QPointer<ChatListScreen> self, DirectConversation row)
{
    // The check for a ringing call has to come before activeCall is read below. The false results
    // here lead to the error toast in acceptCallOfRow().
    if (!self || !hasRingingCall(row))
        co_return false;
    const auto handler = lookUpIfRegistered<IncomingCallHandler>();
    if (!handler)
        co_return false;
    const QString callId = row->activeCall->id;
    auto reopening = handler->reopenIncoming(callId);
    co_return co_await std::move(reopening);
}

DirectChatRouteArgs ChatListScreen::directRouteArgs(const DirectConversation& row) const
{
    DirectChatRouteArgs args;
    args.conversation = row;
    args.directRows = shownDirect_;
    args.groupRows = shownGroups_;
    const std::weak_ptr<ChatListViewModel> weak = viewModel_;
    args.onChanged = [weak] {
        if (const auto vm = weak.lock())
            vm->scheduleReload();
    };
    // The method is const, but the pin callback later starts work on the screen, hence the cast.
    // The guarded pointer turns the callback into a no-op once the screen is gone.
    QPointer<ChatListScreen> self(const_cast<ChatListScreen*>(this));
    args.onTogglePin = [self, row] {
        if (self)
            self->startDetachedTask(self->showActionErrorToast(self->viewModel_->togglePin(row)),
                                    QStringLiteral("pin"));
    };
    // Goes to the view model directly and without a toast: the chat that calls it receives the
    // bool.
    args.onDeleteFriend = [weak](DirectConversation conversation) {
        return removeFriendThrough(weak, std::move(conversation));
    };
    return args;
}

GroupChatRouteArgs ChatListScreen::groupRouteArgs(const GroupConversation& group) const
{
    GroupChatRouteArgs args;
    args.group = group;
    args.directRows = shownDirect_;
    args.groupRows = shownGroups_;
    const std::weak_ptr<ChatListViewModel> weak = viewModel_;
    args.onChanged = [weak] {
        if (const auto vm = weak.lock())
            vm->scheduleReload();
    };
    QPointer<ChatListScreen> self(const_cast<ChatListScreen*>(this));
    // A plain lambda that returns a task, not a coroutine, so nothing depends on the lambda's
    // captures once the refresh is running. With the screen gone the caller still gets a finished
    // task to await.
    args.onRefresh = [self]() -> QCoro::Task<void> {
        if (!self)
            return done();
        return self->refreshWithToast();
    };
    args.onTogglePin = [self, group] {
        if (self)
            self->startDetachedTask(self->showActionErrorToast(self->viewModel_->togglePin(group)),
                                    QStringLiteral("pin"));
    };
    return args;
}

void ChatListScreen::openRow(int row)
{
    // The row number comes from the view, and the model may have changed since; a number that no
    // longer fits is ignored.
    if (row < 0 || row >= rowModel_->rowCount())
        return;
    // A copy, because the row in the model can change or vanish while the chat is open.
    const ConversationRow item = rowModel_->rows().at(row);
    if (item.isGroup()) {
        startDetachedTask(
            openConversation(item.id(), QStringLiteral("/group-chat"), QVariant::fromValue(groupRouteArgs(item.group))),
            QStringLiteral("open group"));
    } else {
        startDetachedTask(openConversation(item.id(), QStringLiteral("/chat-detail"),
                                           QVariant::fromValue(directRouteArgs(item.direct))),
                          QStringLiteral("open chat"));
    }
}

void ChatListScreen::acceptCallOfRow(int row)
{
    // Groups are refused here, so the direct member read below is the one in use.
    if (row < 0 || row >= rowModel_->rowCount() || rowModel_->rows().at(row).isGroup())
        return;
    const DirectConversation direct = rowModel_->rows().at(row).direct;
    startDetachedTask(showActionErrorToast(acceptCall(QPointer<ChatListScreen>(this), direct)),
                      QStringLiteral("accept call"));
}

void ChatListScreen::openRowMenu(int row)
{
    if (row < 0 || row >= rowModel_->rowCount())
        return;
    const ConversationRow item = rowModel_->rows().at(row);
    QPointer<ChatListScreen> self(this);
    ConversationMenuActions actions;
    // Each action runs through the error toast unless it reports on its own.
    const auto withToast = [self](std::function<QCoro::Task<bool>(ChatListViewModel&)> start) -> RowAction {
        return [self, start]() -> QCoro::Task<void> {
            if (!self)
                return done();
            return self->showActionErrorToast(start(*self->viewModel_));
        };
    };
    // Left without the error toast: marking as read returns no bool to judge by, so the task is
    // handed on as it is.
    const auto markRead = [self](QString id) -> RowAction {
        return [self, id]() -> QCoro::Task<void> {
            if (!self)
                return done();
            return self->viewModel_->markConversationRead(id);
        };
    };
    if (item.isGroup()) {
        const GroupConversation group = item.group;
        actions.onTogglePin = withToast([group](ChatListViewModel& vm) { return vm.togglePin(group); });
        actions.onToggleMute = [self, group](std::optional<MuteDuration> duration) -> QCoro::Task<void> {
            if (!self)
                return done();
            return self->showActionErrorToast(self->viewModel_->toggleMute(group, duration));
        };
        actions.onMarkRead = markRead(group->id);
        // Takes the route through deleteGroupWithTransfer(), since an owner has to hand the group
        // over before it can be deleted.
        actions.onDelete = [self, group]() -> QCoro::Task<void> {
            if (!self)
                return done();
            return self->showActionErrorToast(self->deleteGroupWithTransfer(group));
        };
        // For a group, leaving and deleting are the same operation, including the transfer of
        // ownership.
        actions.onLeave = actions.onDelete;
        showConversationMenu(this, std::nullopt, group, std::move(actions));
        return;
    }
    const DirectConversation direct = item.direct;
    actions.onTogglePin = withToast([direct](ChatListViewModel& vm) { return vm.togglePin(direct); });
    actions.onToggleMute = [self, direct](std::optional<MuteDuration> duration) -> QCoro::Task<void> {
        if (!self)
            return done();
        return self->showActionErrorToast(self->viewModel_->toggleMute(direct, duration));
    };
    actions.onMarkRead = markRead(direct->id);
    // The deletion of a direct chat yields an optional outcome, which is turned into the bool that
    // withToast expects.
    actions.onDelete =
        withToast([direct](ChatListViewModel& vm) { return succeededWithOutcome(vm.deleteConversation(direct)); });
    const std::weak_ptr<ChatListViewModel> weak = viewModel_;
    // Blocking and unblocking return their result to the menu instead of showing a toast here. The
    // menu can fetch the reason for a false through actionErrorOf below.
    actions.onBlock = [weak, direct]() -> QCoro::Task<bool> {
        if (const auto vm = weak.lock())
            return vm->blockPeer(direct);
        return answerFalse();
    };
    actions.onUnblock = [weak, direct]() -> QCoro::Task<bool> {
        if (const auto vm = weak.lock())
            return vm->unblockPeer(direct);
        return answerFalse();
    };
    actions.actionErrorOf = [weak]() -> std::optional<ApiError> {
        if (const auto vm = weak.lock())
            return vm->actionError();
        return std::nullopt;
    };
    // Exactly one of the two conversation arguments is set: the direct one here, the group one in
    // the branch above.
    showConversationMenu(this, direct, std::nullopt, std::move(actions));
}

}  // namespace quillo
