/*
 * Runs the page that picks people for a running group call, and the coroutine that opens it and
 * invites the result. The view model holds the search, the people and the selection, while the
 * call supplies who has joined and who was invited. A change in either trims the selection to the
 * free places and then redraws, with the list built again only when needed. The free places are
 * worked out afresh from the call and the recent invitations each time, so the limit, the texts
 * and the rows agree. The page itself invites nobody: it pops with the picked people, and
 * addPeopleToGroupCall() passes them to the call.
 */
#include "lib/group_calls/views/group_call_add_people_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/format_call_duration.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/round_icon_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/group_call_add_people.h"
#include "lib/group_calls/views/group_call_person_rows.h"
#include "lib/transport/repositories/group_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallAddPeopleSheet");
// Takes one place for the local user when there is no call, or when the call has no user id to
// give.
const QString kLocalUser = QStringLiteral("__local_user__");

}  // namespace

// ---------------------------------------------------------------- the status pill

AddPeopleStatusPill::AddPeopleStatusPill(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("addPeopleStatusPill"));
    setFixedHeight(30);
}

void AddPeopleStatusPill::setText(const QString& text)
{
    text_ = text;
    // The width in sizeHint() depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize AddPeopleStatusPill::sizeHint() const
{
    // The parts are the left margin 12, the dot 8, a gap of 8, the text and the right margin 14. A
    // text 100 wide gives 142; paintEvent() takes 28 off the left and 14 off the right, which
    // leaves exactly 100. Change both places together.
    return {QFontMetrics(appFont(13, QFont::Bold)).horizontalAdvance(text_) + 12 + 8 + 8 + 14, 30};
}

void AddPeopleStatusPill::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.searchFill);
    painter.drawRoundedRect(QRectF(rect()), 15, 15);
    painter.setBrush(kCallGreen);
    painter.drawEllipse(QRectF(12, height() / 2.0 - 4, 8, 8));
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(13, QFont::Bold));
    painter.drawText(rect().adjusted(28, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---------------------------------------------------------------- the invite button

AddPeopleInviteButton::AddPeopleInviteButton(QWidget* parent) : GroupCallActionButton(20, 8, parent)
{
    setObjectName(QStringLiteral("addPeopleInviteButton"));
}

// A full call wins over any selection: the label changes and the button is disabled even if people
// are picked. full_ is kept because paintIcon() chooses the icon by it.
void AddPeopleInviteButton::setState(int selected, bool full)
{
    const AppLocalizations texts = appTextsOf(this);
    full_ = full;
    if (full)
        setText(texts.pick("通话人数已满", "Call is full"));
    else
        setText(texts.isChinese() ? QStringLiteral("邀请 %1 人加入通话").arg(selected)
                                  : QStringLiteral("Invite %1 to the call").arg(selected));
    setEnabled(selected > 0 && !full);
    update();
}

void AddPeopleInviteButton::paintIcon(QPainter& painter, const QRectF& icon, const QColor& color)
{
    if (!full_) {
        paintCallIcon(painter, icon, CallIcon::person, color);
        return;
    }
    // A block sign: a ring with a bar across.
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(icon.adjusted(2, 2, -2, -2));
    // The bar stays inside the ring: in a 20 by 20 icon at the origin the ring spans 2 to 18, and
    // the bar runs from (5, 15) to (15, 5).
    painter.drawLine(QPointF(icon.left() + 5, icon.bottom() - 5), QPointF(icon.right() - 5, icon.top() + 5));
}

// ---------------------------------------------------------------- the page

GroupCallAddPeopleSheet::GroupCallAddPeopleSheet(GroupCallAddPeopleArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("groupCallAddPeopleSheet"));
    auto& locator = ServiceLocator::instance();
    std::shared_ptr<GroupRepository> groups;
    if (locator.isRegistered<GroupRepository>())
        groups = locator.get<GroupRepository>();
    viewModel_ = std::make_shared<GroupCallAddPeople>(groups, args_.groupId, args_.callId);
    const AppLocalizations texts = appTextsOf(this);
    setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#groupCallAddPeopleSheet { background: %1; }"
                              " QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(colors.pageBackground.name());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(0);
    pill_ = new AddPeopleStatusPill(this);
    layout->addWidget(pill_, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto* drag = new QWidget(this);
    drag->setObjectName(QStringLiteral("addPeopleDragBar"));
    drag->setFixedSize(40, 4);
    drag->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(drag, [](const AppThemeColors& colors) {
        return QStringLiteral("#addPeopleDragBar { background: %1; border-radius: 2px; }").arg(colors.line.name());
    });
    layout->addWidget(drag, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 12, 12, 8);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = groupCallPickerLabel(this, QStringLiteral("addPeopleTitle"), 20, QFont::ExtraBold);
    title_->setText(texts.pick("添加成员", "Add people"));
    count_ = groupCallPickerLabel(this, QStringLiteral("addPeopleCount"), 12, QFont::Normal);
    titles->addWidget(title_);
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    close_ = new RoundIconButton(
        40,
        [](QPainter& painter, const QColor& color) {
            painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(14, 14), QPointF(26, 26));
            painter.drawLine(QPointF(26, 14), QPointF(14, 26));
        },
        this);
    close_->setObjectName(QStringLiteral("addPeopleClose"));
    close_->setToolTip(texts.pick("关闭", "Close"));
    connect(close_, &QAbstractButton::clicked, this, [this] { close(); });
    header->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(header);

    scroll_ = new PullToRefreshArea(this);
    scroll_->setObjectName(QStringLiteral("addPeopleScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(12);
    fullNotice_ = groupCallPickerLabel(content, QStringLiteral("addPeopleFullNotice"), 13, QFont::DemiBold);
    fullNotice_->setText(
        texts.pick("通话已满9人，暂时无法添加成员", "The call is full with 9 people; you can't add anyone now."));
    fullNotice_->setWordWrap(true);
    column->addWidget(fullNotice_);
    SearchFieldOptions options;
    options.hint = texts.pick("搜索联系人", "Search contacts");
    options.onChanged = [this](const QString& text) { viewModel_->setQuery(text); };
    search_ = new SearchField(options, content);
    search_->setObjectName(QStringLiteral("addPeopleSearch"));
    column->addWidget(search_);
    available_ = groupCallPickerLabel(content, QStringLiteral("addPeopleAvailable"), 13, QFont::Bold);
    available_->setText(texts.pick("可邀请", "Available to invite"));
    column->addWidget(available_);
    // A fixed slot between the "available" label and the info box. rebuildList() puts a new holder
    // widget here each time, so the list keeps its place in the column.
    listArea_ = new QVBoxLayout();
    listArea_->setSpacing(0);
    column->addLayout(listArea_);
    info_ = groupCallPickerLabel(content, QStringLiteral("addPeopleInfo"), 12, QFont::Normal);
    info_->setWordWrap(true);
    column->addWidget(info_);
    column->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
    connect(scroll_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->refresh(), kTag, QStringLiteral("refresh")); });
    // Paging hangs on the scroll position, so it is checked whenever the bar's value changes.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });

    auto* bottom = new QVBoxLayout();
    bottom->setContentsMargins(20, 10, 20, 24);
    invite_ = new AddPeopleInviteButton(this);
    connect(invite_, &QPushButton::clicked, this, [this] { invite(); });
    bottom->addWidget(invite_);
    layout->addLayout(bottom);

    // Set before the changed signal is connected, so it can't trigger a redraw; the rebuild()
    // below draws the page for the first time. That call needs every widget above to exist.
    viewModel_->setInvitedAt(args_.pendingInvitations);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &GroupCallAddPeopleSheet::onModelChanged);
    if (args_.call)
        connect(args_.call.get(), &GroupCall::changed, this, &GroupCallAddPeopleSheet::onCallChanged);
    rebuild();
    startDetached(viewModel_->fetch(false), kTag, QStringLiteral("open"));
}

GroupCallAddPeopleSheet::~GroupCallAddPeopleSheet()
{
    // The call and the view model are shared and may outlive the page. QObject would drop the
    // connections only after the page's own members are destroyed, so they are cut here first, and
    // before dispose() could signal a change.
    if (args_.call)
        disconnect(args_.call.get(), nullptr, this, nullptr);
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

bool GroupCallAddPeopleSheet::isVideoCall() const
{
    // The case of the type doesn't matter: "video" and "Video" both count.
    return args_.callType.toUpper() == QLatin1String("VIDEO");
}

int GroupCallAddPeopleSheet::capacity() const
{
    // Other calls get a very large number in place of a special case, so the same arithmetic
    // serves both: with 5 places taken, 1048571 remain.
    return isVideoCall() ? kVideoCapacity : kNoCapacity;
}

int GroupCallAddPeopleSheet::occupiedCount() const
{
    // A set, so someone who is both joined and recently invited takes one place. With a and b
    // joined, me, and recent invitations to b and c, the set is a, b, me and c: 4 places, which
    // leaves 5 in a video call. The local user is always in it, so the count is at least 1.
    QSet<QString> ids;
    if (args_.call) {
        for (const UserSummary& user : args_.call->joinedParticipants())
            ids.insert(user->id);
        ids.insert(args_.call->myUserId().value_or(kLocalUser));
    } else {
        ids.insert(kLocalUser);
    }
    const QHash<QString, QDateTime> recent = viewModel_->recentInvitations();
    for (auto it = recent.cbegin(); it != recent.cend(); ++it)
        ids.insert(it.key());
    return int(ids.size());
}

int GroupCallAddPeopleSheet::remainingSlots() const
{
    // Never negative: 10 people in a video call give 0, not -1. isFull() tests for exactly 0 and
    // trimSelection() uses the value as a list index, so both rely on this.
    return qMax(0, capacity() - occupiedCount());
}

QList<UserSummary> GroupCallAddPeopleSheet::selectedCandidates() const
{
    return viewModel_->selectedPeople();
}

void GroupCallAddPeopleSheet::showLimitToast()
{
    ToastOptions options;
    options.context = this;
    showToast(appTextsOf(this).pick("通话最多支持9人", "Video call supports up to 9 people"), options);
}

void GroupCallAddPeopleSheet::onCandidateTap(const QString& userId)
{
    GroupCallAddPeople& model = *viewModel_;
    // Unpicking comes before any check of the limit, so a picked person can be dropped even when
    // no place is left.
    if (model.isSelected(userId)) {
        model.toggle(userId);
        return;
    }
    const int remaining = remainingSlots();
    if (remaining == 0) {
        showLimitToast();
        return;
    }
    // The toast also shows on the pick that takes the last place. With 3 places and 2 picked, the
    // third pick is accepted and the toast appears; a fourth would only get the toast below.
    if (model.selected().size() < remaining) {
        model.toggle(userId);
        if (model.selected().size() >= remaining)
            showLimitToast();
        return;
    }
    showLimitToast();
}

void GroupCallAddPeopleSheet::trimSelection()
{
    GroupCallAddPeople& model = *viewModel_;
    const int remaining = remainingSlots();
    // toggle() can signal a change, which comes back here through onModelChanged(). Without the
    // flag, the inner call would unpick the surplus itself and the loop below would then toggle
    // those people back in.
    if (trimming_ || model.selected().size() <= remaining)
        return;
    trimming_ = true;
    // The earliest selections stay.
    const QStringList extra = model.selected().mid(remaining);
    for (const QString& id : extra)
        model.toggle(id);
    trimming_ = false;
}

void GroupCallAddPeopleSheet::onModelChanged()
{
    // Trimmed first, so that the rows and the number on the invite button are drawn from a
    // selection that fits.
    trimSelection();
    rebuild();
}

void GroupCallAddPeopleSheet::onCallChanged()
{
    if (!args_.call)
        return;
    const QHash<QString, QDateTime> copy = args_.call->pendingInvites();
    // The comparison keeps the duration ticks from starting a refresh each time; only a real
    // difference in the invitations does.
    if (copy != viewModel_->localInvitations()) {
        viewModel_->setInvitedAt(copy);
        startDetached(viewModel_->refresh(), kTag, QStringLiteral("call changed"));
    }
    // Someone who joined may leave fewer places than are picked.
    trimSelection();
    // The call notifies with every tick of its duration: the list is built
    // again only when its places changed.
    rebuild(remainingSlots() != listedRemaining_);
}

void GroupCallAddPeopleSheet::invite()
{
    // Does nothing with an empty selection or a full call, so the page stays open. The result must
    // be stored as QList<UserSummary>, the type addPeopleToGroupCall() reads back out of the
    // QVariant.
    const QList<UserSummary> people = selectedCandidates();
    if (people.isEmpty() || isFull())
        return;
    if (AppRouter* router = AppRouter::of(this); router && router->canPop())
        router->pop(QVariant::fromValue(people));
}

void GroupCallAddPeopleSheet::close()
{
    // Popping without a value makes the awaited result read as an empty list, which invites
    // nobody.
    if (AppRouter* router = AppRouter::of(this); router && router->canPop())
        router->pop();
}

void GroupCallAddPeopleSheet::maybeLoadMore()
{
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const GroupCallAddPeople& model = *viewModel_;
    // Loads the next page shortly before the end: with a maximum of 1000 it starts from 880. The
    // loading checks keep further scroll steps from asking again while a request is running.
    if (bar->value() >= bar->maximum() - kPagingMargin && model.hasMore() && !model.loadingMore() && !model.loading())
        startDetached(viewModel_->loadMore(), kTag, QStringLiteral("loadMore"));
}

// Updates the labels, notices and button; withList also replaces the rows. Calls that leave the
// list alone are cheap enough for the duration ticks.
void GroupCallAddPeopleSheet::rebuild(bool withList)
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const bool full = isFull();
    const int occupied = occupiedCount();
    const int remaining = remainingSlots();
    const QString title = args_.call ? args_.call->title() : args_.callTitle;
    const qint64 duration = args_.call ? args_.call->durationSec() : 0;
    // Without a call, the title comes from the arguments and the time is that of 0 seconds.
    pill_->setText(title + QStringLiteral(" · ") + formatCallDuration(int(duration)));
    if (full)
        count_->setText(QString::number(occupied) + texts.pick("人在通话中 · 9/9", " people in the call · 9/9"));
    else
        count_->setText(QString::number(occupied) + texts.pick(" 人在通话中", " in this call"));
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.appBarText.name()));
    count_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
    available_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
    fullNotice_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px;"
                                              " padding: 12px; }")
                                   .arg(colors.appBarText.name(), colors.searchFill.name()));
    fullNotice_->setVisible(full);
    // A full call hides the search field, but the list stays, with its candidates disabled.
    search_->setVisible(!full);
    // Three cases. As the local user always takes a place, a video call has at most 8 free, so one
    // that isn't full always gets the text with the number: 4 taken gives 5 more. The last text is
    // for calls of other types.
    QString info;
    if (full)
        info = texts.pick("视频通话最多支持9人，有人退出后即可邀请。",
                          "Video calls support up to 9 people. You can invite someone after a participant leaves.");
    else if (isVideoCall() && remaining < kVideoCapacity)
        info = texts.isChinese()
                   ? QStringLiteral("视频通话最多支持9人，还可邀请%1人。").arg(remaining)
                   : QStringLiteral("Video calls support up to 9 people; you can invite %1 more.").arg(remaining);
    else
        info = texts.pick("对方会收到来电通知，可随时加入。", "They'll get a call notification and can join anytime.");
    info_->setText(QStringLiteral("ⓘ  ") + info);
    info_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 12px; }")
                             .arg(colors.secondaryText.name(), colors.searchFill.name()));
    invite_->setState(int(viewModel_->selected().size()), full);
    if (withList)
        rebuildList();
}

void GroupCallAddPeopleSheet::rebuildList()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const GroupCallAddPeople& model = *viewModel_;
    // Replacing the list can shift the scroll bar, so its position is kept here and put back at
    // the end.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // Recorded on each build, so onCallChanged() can tell whether the rows still match the free
    // places.
    listedRemaining_ = remainingSlots();
    if (listContent_) {
        // This may run inside the click of a row in the old list, so that row can't be deleted on
        // the spot. Hiding it stops the old list from showing next to the new one until the
        // deletion happens.
        listContent_->hide();
        listContent_->deleteLater();
    }
    // A plain pointer into the old holder, which would dangle once that is deleted. It stays null
    // unless message() makes a new label.
    listMessage_ = nullptr;
    auto* holder = new QWidget(scroll_->widget());
    listContent_ = holder;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<UserSummary> invited = model.invitedPeople();
    const QList<UserSummary> candidates = model.candidates();
    // Sets the state name and the centred text for the states without rows. It captures locals by
    // reference, so it must not be kept beyond this call.
    const auto message = [&](const QString& state, const QString& text) {
        listState_ = state;
        listMessage_ = groupCallPickerLabel(holder, QStringLiteral("addPeopleListMessage"), 14, QFont::Normal);
        listMessage_->setText(text);
        listMessage_->setAlignment(Qt::AlignCenter);
        listMessage_->setWordWrap(true);
        listMessage_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
        column->addSpacing(24);
        column->addWidget(listMessage_);
        column->addSpacing(24);
    };
    // The order decides what shows: loading hides an earlier error, and an error hides whatever
    // people are still held.
    if (model.loading()) {
        listState_ = QStringLiteral("loading");
        column->addSpacing(24);
        column->addWidget(new ActivitySpinner(28, 3, holder), 0, Qt::AlignHCenter);
        column->addSpacing(24);
    } else if (model.hasError()) {
        // Serves twice: it is handed to errorMessageOf() and also used when that returns no
        // message.
        const QString fallback = texts.pick("无法加载联系人", "Unable to load contacts");
        message(QStringLiteral("error"),
                QStringLiteral("⚠\n") + errorMessageOf(model.error(), fallback).value_or(fallback));
    } else if (candidates.isEmpty() && invited.isEmpty()) {
        // "Everyone is in" only when the server, asked without a search,
        // left nobody out of the call; every other empty list found nobody.
        if (model.query().isEmpty() && model.loaded())
            message(QStringLiteral("allInCall"), texts.pick("所有人已在通话中", "Everyone is already in the call"));
        else
            message(QStringLiteral("noContacts"), texts.pick("未找到联系人", "No contacts found"));
    } else {
        listState_ = QStringLiteral("list");
        holder->setObjectName(QStringLiteral("addPeopleList"));
        holder->setAttribute(Qt::WA_StyledBackground);
        holder->setStyleSheet(QStringLiteral("#addPeopleList { background: %1; border: 1px solid %2;"
                                             " border-radius: 18px; }")
                                  .arg(colors.surface.name(), colors.line.name()));
        // Leaves room for the 1 px border, which the rows would otherwise cover.
        column->setContentsMargins(1, 1, 1, 1);
        const QHash<QString, QDateTime> recent = model.recentInvitations();
        for (qsizetype i = 0; i < invited.size(); ++i) {
            // The last invited row has a line below it only if candidates follow.
            const bool divider = i + 1 < invited.size() || !candidates.isEmpty();
            column->addWidget(new InvitedPersonRow(invited.at(i), recent.value(invited.at(i)->id), divider, holder));
        }
        const bool full = isFull();
        const int remaining = remainingSlots();
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const UserSummary user = candidates.at(i);
            const bool selected = model.isSelected(user->id);
            // Picked rows stay enabled while the call has a free place, so a choice can be undone.
            // With 2 places and 2 picked, every other row is disabled; in a full call all of them
            // are.
            const bool disabled = full || (!selected && model.selected().size() >= remaining);
            // The last loaded row keeps its line while more pages are to come.
            const bool divider = i + 1 < candidates.size() || model.hasMore();
            auto* row = new CandidatePersonRow(user, selected, disabled, divider, holder);
            // The slot runs long after this loop step, so the lambda holds its own copy of the id.
            const QString id = user->id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { onCandidateTap(id); });
            column->addWidget(row);
        }
    }
    listArea_->addWidget(holder);
    holder->show();
    // The scroll bar clamps a value to its range, so the content takes its new size before the
    // position is restored; otherwise a long list could jump upwards.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

QList<CandidatePersonRow*> GroupCallAddPeopleSheet::candidateRows() const
{
    // Searches only the current holder, so rows of a replaced list that still await deletion
    // aren't returned. Before the first build the result is empty.
    return listContent_ ? listContent_->findChildren<CandidatePersonRow*>() : QList<CandidatePersonRow*>();
}

QList<InvitedPersonRow*> GroupCallAddPeopleSheet::invitedRows() const
{
    return listContent_ ? listContent_->findChildren<InvitedPersonRow*>() : QList<InvitedPersonRow*>();
}

QCoro::Task<void> addPeopleToGroupCall(QWidget* context, GroupCallAddPeopleArgs args)
{
    AppRouter* router = AppRouter::of(context);
    if (!router)
        co_return;
    // Copied before args is moved into the page. The coroutine's own reference keeps the call
    // alive while the page is open and until the invitation is finished.
    const std::shared_ptr<GroupCall> call = args.call;
    auto* page = new GroupCallAddPeopleSheet(std::move(args));
    auto pushing = router->pushPage(page);
    // Suspends until the page is popped. context isn't used after this point, so it need not
    // outlive the page.
    const QVariant result = co_await std::move(pushing);
    // A result that holds no such list converts to an empty one, so closing without a choice ends
    // at the check below.
    const QList<UserSummary> people = result.value<QList<UserSummary>>();
    if (people.isEmpty() || !call)
        co_return;
    auto inviting = call->inviteParticipants(people);
    co_await std::move(inviting);
}

}  // namespace quillo
