/*
 * Shows the contacts below two tiles for friend requests and groups, and runs what starts from a
 * row: chat, profile, block, report, delete and call. The view model holds the data; its changed
 * signal leads to rebuild(), which picks the skeleton, the retry page or the list, and
 * refreshList() then fills the model, the side index and the request card. User actions run as
 * detached coroutines that can outlast the tab, so they hold their own reference to the view model
 * and check the shared alive_ flag, or a QPointer, before touching the tab after a wait.
 */
#include "lib/contacts/views/contacts_tab.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/contacts/user_profile_args.h"
#include "lib/contacts/views/add_friend_page.h"
#include "lib/contacts/views/contacts_list_model.h"
#include "lib/contacts/views/friend_requests_preview.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "lib/contacts/views/friend_row_menu.h"
#include "lib/contacts/views/report_actions.h"
#include "lib/contacts/views/user_profile_page.h"
#include "lib/models/chat_session_records.h"
#include "lib/transport/repositories/direct_conversation_cache.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[ContactsTab]");

QString failureFallback(const AppLocalizations& texts)
{
    return texts.pick("处理好友请求失败，请重试。", "Could not update friend request. Please try again.");
}

// Waits for a push to end and drops its QVariant, which gives startDetached() the Task<void> the
// callers here hand it. The task is taken by value so that it lives in this coroutine's own frame.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

}  // namespace

// Builds all widgets and connections once and fills them from what the view model holds already.
// No load starts here; that is left to showEvent().
ContactsTab::ContactsTab(ContactsTabServices services, QWidget* parent)
    : QWidget(parent), viewModel_(services.viewModel), permissions_(services.permissions),
      services_(std::move(services))
{
    setObjectName(QStringLiteral("contactsTab"));
    // Services passed in win, and the locator fills the gaps. The view model is a must, as it is
    // used without a check from here on; permissions_ may stay null, which startCall() treats as
    // microphone access not granted.
    if (!viewModel_)
        viewModel_ = ServiceLocator::instance().get<ContactsViewModel>();
    if (!permissions_ && ServiceLocator::instance().isRegistered<PermissionService>())
        permissions_ = ServiceLocator::instance().get<PermissionService>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 8);
    headerLayout->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("contactsTitle"));
    title_->setFont(appFont(22, QFont::Bold));
    titleRow->addWidget(title_, 1);
    addFriend_ = new QToolButton(header);
    addFriend_->setObjectName(QStringLiteral("contactsAddFriend"));
    addFriend_->setIcon(QIcon(QStringLiteral(":/assets/icons/header_useradd.svg")));
    addFriend_->setIconSize(QSize(24, 24));
    addFriend_->setAutoRaise(true);
    addFriend_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(addFriend_);
    headerLayout->addLayout(titleRow);
    SearchFieldOptions searchOptions;
    // Typing only changes the query. The list is not touched here: rebuild() reads the rows again
    // once the view model signals a change.
    searchOptions.onChanged = [this](const QString& text) { viewModel_->setSearchQuery(text); };
    search_ = new SearchField(searchOptions, header);
    headerLayout->addWidget(search_);
    // The two tiles are one card, the friend requests' divider between them.
    auto* tiles = new QVBoxLayout();
    tiles->setSpacing(0);
    requestsTile_ = new ContactsTile(QStringLiteral(":/assets/icons/add_friend_requests_light.svg"), header);
    requestsTile_->setObjectName(QStringLiteral("contactsRequestsTile"));
    // Round above, square below, with a divider; the groups tile has the opposite corners and no
    // divider. With no spacing in the layout the square edges meet.
    requestsTile_->setCardPlace(true, false, true);
    tiles->addWidget(requestsTile_);
    groupsTile_ = new ContactsTile(QStringLiteral(":/assets/icons/contacts_groups_people.svg"), header);
    groupsTile_->setObjectName(QStringLiteral("contactsGroupsTile"));
    groupsTile_->setCardPlace(false, true, false);
    tiles->addWidget(groupsTile_);
    headerLayout->addLayout(tiles);
    layout->addWidget(header);

    states_ = new QStackedWidget(this);
    // The list area takes what the header leaves; its pages never make the tab taller.
    states_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    skeleton_ = new ConversationListSkeleton(states_);
    // The skeleton fills what is there; it never makes the tab taller.
    skeleton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    states_->addWidget(skeleton_);

    retryPage_ = new QWidget(states_);
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryOnly_ = new QPushButton(retryPage_);
    retryOnly_->setObjectName(QStringLiteral("contactsRetry"));
    retryOnly_->setProperty("filled", true);
    retryOnly_->setCursor(Qt::PointingHandCursor);
    retryLayout->addStretch(1);
    retryLayout->addWidget(retryOnly_, 0, Qt::AlignCenter);
    retryLayout->addStretch(1);
    states_->addWidget(retryPage_);

    listPage_ = new QWidget(states_);
    auto* listLayout = new QVBoxLayout(listPage_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    list_ = new QListView(listPage_);
    list_->setObjectName(QStringLiteral("contactsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Rows are measured again at a new width: the request card wraps.
    list_->setResizeMode(QListView::Adjust);
    // Moves now arrive with no button held as well. The handlers in eventFilter() allow for that:
    // a move counts only while pressTimer_ or pressY_ is set, and both are set by a press.
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Transparent, so that the page background painted by paintEvent() shows behind the rows.
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    model_ = new ContactsListModel(this);
    list_->setModel(model_);
    list_->setItemDelegate(new ContactsRowDelegate(list_));
    listLayout->addWidget(list_, 1);
    retryUnder_ = new QPushButton(listPage_);
    retryUnder_->setObjectName(QStringLiteral("contactsRetryUnder"));
    retryUnder_->setFlat(true);
    retryUnder_->setProperty("textButton", true);
    retryUnder_->setCursor(Qt::PointingHandCursor);
    listLayout->addWidget(retryUnder_, 0, Qt::AlignHCenter);
    // Kept out of the layout on purpose: it floats over the list, and placeIndex() sets its
    // geometry by hand.
    index_ = new ContactsIndexColumn(listPage_);
    index_->setObjectName(QStringLiteral("contactsIndex"));
    states_->addWidget(listPage_);
    layout->addWidget(states_, 1);

    scrollAnimation_ = new AnimationController(kIndexScrollMs, appAnimationClock(), this);
    // Moves the bar along the eased share t of the way. From 100 to 500, t = 0.25 gives 100 + 400
    // * 0.25 = 200.
    connect(scrollAnimation_, &AnimationController::valueChanged, this, [this](double value) {
        const double t = easeInOut(value);
        list_->verticalScrollBar()->setValue(scrollFrom_ + static_cast<int>((scrollTo_ - scrollFrom_) * t));
    });
    connect(index_, &ContactsIndexColumn::entryTapped, this, [this](const QString& key) { scrollToSection(key); });
    // Section headers and the request card are items of the same model, so the kind is checked
    // before a tap opens a chat.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const ContactsListModel::Item& item = model_->itemAt(index.row());
        if (item.kind == ContactsListModel::Kind::Row)
            openChat(item.user);
    });
    // A scroll area reports this position in viewport coordinates. That is what indexAt() expects,
    // and it is why the viewport, not the list, maps it to the screen.
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = list_->indexAt(position);
        if (!index.isValid())
            return;
        const ContactsListModel::Item& item = model_->itemAt(index.row());
        if (item.kind != ContactsListModel::Kind::Row)
            return;
        startDetached(openRowMenu(item.user, list_->viewport()->mapToGlobal(position)), kTag, QStringLiteral("Menu"));
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });
    const auto reload = [this] { startDetached(runLoad(), kTag, QStringLiteral("Load")); };
    connect(retryOnly_, &QPushButton::clicked, this, reload);
    connect(retryUnder_, &QPushButton::clicked, this, reload);
    connect(addFriend_, &QToolButton::clicked, this,
            [this] { startDetached(openAddFriend(), kTag, QStringLiteral("AddFriend")); });
    connect(requestsTile_, &ContactsTile::clicked, this,
            [this] { startDetached(openFriendRequests(), kTag, QStringLiteral("Requests")); });
    connect(groupsTile_, &ContactsTile::clicked, this, [] {
        startDetached(ignoreResult(pushRoute(QStringLiteral("/my-groups"))), kTag, QStringLiteral("Groups"));
    });
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    // The page is watched for its geometry and the viewport for input, since a scroll area gets
    // its mouse and wheel events on the viewport.
    listPage_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // These calls come last because retranslate() runs rebuild(), which reaches the tiles, the
    // pages, the model and the index; all of them must exist by then.
    retranslate();
    restyle();
    rebuild();
}

// Detached coroutines may still be waiting when the tab goes. They share the flag cleared first
// here, and each holds its own reference to the view model, so the object stays valid for them
// after this. The view model is disconnected before dispose(), so that a change signalled during
// disposal can't run rebuild() on a tab that is being torn down.
ContactsTab::~ContactsTab()
{
    *alive_ = false;
    scrollAnimation_->stop();
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

// The tile texts are put together in rebuild(), so a change of language has to go through it too.
// The rows get a plain repaint, because refreshList() may find no change in them and stop early.
void ContactsTab::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("联系人", "Contacts"));
    search_->setHint(texts.pick("搜索联系人", "Search contacts"));
    retryOnly_->setText(texts.pick("重试", "Retry"));
    retryUnder_->setText(texts.pick("重试", "Retry"));
    rebuild();
    list_->viewport()->update();
}

void ContactsTab::restyle()
{
    // Texts and buttons follow the application's palette and style sheet;
    // the tab paints its own background, so only a repaint is needed here.
    update();
    list_->viewport()->update();
    index_->update();
}

void ContactsTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& theme = themeColorsOf(nullptr);
    painter.fillRect(rect(), theme.pageBackground);
    // The title's colour follows the theme the tab is painted in.
    if (titleColor_ != theme.appBarText) {
        // The colour is remembered so that the style sheet is set only when it differs. Setting it
        // on each paint would cause new style work and repaints without end.
        titleColor_ = theme.appBarText;
        setThemedStyleSheet(
            title_, [=, this](const AppThemeColors&) { return QStringLiteral("color: %1;").arg(titleColor_.name()); });
    }
}

void ContactsTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        restyle();
}

void ContactsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tab starts when it is first shown, not when the home frame is built.
    if (started_)
        return;
    // Set before the load starts. A tab is shown again each time the user comes back to it, and
    // those later shows must not load; further loads come from the retry buttons, a pull, or the
    // return from a pushed page.
    started_ = true;
    startDetached(runLoad(), kTag, QStringLiteral("Load"));
}

void ContactsTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeIndex();
}

// pullToRefresh() only watches and never consumes an event. It runs first so that it still sees
// the release that longPress() may swallow; otherwise pressY_ would stay set after the finger is
// up.
bool ContactsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listPage_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeIndex();
    if (watched == list_->viewport()) {
        pullToRefresh(event);
        if (longPress(event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool ContactsTab::longPress(QEvent* event)
{
    // A left press held still on a row for kLongPress opens the row menu at
    // the press point; its release then is no tap. A press that moves past
    // the drag distance opens no menu, and one released early opens none
    // either: their release is the list's ordinary tap.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A new press starts clean, even if the release that should have ended the last long press
        // never reached the viewport.
        pressTimer_.reset();
        longPressed_ = false;
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QModelIndex index = list_->indexAt(mouse->position().toPoint());
        if (!index.isValid() || model_->itemAt(index.row()).kind != ContactsListModel::Kind::Row)
            return false;
        pressPoint_ = mouse->position().toPoint();
        // The user is copied into the callback, because the model may be refilled before the timer
        // fires and the row number could then mean someone else. While pressTimer_ is set the
        // press is still undecided; the callback clears it and sets longPressed_ for the release
        // to find.
        pressTimer_ = appClock().start(kLongPress, [this, user = model_->itemAt(index.row()).user] {
            pressTimer_.reset();
            longPressed_ = true;
            startDetached(openRowMenu(user, list_->viewport()->mapToGlobal(pressPoint_)), kTag, QStringLiteral("Menu"));
        });
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The Manhattan length adds both directions: with a drag distance of 10, a move of 6
        // across and 5 down makes 11 and cancels the menu.
        if (pressTimer_ &&
            (mouse->position().toPoint() - pressPoint_).manhattanLength() > QApplication::startDragDistance())
            pressTimer_.reset();
        return false;
    }
    case QEvent::MouseButtonRelease:
        // Dropped before anything else is looked at, so a release that comes before the timer
        // fires can't be followed by a menu.
        pressTimer_.reset();
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !longPressed_)
            return false;
        // The release is consumed, so the list emits no clicked for it and the chat doesn't open
        // behind the menu.
        longPressed_ = false;
        return true;
    default: return false;
    }
}

void ContactsTab::pullToRefresh(QEvent* event)
{
    // Pulled down past the top: a drag of kPullDistance, or a full wheel
    // notch up while already at the top. One load per pull.
    const bool atTop = list_->verticalScrollBar()->value() == list_->verticalScrollBar()->minimum();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press made further down the list records no start point, so dragging from there can't
        // turn into a refresh.
        if (atTop)
            pressY_ = static_cast<QMouseEvent*>(event)->position().y();
        break;
    case QEvent::MouseMove:
        if (pressY_ && static_cast<QMouseEvent*>(event)->position().y() - *pressY_ >= kPullDistance) {
            // Cleared before the load starts: more moves of the same drag find no start point, and
            // the next pull needs a new press.
            pressY_.reset();
            startDetached(runLoad(), kTag, QStringLiteral("Refresh"));
        }
        break;
    case QEvent::MouseButtonRelease: pressY_.reset(); break;
    case QEvent::Wheel:
        // Qt counts the wheel in eighths of a degree, so 120 is 15 degrees, one notch of a common
        // mouse wheel, and positive is away from the user. Finer steps below 120 are ignored. The
        // loading() check keeps a fast spin from piling up loads.
        if (atTop && static_cast<QWheelEvent*>(event)->angleDelta().y() >= 120 && !viewModel_->loading())
            startDetached(runLoad(), kTag, QStringLiteral("Refresh"));
        break;
    default: break;
    }
}

void ContactsTab::placeIndex()
{
    // Centres the index vertically at the right edge. The viewport's geometry leaves out the
    // scroll bar but is relative to the list, hence the shift into the page's coordinates. For an
    // area of 360 by 600 at the origin and a hint of 20 by 540, x is 359 - 20 - 2 = 337 and y is
    // (600 - 540) / 2 = 30.
    const QSize hint = index_->sizeHint();
    // Over the list's right edge, left of its scroll bar.
    const QRect area = list_->viewport()->geometry().translated(list_->pos());
    index_->setGeometry(area.right() - hint.width() - 2, area.top() + (area.height() - hint.height()) / 2, hint.width(),
                        hint.height());
    // The list is a sibling on the same page, so the index has to be stacked above it to be seen
    // and tapped.
    index_->raise();
}

// Brings the whole tab in line with the view model and can be called at any time. The tiles are
// updated first, in every state. Then the order of the checks decides: loading hides even rows
// that are there, an error with no rows gives the page with just a retry button, and everything
// else shows the list.
void ContactsTab::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const auto requests = static_cast<qint64>(viewModel_->incomingRequests().size());
    QString requestBadge;
    // With no requests the badge text stays empty, and the tile then paints no badge and gives the
    // room to its texts.
    if (requests > 0)
        requestBadge = contactsCountBadge(requests);
    requestsTile_->setTexts(texts.pick("好友请求", "Friend requests"),
                            QString::number(requests) + texts.pick(" 个新请求", " new requests"), requestBadge);
    // A group count that is not known yet is shown as 0.
    const qint64 groups = viewModel_->groupCount().value_or(0);
    groupsTile_->setTexts(texts.pick("群组", "Groups"), QString::number(groups) + texts.pick(" 个群组", " groups"),
                          QString());
    if (viewModel_->loading()) {
        states_->setCurrentWidget(skeleton_);
        return;
    }
    if (viewModel_->errorKey() && viewModel_->rows().isEmpty()) {
        states_->setCurrentWidget(retryPage_);
        return;
    }
    refreshList();
    // An error with rows still at hand keeps them on screen and offers the retry below them.
    retryUnder_->setVisible(viewModel_->errorKey().has_value());
    states_->setCurrentWidget(listPage_);
    placeIndex();
}

// Passes the rows to the model and, if there is a request to preview, puts a live card into the
// list's first row. The preview is left out while there is search text, so that results stand
// alone.
void ContactsTab::refreshList()
{
    std::optional<FriendRequestEntry> preview;
    if (viewModel_->searchText().isEmpty())
        preview = viewModel_->firstIncomingRequest();
    // On false nothing below runs, so the card, with its buttons, and the index stay as they are.
    // This matters because rebuild() comes here on each change signal, also for changes that don't
    // concern the rows.
    if (!model_->showRows(viewModel_->rows(), preview))
        return;
    ++derivations_;
    index_->setActiveKeys(model_->sectionKeys());
    index_->setVisible(!model_->sections().sections.isEmpty());
    if (preview) {
        // Both callbacks own a copy of the request: the card stays on screen after this method
        // returns, when the local preview is gone.
        auto* block = new FriendRequestsPreview(
            *preview, [this, entry = *preview] { startDetached(answerRequest(entry, true), kTag, "Accept"); },
            [this, entry = *preview] { startDetached(answerRequest(entry, false), kTag, "Decline"); });
        preview_ = block;
        // The card keeps the tiles' side margins and stays clear of the
        // index, as the rows do; the holder's height follows the card's.
        auto* holder = new QWidget();
        holder->setObjectName(QStringLiteral("contactsPreviewHolder"));
        auto* holderLayout = new QVBoxLayout(holder);
        // isVisibleTo() asks whether the index would show if the page did. Plain isVisible() would
        // be false here while the skeleton is still the current page, and the card would get the
        // wrong margin.
        const int right = index_->isVisibleTo(listPage_) ? ContactsRowDelegate::kIndexRoom + 8 : kSideMargin;
        holderLayout->setContentsMargins(kSideMargin, 0, right, 8);
        holderLayout->addWidget(block);
        // Row 0 has to be the preview's row. The view takes ownership of the holder and deletes it
        // when another widget replaces it, so neither it nor the card is deleted in this class.
        list_->setIndexWidget(model_->index(0), holder);
        // The row takes the card's height, known only now that it is placed.
        list_->doItemsLayout();
    } else {
        preview_ = nullptr;
    }
}

// Also run when the list's extent changes: a page whose end is already in
// view (a short page in a tall window) cannot be scrolled to ask for the
// next one.
void ContactsTab::onScrolled()
{
    // What counts is the distance left to the end: at 1700 of 2000 it is 300. A list that fits the
    // window has a maximum of 0, so 0 is left and the check passes at once.
    QScrollBar* bar = list_->verticalScrollBar();
    if (bar->maximum() - bar->value() > kPagingDistance)
        return;
    // More pages are asked for only with a search text that is more than spaces, a cursor for the
    // next page and no search under way. The last two also end the chain in which an added page
    // changes the range and calls this again.
    if (viewModel_->searchText().trimmed().isEmpty() || !viewModel_->nextCursor() || viewModel_->searching())
        return;
    startDetached(viewModel_->loadMoreFriends(), kTag, QStringLiteral("LoadMore"));
}

// Starts an animated scroll that brings the key's header to the top of the view. Returns false,
// with no movement, if the list has no such header.
bool ContactsTab::scrollToSection(const QString& key)
{
    const int row = model_->headerRow(key);
    if (row < 0)
        return false;
    QScrollBar* bar = list_->verticalScrollBar();
    // The rectangle is relative to the viewport, so its top is added to the current value; this
    // works because the list scrolls per pixel. At 400, a header 250 below the top gives 650 and
    // one 150 above it gives 250. The clamp covers the last sections, which can't reach the top.
    const QRect rect = list_->visualRect(model_->index(row));
    scrollFrom_ = bar->value();
    scrollTo_ = std::clamp(bar->value() + rect.top(), bar->minimum(), bar->maximum());
    // Both ends are set before this point because every animation step reads them. A tap during a
    // running scroll starts over from where the list is now.
    scrollAnimation_->reset();
    scrollAnimation_->start(AnimationController::Mode::Once);
    return true;
}

// Reads the view model's last error, so it belongs directly after the action that failed. If
// errorMessageOf() returns no text, nothing is shown.
void ContactsTab::toastActionFailure()
{
    const AppLocalizations texts = appTextsOf(this);
    if (const std::optional<QString> text = errorMessageOf(viewModel_->lastError(), failureFallback(texts)))
        showToast(*text);
}

// Runs one answer to its end, even if the tab is closed meanwhile. The entry is taken by value and
// the members needed are copied before the wait, since a reference or this may be dead afterwards.
// Only a failure is reported here; a success shows through the view model's change.
QCoro::Task<void> ContactsTab::answerRequest(FriendRequestEntry entry, bool accept)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    bool done = false;
    if (accept) {
        auto answering = viewModel->acceptRequest(entry);
        done = co_await std::move(answering);
    } else {
        auto answering = viewModel->declineRequest(entry);
        done = co_await std::move(answering);
    }
    if (!done && *alive)
        toastActionFailure();
}

// Opens the chat without waiting for a lookup: the cache supplies the conversation, or, with no
// cache registered, one is made that carries nothing but the peer.
void ContactsTab::openChat(const UserSummary& user)
{
    DirectChatRouteArgs args;
    if (ServiceLocator::instance().isRegistered<DirectConversationCache>())
        args.conversation = ServiceLocator::instance().get<DirectConversationCache>()->forPeer(user);
    else {
        DirectConversation::Fields fields;
        fields.peer = user;
        args.conversation = DirectConversation(fields);
    }
    startDetached(ignoreResult(pushRoute(QStringLiteral("/chat-detail"), QVariant::fromValue(args))), kTag,
                  QStringLiteral("Chat"));
}

// The menu's callbacks may run after the tab is gone, so each of them tests a QPointer first and
// then does nothing. The user comes by value because the callers pass one from a model item or
// from a timer's callback.
QCoro::Task<void> ContactsTab::openRowMenu(UserSummary user, QPoint globalPosition)
{
    const QPointer<ContactsTab> self(this);
    FriendRowMenuActions actions;
    actions.onView = [self](const UserSummary& u) {
        if (self)
            self->openProfile(u);
    };
    actions.onBlock = [self](const UserSummary& u) {
        if (self)
            startDetached(self->confirmBlock(u), kTag, QStringLiteral("Block"));
    };
    actions.onReport = [self](const UserSummary& u) {
        if (self)
            startDetached(reportUserFromContacts(self.data(), u, self->services_.users), kTag,
                          QStringLiteral("Report"));
    };
    actions.onDelete = [self](const UserSummary& u) {
        if (self)
            startDetached(self->confirmDelete(u), kTag, QStringLiteral("Delete"));
    };
    auto showing = showFriendRowMenu(this, std::move(user), globalPosition, std::move(actions));
    co_await std::move(showing);
}

void ContactsTab::openProfile(const UserSummary& user)
{
    // The router around this widget is preferred, with the shared instance as the second choice.
    // The page is created only after one was found, so nothing is left to delete on the early
    // return.
    AppRouter* router = AppRouter::of(this);
    if (!router)
        router = AppRouter::instance();
    if (!router)
        return;
    const QPointer<ContactsTab> self(this);
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    UserProfileArgs args;
    args.user = user;
    // Chat, call and report need the tab itself, so they turn into no-ops once it is gone. Block,
    // delete and the last error go to the view model alone and hold a reference to it, so they
    // keep working on a profile page that outlives the tab.
    args.onMessage = [self, user] {
        if (self)
            self->openChat(user);
    };
    args.onCall = [self, user](const QString& callType) {
        if (self)
            startDetached(self->startCall(user, callType), kTag, QStringLiteral("Call"));
    };
    args.onBlock = [viewModel](UserSummary u) { return viewModel->blockUser(std::move(u)); };
    args.onReport = [self, user] {
        if (self)
            startDetached(reportUserFromContacts(self.data(), user, self->services_.users), kTag,
                          QStringLiteral("Report"));
    };
    args.onDeleteFriend = [viewModel](UserSummary u) { return viewModel->deleteFriend(std::move(u)); };
    args.lastError = [viewModel] { return viewModel->lastError(); };
    startDetached(ignoreResult(router->pushPage(new UserProfilePage(std::move(args)))), kTag,
                  QStringLiteral("Profile"));
}

QCoro::Task<void> ContactsTab::confirmBlock(UserSummary user)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    // Fetched before the first wait, as the lookup needs a living tab; the copy serves the toast
    // at the end.
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request(texts.pick("屏蔽", "Block"),
                                 texts.pick("您将不再收到对方的消息，且无法撤销。",
                                            "You won't receive messages from them anymore. This can't be undone."),
                                 texts.pick("屏蔽", "Block"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    // Nothing has been sent so far, so both a refusal and a closed tab leave the contact as it
    // was.
    if (!confirmed || !*alive)
        co_return;
    auto blocking = viewModel->blockUser(std::move(user));
    const bool done = co_await std::move(blocking);
    // Here the block has already been carried out or has failed; a closed tab only means that no
    // toast tells of it.
    if (!*alive)
        co_return;
    if (done)
        showToast(texts.pick("已屏蔽联系人", "Contact blocked"));
    else
        toastActionFailure();
}

QCoro::Task<void> ContactsTab::confirmDelete(UserSummary user)
{
    // Follows the same steps as confirmBlock(): copies first, then the question, then the action,
    // with a look at the flag after each wait.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request(texts.pick("删除好友", "Delete friend"),
                                 texts.pick("对方将从您的好友列表中移除，此对话也会被删除，且无法撤销。",
                                            "They'll be removed from your friends and this conversation will be "
                                            "deleted. This can't be undone."),
                                 texts.pick("删除好友", "Delete friend"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !*alive)
        co_return;
    auto deleting = viewModel->deleteFriend(std::move(user));
    const bool done = co_await std::move(deleting);
    if (!*alive)
        co_return;
    if (done)
        showToast(texts.pick("已删除好友", "Friend removed"));
    else
        toastActionFailure();
}

// Goes through its gates in order: a user who can be called, no call in progress, the microphone
// for audio, then a conversation to get the id from. Only after all of them is the call page
// pushed, and each failed gate ends the attempt.
QCoro::Task<void> ContactsTab::startCall(UserSummary user, QString callType)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    const std::shared_ptr<PermissionService> permissions = permissions_;
    const QPointer<ContactsTab> self(this);
    // An opening already in progress ends this attempt, so a second tap on the call button doesn't
    // start a second call.
    if (user->deleted || viewModel->openingConversation())
        co_return;
    if (guardAlreadyOnCall(this))
        co_return;
    // The microphone is asked for here only when the type is exactly "AUDIO"; other types go
    // straight on.
    if (callType == QLatin1String("AUDIO")) {
        bool granted = false;
        // With no permission service granted stays false, so the dialog is shown, but there are no
        // settings to open from it.
        if (permissions) {
            auto asking = permissions->ensureMicrophonePermission();
            granted = co_await std::move(asking);
        }
        if (!*alive)
            co_return;
        if (!granted) {
            auto asking = showMicrophonePermissionDialog(self.data());
            const bool openSettings = co_await std::move(asking);
            if (openSettings && permissions) {
                auto opening = permissions->openSystemAppSettings();
                co_await std::move(opening);
            }
            // Ends here even if the user went to the settings: nothing waits for a changed
            // permission, and the call has to be started again.
            co_return;
        }
    }
    // The guard is repeated after the waits, because a call may have begun while the prompt or the
    // request was open.
    if (!*alive || guardAlreadyOnCall(self.data()))
        co_return;
    const AppLocalizations texts = appTextsOf(self.data());
    CallStartArgs args;
    args.peer = user;
    args.callType = callType;
    try {
        auto opening = viewModel->openDirectConversation(user->id);
        const ConversationDto conversation = co_await std::move(opening);
        args.conversationId = conversation.id;
    } catch (...) {
        // The error is taken from the exception itself, not from lastError() as in
        // toastActionFailure(). When it yields no text the attempt ends silently.
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return;
        const QString fallback = texts.pick("无法打开对话，请重试。", "Failed to open conversation. Please try again.");
        if (const std::optional<QString> text = errorMessageOfException(error, fallback))
            showToast(*text);
        co_return;
    }
    if (!*alive || guardAlreadyOnCall(self.data()))
        co_return;
    const QVariant extra = QVariant::fromValue(args);
    auto pushing = pushRoute(QStringLiteral("/call"), extra);
    co_await std::move(pushing);
}

// Takes over the page it is given, shows it and loads the contacts again once the push has ended,
// so that a request answered or a friend added there can show up in the tab.
QCoro::Task<void> ContactsTab::pushPlainPage(QWidget* page)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    AppRouter* router = AppRouter::of(this);
    if (!router)
        router = AppRouter::instance();
    if (!router) {
        // The page has no parent and no router to take it, so it is deleted here or it would leak.
        delete page;
        co_return;
    }
    auto pushing = router->pushPage(page);
    co_await std::move(pushing);
    if (!*alive)
        co_return;
    auto loading = runLoad();
    co_await std::move(loading);
}

// The one way into the view model's load for first show, retry, pull and return. It doesn't
// refresh the widgets itself, since the change signal does that, and it counts only loads that end
// while the tab exists.
QCoro::Task<void> ContactsTab::runLoad()
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ContactsViewModel> viewModel = viewModel_;
    auto loading = viewModel->load();
    co_await std::move(loading);
    if (*alive)
        ++loadsFinished_;
}

// A page factory among the services takes precedence over the built-in page. Either way the new
// page is handed to pushPlainPage(), which sees to its ownership and to the reload.
QCoro::Task<void> ContactsTab::openAddFriend()
{
    QWidget* page = nullptr;
    if (services_.addFriendPage)
        page = services_.addFriendPage();
    else
        page = new AddFriendPage();
    auto pushing = pushPlainPage(page);
    co_await std::move(pushing);
}

QCoro::Task<void> ContactsTab::openFriendRequests()
{
    QWidget* page = nullptr;
    if (services_.friendRequestsPage)
        page = services_.friendRequestsPage();
    else
        page = new FriendRequestsScreen();
    auto pushing = pushPlainPage(page);
    co_await std::move(pushing);
}

// ---- ContactsTile ----

ContactsTile::ContactsTile(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon))
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves. Without it the hover colour,
    // which paintEvent() takes from underMouse(), would lag until some other repaint.
    setAttribute(Qt::WA_Hover);
}

void ContactsTile::setTexts(QString title, QString subtitle, QString badge)
{
    // rebuild() calls this on every change signal, so equal texts return before a repaint is asked
    // for.
    if (title == title_ && subtitle == subtitle_ && badge == badge_)
        return;
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    badge_ = std::move(badge);
    update();
}

QSize ContactsTile::sizeHint() const
{
    return QSize(320, kHeight);
}

void ContactsTile::setCardPlace(bool roundTop, bool roundBottom, bool dividerBelow)
{
    roundTop_ = roundTop;
    roundBottom_ = roundBottom;
    dividerBelow_ = dividerBelow;
    update();
}

QRect ContactsTile::dividerRect() const
{
    // The texts start right of the 36 px icon at 12 px.
    const int left = 12 + 36 + 12;
    // Starts at 12 + 36 + 12 = 60, the same x at which paintEvent() begins the texts. A tile 328
    // wide gets a line of 268, and one narrower than 60 gets an empty one instead of a negative
    // width.
    return QRect(left, height() - 1, std::max(0, width() - left), 1);
}

void ContactsTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the tile before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ContactsTile::paintEvent(QPaintEvent*)
{
    const AppThemeColors& theme = themeColorsOf(nullptr);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the smoothed edge of the rounded shape inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underMouse() ? theme.raisedSurface : theme.surface);
    painter.drawRoundedRect(box, 14, 14);
    // Square where the card goes on into the next tile.
    if (!roundTop_)
        painter.drawRect(QRectF(rect()).adjusted(0, 0, 0, -height() / 2.0));
    if (!roundBottom_)
        painter.drawRect(QRectF(rect()).adjusted(0, height() / 2.0, 0, 0));
    if (dividerBelow_)
        painter.fillRect(dividerRect(), theme.line);
    const QRectF iconBox(12, (height() - 36) / 2.0, 36, 36);
    QColor iconFill = theme.primary;
    iconFill.setAlpha(36);
    painter.setBrush(iconFill);
    painter.drawRoundedRect(iconBox, 10, 10);
    QSvgRenderer renderer(icon_);
    renderer.render(&painter, iconBox.adjusted(8, 8, -8, -8));
    const int left = static_cast<int>(iconBox.right()) + 12;
    // The right limit for the texts: 28 px are kept for the chevron, and a badge moves the limit
    // further left. That is why the badge is painted before the title and subtitle.
    int right = width() - 28;
    // The chevron.
    painter.setPen(QPen(theme.secondaryText, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal cx = width() - 18;
    const qreal cy = height() / 2.0;
    painter.drawPolyline(QList<QPointF>{{cx - 3, cy - 6}, {cx + 3, cy}, {cx - 3, cy + 6}});
    if (!badge_.isEmpty()) {
        const QFont badgeFont = appFont(12, QFont::DemiBold);
        // At least as wide as its height of 20, so with a radius of 10 a single digit sits in a
        // circle: text 7 px wide gives 19, raised to 20, and 15 px gives 27.
        const int w = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(badge_) + 12);
        const QRectF badgeBox(right - w - 4, cy - 10, w, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEF, 0x44, 0x44));
        painter.drawRoundedRect(badgeBox, 10, 10);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont);
        painter.drawText(badgeBox, Qt::AlignCenter, badge_);
        // In a tile 328 wide the limit starts at 300; a badge of 20 then begins at 276, and the
        // texts end at 268.
        right = static_cast<int>(badgeBox.left()) - 8;
    }
    painter.setPen(theme.appBarText);
    painter.setFont(appFont(15, QFont::DemiBold));
    painter.drawText(QRect(left, 10, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter, title_);
    painter.setPen(theme.secondaryText);
    painter.setFont(appFont(12));
    painter.drawText(QRect(left, 32, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
}

// ---- ContactsIndexColumn ----

ContactsIndexColumn::ContactsIndexColumn(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ContactsIndexColumn::setActiveKeys(QStringList keys)
{
    // Goes through the fixed entries, not the given keys, so the result is in index order, has no
    // duplicates and drops keys the index doesn't know. The same keys in another order therefore
    // compare equal and cause no repaint.
    QStringList active;
    for (const QString& entry : contactIndexEntries())
        if (keys.contains(entry))
            active.append(entry);
    if (active == active_)
        return;
    active_ = std::move(active);
    update();
}

QSize ContactsIndexColumn::sizeHint() const
{
    // Sized for all entries, active or not, so a letter keeps its place when the contacts change.
    return QSize(kWidth, kEntryHeight * static_cast<int>(contactIndexEntries().size()));
}

QRect ContactsIndexColumn::entryRect(const QString& entry) const
{
    const auto at = static_cast<int>(contactIndexEntries().indexOf(entry));
    // An entry the index doesn't have gets an empty rectangle.
    if (at < 0)
        return {};
    return QRect(0, at * kEntryHeight, width(), kEntryHeight);
}

void ContactsIndexColumn::paintEvent(QPaintEvent*)
{
    const AppThemeColors& theme = themeColorsOf(nullptr);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(appFont(11, QFont::DemiBold));
    for (const QString& entry : contactIndexEntries()) {
        painter.setPen(isActive(entry) ? theme.primary : theme.secondaryText);
        painter.drawText(entryRect(entry), Qt::AlignCenter, entry);
    }
}

void ContactsIndexColumn::mousePressEvent(QMouseEvent* event)
{
    // The reverse of entryRect(): whole entry heights above the press give the position in the
    // list. The check after it catches presses below the last entry.
    const auto at = static_cast<int>(event->position().y()) / kEntryHeight;
    const QStringList& entries = contactIndexEntries();
    if (at < 0 || at >= entries.size())
        return;
    const QString entry = entries.at(at);
    // Entries without a section are drawn in the secondary colour and ignore the tap, so no scroll
    // is asked for a header that isn't there.
    if (isActive(entry))
        emit entryTapped(entry);
}

}  // namespace quillo
