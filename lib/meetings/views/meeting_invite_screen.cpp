/*
 * Shows a page where the user picks group members to invite into a running meeting, and reports
 * how many were invited. Loads run through startLoad into the load coroutine, which fills members_
 * and nextCursor_; rebuildList then makes the row widgets, and rebuild derives the visible area,
 * selection marks and button state from the fields. Searching, retrying and drawing the trailing
 * row all lead back to load, and generation_ decides which answer counts. The selection is kept as
 * ids apart from the rows, so it outlives every reload. Because coroutines can finish after the
 * page is closed or destroyed, each one checks a QPointer and closed_ before touching the page
 * again.
 */
#include "lib/meetings/views/meeting_invite_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/repositories/group_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[MeetingInviteScreen]");
constexpr int kCircle = 24;
constexpr int kAvatar = 40;
constexpr int kSide = 16;
constexpr int kMoreRowHeight = 60;

// Shared by the list's error area and the toast of a failed invite, so both show the same wording
// when there is no more specific message.
QString fallbackText(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// Blank text counts as absent, so a caller can fall through to its next source: "  " gives none, "
// Ann " gives "Ann".
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Answers null when no repository is registered; load turns that into an ordinary failure, so the
// page still opens and shows its error area.
std::shared_ptr<GroupRepository> locatedGroups()
{
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<GroupRepository>() ? locator.get<GroupRepository>() : nullptr;
}

}  // namespace

// The trailing row while another page exists: a small spinner. Being drawn
// is what asks for the next page, so the page loads as the row comes into
// view rather than when it is merely created below the fold.
class MeetingInviteScreen::MoreRow : public QWidget {
public:
    // The callback runs on every paint, not once, so the receiver has to tolerate repeated calls;
    // moreRowShown does this with its flags.
    MoreRow(std::function<void()> onDrawn, QWidget* parent) : QWidget(parent), onDrawn_(std::move(onDrawn))
    {
        setObjectName(QStringLiteral("meetingInviteMoreRow"));
        setFixedHeight(kMoreRowHeight);
        auto* spinner = new ActivitySpinner(20, 2.0, this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (onDrawn_)
            onDrawn_();
    }

private:
    std::function<void()> onDrawn_;
};

// The row is filled in two later steps: retextRows supplies the name, note and avatar, and rebuild
// sets the selection and divider.
MeetingInviteRow::MeetingInviteRow(UserSummary user, QWidget* parent) : QAbstractButton(parent), user_(std::move(user))
{
    setObjectName(QStringLiteral("meetingInviteRow"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    avatar_ = new UserAvatar(UserAvatarConfig{}, this);
    // The avatar lies on top of the button, so it must let mouse events through for a click on the
    // picture to reach the row.
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The last pixel of the height belongs to the divider, so centring uses 60 of the 61 px: (60 -
    // 40) / 2 puts the avatar at y = 10.
    avatar_->move(kSide, (kHeight - 1 - kAvatar) / 2);
}

// The name is stored as the button's own text, which is what shownName returns and paintEvent
// draws. The avatar receives a complete new configuration each time, with the picture left unset
// when the URL is empty.
void MeetingInviteRow::setTexts(const QString& name, const QString& note)
{
    setText(name);
    note_ = note;
    UserAvatarConfig config;
    config.name = name;
    if (!user_->avatarUrl.isEmpty())
        config.avatarUrl = user_->avatarUrl;
    config.size = kAvatar;
    config.deleted = user_->deleted;
    avatar_->setConfig(std::move(config));
    update();
}

// Updates the check mark and the cursor. The tappable flag does not block clicks; the limit itself
// is enforced in MeetingInviteScreen::toggle.
void MeetingInviteRow::setSelected(bool selected, bool tappable)
{
    tappable_ = tappable;
    // Set before the early return because tappable can change while selected does not: picking the
    // 50th user makes every other unselected row untappable.
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void MeetingInviteRow::setDivided(bool divided)
{
    if (divided_ == divided)
        return;
    divided_ = divided;
    update();
}

QSize MeetingInviteRow::sizeHint() const
{
    return {320, kHeight};
}

// Paints everything except the avatar, which is a child widget. At a width of 320 the texts start
// at 16 + 40 + 12 = 68 and end at 320 - 16 - 24 - 12 = 268, which leaves 200 px before eliding.
void MeetingInviteRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int body = kHeight - 1;
    const int textLeft = kSide + kAvatar + 12;
    const int textRight = width() - kSide - kCircle - 12;
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(15, QFont::DemiBold));
    // The lower bound of 0 keeps the box from getting a negative width when the row is narrower
    // than its fixed parts.
    const QRect nameBox(textLeft, 10, std::max(0, textRight - textLeft), 21);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, nameBox.width()));
    painter.setPen(colors.secondaryText);
    painter.setFont(appFont(12));
    const QRect noteBox(textLeft, 32, std::max(0, textRight - textLeft), 18);
    painter.drawText(noteBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(note_, Qt::ElideRight, noteBox.width()));
    const QRectF circle(width() - kSide - kCircle, (body - kCircle) / 2.0, kCircle, kCircle);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(circle);
        // Insetting the 24 px circle by 4 on each side leaves 16 px, the size the check icon is
        // requested in.
        painter.drawPixmap(circle.adjusted(4, 4, -4, -4).toRect(),
                           meetingIcon(QStringLiteral("check"), 16, Qt::white, devicePixelRatioF()));
    } else {
        painter.setPen(QPen(colors.secondaryText, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 px pen, so the ring's outer edge matches that of the filled circle
        // and does not spill over it.
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // Starts at the text column rather than the row's edge, and uses the one pixel line below the
    // 60 px body.
    if (divided_)
        painter.fillRect(QRect(textLeft, body, width() - textLeft, 1), colors.line);
}

MeetingInviteScreen::MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds,
                                         QWidget* parent)
    : MeetingInviteScreen(std::move(meeting), std::move(excludedIds), locatedGroups(), parent)
{
}

// Builds the widgets once; later changes go through rebuild and rebuildList. Both the meeting and
// the repository may be null: loading then fails into the error area without a repository, and
// inviting without a meeting ends in the fallback toast.
MeetingInviteScreen::MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds,
                                         std::shared_ptr<GroupRepository> groups, QWidget* parent)
    : QWidget(parent), meeting_(std::move(meeting)), excludedIds_(std::move(excludedIds)), groups_(std::move(groups))
{
    setObjectName(QStringLiteral("meetingInviteScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(6, 0, kSide, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("meetingInviteBack"));
    back->setFixedSize(44, 44);
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back_ = back;
    barRow->addWidget(back_);
    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("meetingInviteTitle"));
    title_->setFont(appFont(17, QFont::DemiBold));
    barRow->addWidget(title_, 1);
    layout->addWidget(bar);

    auto* clear = new QToolButton();
    clear->setObjectName(QStringLiteral("meetingInviteClear"));
    clear->setFixedSize(28, 28);
    clear->setIconSize(QSize(16, 16));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear_ = clear;
    SearchFieldOptions options;
    options.inputAction = SearchInputAction::Search;
    options.suffix = clear_;
    // The callback is handed over to the search field, so it holds a guarded pointer instead of
    // relying on the page still being there.
    QPointer<MeetingInviteScreen> guard(this);
    options.onChanged = [guard](const QString& text) {
        if (guard)
            guard->searchChanged(text);
    };
    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(kSide, 4, kSide, 0);
    search_ = new SearchField(std::move(options), searchRow);
    search_->setObjectName(QStringLiteral("meetingInviteSearch"));
    search_->setFixedHeight(40);
    searchLayout->addWidget(search_);
    layout->addWidget(searchRow);

    section_ = new QLabel(this);
    section_->setObjectName(QStringLiteral("meetingInviteSection"));
    section_->setFont(appFont(13));
    section_->setContentsMargins(kSide + 4, 14, kSide, 8);
    layout->addWidget(section_);

    // Pages must be added in the order of the Area enum (loading 0, error 1, empty 2, list 3),
    // because area() and rebuild cast between the enum and the stack index.
    area_ = new QStackedWidget(this);
    auto* loadingPage = new QWidget(area_);
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingSpinner_ = new ActivitySpinner(28, 3.0, loadingPage);
    loadingColumn->addWidget(loadingSpinner_, 0, Qt::AlignCenter);
    area_->addWidget(loadingPage);

    auto* errorPage = new QWidget(area_);
    auto* errorColumn = new QVBoxLayout(errorPage);
    errorColumn->setContentsMargins(32, 0, 32, 0);
    errorColumn->addStretch(1);
    errorText_ = new QLabel(errorPage);
    errorText_->setObjectName(QStringLiteral("meetingInviteError"));
    errorText_->setFont(appFont(14));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorColumn->addWidget(errorText_);
    errorColumn->addSpacing(8);
    retry_ = new QPushButton(errorPage);
    retry_->setObjectName(QStringLiteral("meetingInviteRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    area_->addWidget(errorPage);

    empty_ = new QLabel(area_);
    empty_->setObjectName(QStringLiteral("meetingInviteEmpty"));
    empty_->setFont(appFont(14));
    empty_->setAlignment(Qt::AlignCenter);
    area_->addWidget(empty_);

    scroll_ = new QScrollArea(area_);
    scroll_->setObjectName(QStringLiteral("meetingInviteScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("meetingInviteContent"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(kSide, 0, kSide, 12);
    contentColumn->setSpacing(0);
    card_ = new QWidget(content);
    card_->setObjectName(QStringLiteral("meetingInviteCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    cardRows_ = new QVBoxLayout(card_);
    cardRows_->setContentsMargins(0, 0, 0, 0);
    cardRows_->setSpacing(0);
    contentColumn->addWidget(card_);
    // Keeps a short card at the top instead of stretching its rows over the viewport.
    contentColumn->addStretch(1);
    scroll_->setWidget(content);
    area_->addWidget(scroll_);
    layout->addWidget(area_, 1);

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kSide, 10, kSide, 16);
    invite_ = new QPushButton(footer);
    invite_->setObjectName(QStringLiteral("meetingInviteButton"));
    invite_->setFixedHeight(52);
    invite_->setFont(appFont(16, QFont::Bold));
    invite_->setIconSize(QSize(20, 20));
    footerRow->addWidget(invite_);
    // A child of the button but in no layout, so rebuild places it by hand next to the centred
    // text.
    inviteSpinner_ = new ActivitySpinner(18, 2.0, invite_);
    inviteSpinner_->setColor(QColor(Qt::white));
    inviteSpinner_->hide();
    layout->addWidget(footer);

    connect(back_, &QAbstractButton::clicked, this, [this] { close(); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { search_->setText(QString()); });
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    connect(invite_, &QPushButton::clicked, this, [this] {
        if (inviteHasAction())
            startDetached(runInvite(), QStringLiteral("MeetingInviteScreen"), QStringLiteral("invite"));
    });
    // Row names and notes are set in retextRows and the remaining labels in rebuild, so a change
    // of texts needs both.
    new TextsWatcher(this, [this] {
        retextRows();
        rebuild();
    });
    followTheme(this, [this] { restyle(); });
    // Calls rebuild, which touches nearly every widget, so it has to come after all of them are
    // created. loading_ starts as true, so this first pass already selects the spinner page.
    restyle();
    startLoad(true, QStringLiteral("first page"));
}

MeetingInviteScreen::~MeetingInviteScreen() = default;

// Example: a display name of "  " with the nickname "Ann" gives "Ann"; without a usable nickname
// the id is shown. The remark and nickname are passed on untrimmed.
UserSummary MeetingInviteScreen::rowOf(const GroupMemberDto& member)
{
    const std::optional<UserBriefDto>& user = member.user;
    QString id;
    if (member.userId)
        id = *member.userId;
    else if (user && user->id)
        id = *user->id;
    else if (member.id)
        id = *member.id;
    UserSummary::Fields fields;
    fields.id = id;
    std::optional<QString> name = user ? trimmedOrNone(user->displayName) : std::nullopt;
    if (!name && user)
        name = trimmedOrNone(user->nickname);
    fields.displayName = name.value_or(id);
    fields.deleted = user && user->deletedAt.has_value();
    // The remark, nickname and picture are copied for live accounts alone; for a deleted one the
    // name derived above is cleared again, which leaves the label to userDisplayName.
    if (!fields.deleted) {
        fields.remark = member.remark;
        fields.remarkKnown = member.remark.has_value();
        if (user) {
            fields.nickname = user->nickname;
            fields.avatarUrl = user->avatarUrl.value_or(QString());
        }
    } else {
        fields.displayName.clear();
    }
    return UserSummary(std::move(fields));
}

MeetingInviteScreen::Area MeetingInviteScreen::area() const
{
    return static_cast<Area>(area_->currentIndex());
}

QList<MeetingInviteRow*> MeetingInviteScreen::rows() const
{
    return rows_;
}

// Searches the rows now shown, so it answers null for a selected user whom the current search does
// not list.
MeetingInviteRow* MeetingInviteScreen::rowFor(const QString& userId) const
{
    for (MeetingInviteRow* row : rows_) {
        if (row->userId() == userId)
            return row;
    }
    return nullptr;
}

// Ids keep the order in which they were picked. Removal is tried first, so a full selection can
// still be reduced; adding at the limit of 50 changes nothing.
void MeetingInviteScreen::toggle(const QString& userId)
{
    if (selected_.removeOne(userId)) {
        rebuild();
        return;
    }
    if (selected_.size() >= kSelectionLimit)
        return;
    selected_.append(userId);
    rebuild();
}

// Starts over from the first page even when a later page was the one that failed, because a reset
// drops the members and the cursor.
void MeetingInviteScreen::retry()
{
    startLoad(true, QStringLiteral("retry"));
}

// Pops only while this page is on top, so a late call cannot remove a newer page. No value is
// passed, which openMeetingInvite reports as none.
void MeetingInviteScreen::close()
{
    if (AppRouter* router = AppRouter::of(this); router && router->topPage() == this && router->canPop())
        router->pop();
}

bool MeetingInviteScreen::event(QEvent* event)
{
    // A page under a newer one is hidden too but stays on the router's stack;
    // only one taken off that stack is closed.
    if (event->type() == QEvent::ParentChange) {
        // The page may be moved to another parent; dropping the earlier connection keeps a former
        // stack from closing it.
        QObject::disconnect(stackWatch_);
        if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) {
            stackWatch_ = connect(stack, &QStackedWidget::widgetRemoved, this, [this, stack] {
                // The signal fires for any page leaving the stack, so the page checks whether it
                // is itself no longer there.
                if (stack->indexOf(this) < 0)
                    markClosed();
            });
        }
    }
    return QWidget::event(event);
}

// Can be reached twice for one closing, from the stack watch and from openMeetingInvite, so a
// second call returns at once.
void MeetingInviteScreen::markClosed()
{
    if (closed_)
        return;
    closed_ = true;
    searchTimer_.reset();
    search_->lineEdit()->clearFocus();
}

void MeetingInviteScreen::searchChanged(const QString& text)
{
    if (closed_)
        return;
    query_ = text;
    clear_->setVisible(!query_.isEmpty());
    QPointer<MeetingInviteScreen> self(this);
    // Assigning a new handle replaces the pending one, so typing "a" and then "ab" within 300 ms
    // leads to one load, for "ab". The load reads query_ when it runs.
    searchTimer_ = appClock().start(kSearchDelay, [self] {
        if (!self)
            return;
        // Both clocks allow a handle to go from inside its own callback.
        self->searchTimer_.reset();
        if (!self->closed_)
            self->startLoad(true, QStringLiteral("search"));
    });
}

void MeetingInviteScreen::startLoad(bool reset, const QString& what)
{
    startDetached(load(reset), QStringLiteral("MeetingInviteScreen"), what);
}

// Loads the first page (reset) or the one after nextCursor_. State is changed and drawn before the
// await; after it, the page is reached through self alone, since it may be gone by then.
QCoro::Task<void> MeetingInviteScreen::load(bool reset)
{
    // A next page needs a cursor and no load in progress. A reset has no such condition: it
    // overtakes whatever is running.
    if (!reset && (loading_ || loadingMore_ || !nextCursor_))
        co_return;
    // Each started load takes a new number and compares it after the await. If a search starts
    // load 5 while load 4 is waiting, the answer to 4 finds 5 and is dropped, whether it succeeded
    // or failed.
    const int generation = ++generation_;
    if (reset) {
        loading_ = true;
        // A next-page load overtaken by this reset returns early and never clears its own flag, so
        // it is cleared here; otherwise no further page could be requested.
        loadingMore_ = false;
        failed_ = false;
        error_.reset();
        nextCursor_.reset();
        members_.clear();
    } else {
        loadingMore_ = true;
    }
    // Shows the new state before waiting: the spinner page for a reset, or the existing rows with
    // their trailing spinner for a next page.
    rebuildList();

    QPointer<MeetingInviteScreen> self(this);
    // A local reference keeps the repository alive during the request even if the page is
    // destroyed.
    const std::shared_ptr<GroupRepository> groups = groups_;
    const QString groupId = meeting_ ? meeting_->conversationId() : QString();
    const std::optional<QString> cursor = reset ? std::nullopt : nextCursor_;
    MemberListOptions options;
    options.limit = kPageSize;
    // A query of only spaces sends no filter, so it lists the same members as an empty field.
    if (const QString q = query_.trimmed(); !q.isEmpty())
        options.q = q;
    std::optional<GroupMembersPage> page;
    // Kept rather than handled in the catch block, so that the check for a stale answer comes
    // first and an outdated failure shows no error.
    std::exception_ptr failure;
    try {
        if (!groups)
            throw std::runtime_error("no group repository");
        auto request = groups->memberListQuery(cursor, groupId, options);
        page = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or a newer search or reload started meanwhile: its answer is the
    // one that counts.
    if (!self || self->closed_ || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    self->loadingMore_ = false;
    if (failure) {
        debugLog(kTag + QStringLiteral(" load failed: ") + describeError(failure));
        // This also applies to a next page: the error area replaces the list, although members_
        // still holds the earlier rows.
        self->failed_ = true;
        self->error_ = toApiError(failure);
        self->rebuildList();
        co_return;
    }
    QList<UserSummary> rows;
    for (const GroupMemberDto& member : page->items) {
        const UserSummary row = rowOf(member);
        // Leaves out participants already in the room and members without an id, who could be
        // neither selected nor invited. A page of 50 may therefore add fewer rows, or none.
        if (row->id.isEmpty() || self->excludedIds_.contains(row->id))
            continue;
        rows.append(row);
    }
    if (reset)
        self->members_ = rows;
    else
        self->members_.append(rows);
    self->nextCursor_ = page->nextCursor;
    self->failed_ = false;
    self->error_.reset();
    self->rebuildList();
}

// Runs from the trailing row's paint event, possibly many times per page. morePosted_ covers the
// gap until the queued call runs, and loadingMore_ the time from there to the answer.
void MeetingInviteScreen::moreRowShown()
{
    if (morePosted_ || loading_ || loadingMore_ || !nextCursor_ || closed_)
        return;
    morePosted_ = true;
    // After the frame that drew the row, not inside its painting.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before loading, so the row of the following page can post again. load checks
            // its conditions anew, as a search may have started since the call was queued.
            morePosted_ = false;
            if (!closed_)
                startLoad(false, QStringLiteral("next page"));
        },
        Qt::QueuedConnection);
}

// Sends the selection and closes the page with the number of invited users. On failure the page
// stays open with its selection intact, so the user can try again.
QCoro::Task<void> MeetingInviteScreen::runInvite()
{
    if (selected_.isEmpty() || inviting_)
        co_return;
    // Set before the first wait; inviteHasAction is false from here on, which disables the button
    // and prevents a second invite in parallel.
    inviting_ = true;
    rebuild();
    QPointer<MeetingInviteScreen> self(this);
    // Keeps the meeting alive over the await, and is read afterwards for the error of the failed
    // invite.
    const std::shared_ptr<VoiceMeeting> meeting = meeting_;
    std::optional<QStringList> invited;
    if (meeting) {
        try {
            auto inviting = meeting->invite(selected_);
            invited = co_await std::move(inviting);
        } catch (const std::exception& error) {
            debugLog(kTag + QStringLiteral(" invite threw: ") + QString::fromUtf8(error.what()));
        }
    }
    // If the user left while the invite ran, its result is dropped: no toast appears and nothing
    // is popped.
    if (!self || self->closed_)
        co_return;
    self->inviting_ = false;
    self->rebuild();
    // Covers a missing meeting, a thrown exception and an invite that answered none. An empty list
    // is not a failure: it closes the page with 0.
    if (!invited) {
        const AppLocalizations texts = appTextsOf(self.data());
        // errorMessageOf may answer none, in which case no toast is shown.
        if (const std::optional<QString> text =
                errorMessageOf(meeting ? meeting->lastError() : std::nullopt, fallbackText(texts))) {
            ToastOptions options;
            options.context = self.data();
            showToast(*text, options);
        }
        co_return;
    }
    if (AppRouter* router = AppRouter::of(self); router && router->topPage() == self && router->canPop())
        router->pop(QVariant(static_cast<int>(invited->size())));
}

// The selectors match the object names given in the constructor, so renaming a widget there drops
// its style. Rows paint their own colours and need an explicit update; rebuild then refreshes the
// label colours and icons.
void MeetingInviteScreen::restyle()
{
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#meetingInviteScreen, #meetingInviteContent, #meetingInviteScroll { background: %1; }"
                              "#meetingInviteCard { background: %2; border-radius: 14px; }"
                              "QPushButton#meetingInviteButton { background: %3; color: white; border: none;"
                              " border-radius: 26px; min-height: 52px; max-height: 52px; }"
                              "QPushButton#meetingInviteButton:disabled { background: %4; color: %5; }"
                              "QPushButton#meetingInviteRetry { color: %3; border: none; padding: 6px 16px; }"
                              "QToolButton#meetingInviteBack, QToolButton#meetingInviteClear { border: none;"
                              " background: transparent; }")
            .arg(colors.pageBackground.name(), colors.surface.name(), colors.primary.name(), colors.line.name(),
                 colors.secondaryText.name());
    });
    for (MeetingInviteRow* row : rows_)
        row->update();
    rebuild();
}

void MeetingInviteScreen::retextRows()
{
    const AppLocalizations texts = appTextsOf(this);
    const TextLanguage language = texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
    const QString note = texts.pick("群成员", "Group member");
    for (MeetingInviteRow* row : rows_)
        row->setTexts(userDisplayName(row->user(), language), note);
}

// Recreates the rows from members_ and the trailing row from nextCursor_. New rows start
// unselected; the closing rebuild restores their marks from selected_.
void MeetingInviteScreen::rebuildList()
{
    for (MeetingInviteRow* row : rows_) {
        // Deletion waits for the event loop, so the old rows are hidden first; otherwise they
        // would take up space in the card beside the new ones until then.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    if (more_) {
        more_->hide();
        more_->deleteLater();
        // Cleared at once because rebuild reads more_ to decide on the card's visibility and the
        // last divider.
        more_ = nullptr;
    }
    for (const UserSummary& user : members_) {
        auto* row = new MeetingInviteRow(user, card_);
        const QString id = user->id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
        cardRows_->addWidget(row);
        rows_.append(row);
    }
    if (nextCursor_) {
        QPointer<MeetingInviteScreen> self(this);
        more_ = new MoreRow(
            [self] {
                if (self)
                    self->moreRowShown();
            },
            card_);
        cardRows_->addWidget(more_);
    }
    retextRows();
    rebuild();
}

// Derives everything outside the row texts from the current fields and creates no rows, so it can
// run after any change of state. Callers set the fields first.
void MeetingInviteScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const qreal ratio = devicePixelRatioF();
    back_->setIcon(QIcon(
        meetingIcon(isDarkTheme(this) ? QStringLiteral("back_dark") : QStringLiteral("back"), 24, QColor(), ratio)));
    title_->setText(texts.pick("邀请成员入会", "Invite members to the meeting"));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.appBarText.name()));
    search_->setHint(texts.pick("搜索群成员", "Search group members"));
    clear_->setIcon(QIcon(meetingIcon(QStringLiteral("clear"), 16, colors.searchIcon, ratio)));
    clear_->setVisible(!query_.isEmpty());
    section_->setText(texts.pick("群成员 · 未在会议中", "Group members · Not in the meeting"));
    section_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    errorText_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    empty_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
    retry_->setText(texts.pick("重试", "Retry"));
    empty_->setText(texts.pick("未找到结果", "No results found"));
    const QString fallback = fallbackText(texts);
    errorText_->setText(errorMessageOf(error_, fallback).value_or(fallback));

    Area shown = Area::list;
    if (loading_)
        shown = Area::loading;
    else if (failed_)
        shown = Area::error;
    else if (members_.isEmpty() && !nextCursor_)
        shown = Area::empty;
    area_->setCurrentIndex(static_cast<int>(shown));
    card_->setVisible(!rows_.isEmpty() || more_ != nullptr);

    const bool full = selected_.size() >= kSelectionLimit;
    for (int i = 0; i < rows_.size(); ++i) {
        MeetingInviteRow* row = rows_.at(i);
        const bool isSelected = selected_.contains(row->userId());
        // Selected rows stay tappable at the limit, so that they can be deselected.
        row->setSelected(isSelected, isSelected || !full);
        // The last member row keeps its divider while the trailing spinner row follows it.
        row->setDivided(i + 1 < rows_.size() || more_ != nullptr);
    }

    if (inviting_) {
        invite_->setText(texts.pick("正在邀请...", "Inviting..."));
        invite_->setIcon(QIcon());
    } else {
        invite_->setText(texts.pick("邀请", "Invite") + QStringLiteral(" (") + QString::number(selected_.size()) +
                         QStringLiteral(")"));
        invite_->setIcon(QIcon(meetingIcon(QStringLiteral("person_add"), 20,
                                           inviteHasAction() ? QColor(Qt::white) : colors.secondaryText, ratio)));
    }
    invite_->setEnabled(inviteHasAction());
    if (inviting_) {
        const QFontMetrics metrics(invite_->font());
        const int textWidth = metrics.horizontalAdvance(invite_->text());
        // Puts the 18 px spinner 8 px left of the centred text: with a button 300 wide and a text
        // of 80, x = 110 - 18 - 8 = 84. The icon was removed above, so the text is centred on its
        // own; x never falls below 8.
        const int x = (invite_->width() - textWidth) / 2 - 18 - 8;
        inviteSpinner_->move(std::max(8, x), (invite_->height() - 18) / 2);
        inviteSpinner_->show();
        inviteSpinner_->raise();
    } else {
        inviteSpinner_->hide();
    }
}

// Waits until the page leaves the router. A value of 0 means the invite went through with nobody
// invited, which differs from none.
QCoro::Task<std::optional<int>> openMeetingInvite(QPointer<AppRouter> router, std::shared_ptr<VoiceMeeting> meeting,
                                                  QSet<QString> excludedIds)
{
    if (!router)
        co_return std::nullopt;
    auto* page = new MeetingInviteScreen(std::move(meeting), std::move(excludedIds));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    QPointer<MeetingInviteScreen> shown(page);
    const QVariant value = co_await std::move(closed);
    // The page may already be destroyed when the wait ends, hence the guarded pointer. If it still
    // exists, this stops its pending search and later answers.
    if (shown)
        shown->markClosed();
    // Only runInvite pops with an int; closing by the back button passes no value and ends here as
    // none.
    if (value.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return value.toInt();
}

}  // namespace quillo
