/*
 * Lets the user choose members of a group and start a call with them. The view model owns the
 * members, the selection and the loading state; taps, search text and scrolling go to it, and its
 * change signal leads through onModelChanged to rebuild(), which refreshes the counts, the start
 * button and the whole list. Loading and starting run as detached coroutines that may outlast the
 * page, so they share a flag which the destructor clears and test it before touching the page
 * again. A video call caps the selection; onMemberTap, onModelChanged and the rows each apply that
 * cap.
 */
#include "lib/group_calls/views/group_call_member_picker.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/round_icon_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/camera_permission_dialog.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/group_calls/group_call_select.h"
#include "lib/group_calls/views/group_call_person_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallMemberPicker");
const QColor kAmber(0xF5, 0x9E, 0x0B);

// The start button: the handset for a voice call, the camera for a video call.
class StartCallButton : public GroupCallActionButton {
public:
    StartCallButton(bool video, QWidget* parent) : GroupCallActionButton(22, 8, parent), video_(video) {}

protected:
    void paintIcon(QPainter& painter, const QRectF& box, const QColor& color) override
    {
        // Uses the box and colour handed in by the base class, so this class decides nothing but
        // which symbol appears.
        paintCallIcon(painter, box, video_ ? CallIcon::camera : CallIcon::call, color);
    }

private:
    bool video_;
};

}  // namespace

// ---------------------------------------------------------------- the avatar stack

SelectionAvatarStack::SelectionAvatarStack(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupCallSelectionStack"));
    setFixedHeight(kSize + 4);
}

void SelectionAvatarStack::setPeople(const QList<UserSummary>& people)
{
    // findChildren returns a list of its own, so deleting the avatars while walking through it is
    // sound. They go at once, not later, so old and new ones are never children together.
    for (UserAvatar* avatar : findChildren<UserAvatar*>(QString(), Qt::FindDirectChildrenOnly))
        delete avatar;
    // At most three avatars are shown and the rest become a number: five people give three avatars
    // and "+2", hence four cells.
    avatars_ = int(qMin<qsizetype>(3, people.size()));
    more_ = people.size() > 3 ? QStringLiteral("+") + QString::number(people.size() - 3) : QString();
    for (int i = 0; i < avatars_; ++i) {
        UserAvatarConfig config;
        config.name = userProfileName(people.at(i));
        if (!people.at(i)->avatarUrl.isEmpty())
            config.avatarUrl = people.at(i)->avatarUrl;
        config.size = kSize;
        config.deleted = people.at(i)->deleted;
        auto* avatar = new UserAvatar(config, this);
        // The offset of 2 leaves room for the rim that paintEvent draws around each avatar.
        avatar->move(2 + i * kStep, 2);
        avatar->show();
    }
    const int cells = avatars_ + (more_.isEmpty() ? 0 : 1);
    // The last cell counts with its full size and those before it with one step each, plus 2 px of
    // rim on both sides. With nobody selected the width is zero and the stack takes no room in the
    // bar.
    setFixedWidth(cells == 0 ? 0 : 4 + kSize + (cells - 1) * kStep);
    update();
}

void SelectionAvatarStack::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int cells = avatars_ + (more_.isEmpty() ? 0 : 1);
    // These discs are 4 px wider than an avatar and begin 2 px before it. A parent paints beneath
    // its children, so what shows of a disc is a rim in the page's colour.
    for (int i = 0; i < cells; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.pageBackground);
        painter.drawEllipse(QRectF(i * kStep, 0, kSize + 4, kSize + 4));
    }
    // The "+N" cell is no child widget but is painted here, in the place where a fourth avatar
    // would lie.
    if (!more_.isEmpty()) {
        const QRectF circle(2 + avatars_ * kStep, 2, kSize, kSize);
        painter.setBrush(colors.searchFill);
        painter.drawEllipse(circle);
        painter.setPen(colors.appBarText);
        painter.setFont(appFont(11, QFont::Bold));
        painter.drawText(circle, Qt::AlignCenter, more_);
    }
}

// ---------------------------------------------------------------- the page

GroupCallMemberPicker::GroupCallMemberPicker(GroupCallSelectArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("groupCallMemberPicker"));
    auto& locator = ServiceLocator::instance();
    // The model is bound to this group's id; `args_.group` is used unchecked from here on and must
    // not be null.
    viewModel_ = locator.get<GroupCallSelect, QString, QString>(args_.group->id, QString());
    // The service is optional: without it the page works as usual, but startCall() returns before
    // any call begins.
    if (locator.isRegistered<PermissionService>())
        permissions_ = locator.get<PermissionService>();
    const AppLocalizations texts = appTextsOf(this);
    // A plain QWidget subclass paints no style sheet background unless this attribute is set; the
    // bottom bar needs it too.
    setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(this, [](const AppThemeColors& colors) {
        return QStringLiteral("#groupCallMemberPicker { background: %1; }").arg(colors.pageBackground.name());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(8, 16, 20, 4);
    header->setSpacing(4);
    auto* back = new RoundIconButton(
        40,
        [](QPainter& painter, const QColor& color) { drawChevronLeftSymbol(painter, QRectF(10, 10, 20, 20), color); },
        this);
    back->setObjectName(QStringLiteral("groupCallPickerBack"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Does nothing when there is no router or the page is the last on its stack.
        if (AppRouter* router = AppRouter::of(this); router && router->canPop())
            router->removePage(this);
    });
    header->addWidget(back, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = groupCallPickerLabel(this, QStringLiteral("groupCallPickerTitle"), 20, QFont::ExtraBold);
    title_->setText(texts.pick("群组通话", "Group call"));
    subtitle_ = groupCallPickerLabel(this, QStringLiteral("groupCallPickerSubtitle"), 12, QFont::Normal);
    subtitle_->setText(args_.group->name + QStringLiteral(" · ") +
                       texts.pick("选择要通话的人", "Select people to call"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The scrolling body.
    scroll_ = new PullToRefreshArea(this);
    scroll_->setObjectName(QStringLiteral("groupCallPickerScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("groupCallPickerContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(0);
    SearchFieldOptions options;
    options.hint = texts.pick("搜索联系人", "Search contacts");
    options.onChanged = [this](const QString& text) { viewModel_->setQuery(text); };
    search_ = new SearchField(options, content);
    search_->setObjectName(QStringLiteral("groupCallPickerSearch"));
    column->addWidget(search_);
    column->addSpacing(18);
    auto* countRow = new QHBoxLayout();
    memberCount_ = groupCallPickerLabel(content, QStringLiteral("groupCallPickerMemberCount"), 12, QFont::Bold);
    selectOnline_ = new QPushButton(texts.pick("选择在线成员", "Select online members"), content);
    selectOnline_->setObjectName(QStringLiteral("groupCallPickerSelectOnline"));
    selectOnline_->setFlat(true);
    selectOnline_->setCursor(Qt::PointingHandCursor);
    selectOnline_->setFont(appFont(13, QFont::DemiBold));
    connect(selectOnline_, &QPushButton::clicked, this,
            [this] { startDetached(selectOnlineMembers(), kTag, QStringLiteral("selectOnline")); });
    countRow->addWidget(memberCount_, 1);
    countRow->addWidget(selectOnline_);
    column->addLayout(countRow);
    column->addSpacing(10);
    // An area of its own for the list, so rebuildList() can swap its content while the search
    // field above stays, along with its text and focus.
    listArea_ = new QVBoxLayout();
    listArea_->setSpacing(0);
    column->addLayout(listArea_);
    column->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
    // name() by itself drops the alpha value, so the count's colour, at 178 of 255 or about 70 %,
    // is written as HexArgb.
    setThemedStyleSheet(scroll_, [](const AppThemeColors& colors) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }"
                              " QPushButton#groupCallPickerSelectOnline { color: %2; border: none; }"
                              " QLabel#groupCallPickerMemberCount { color: %3; }")
            .arg(colors.pageBackground.name(), colors.primary.name(),
                 QColor(colors.appBarText.red(), colors.appBarText.green(), colors.appBarText.blue(), 178)
                     .name(QColor::HexArgb));
    });
    // Pulling down passes true, as the retry button does, whereas opening the page passes false.
    connect(scroll_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->loadMembers(true), kTag, QStringLiteral("refresh")); });
    // The value changes when the user scrolls, the range when the content grows or shrinks. The
    // second connection is needed for a page too short to scroll, which would otherwise have no
    // way to ask for more.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });

    // The bottom bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("groupCallPickerBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(bar, [](const AppThemeColors& colors) {
        return QStringLiteral("#groupCallPickerBar { background: %1; border-top: 1px solid %2; }")
            .arg(colors.pageBackground.name(), colors.line.name());
    });
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(20, 14, 20, 24);
    barColumn->setSpacing(10);
    auto* summary = new QHBoxLayout();
    stack_ = new SelectionAvatarStack(bar);
    selectedCount_ = groupCallPickerLabel(bar, QStringLiteral("groupCallPickerSelectedCount"), 13, QFont::DemiBold);
    summary->addWidget(stack_);
    summary->addStretch(1);
    summary->addWidget(selectedCount_);
    barColumn->addLayout(summary);
    // The kind of call is settled here for the button's symbol and text; args_ is already set by
    // the initialiser list.
    start_ = new StartCallButton(isVideoCall(), bar);
    start_->setObjectName(QStringLiteral("groupCallPickerStart"));
    start_->setText(isVideoCall() ? texts.pick("开始视频通话", "Start video call")
                                  : texts.pick("开始通话", "Start call"));
    connect(start_, &QPushButton::clicked, this,
            [this] { startDetached(startCall(), kTag, QStringLiteral("startCall")); });
    barColumn->addWidget(start_);
    layout->addWidget(bar);

    // Connected before loading begins, so no change is missed. rebuild() needs every widget above
    // and gives the page a state to show before the first load reports.
    connect(viewModel_.get(), &ViewModelBase::changed, this, &GroupCallMemberPicker::onModelChanged);
    rebuild();
    startDetached(viewModel_->loadMembers(false), kTag, QStringLiteral("open"));
}

// Coroutines still waiting hold their own reference to the alive flag and the model, and find the
// flag false when they resume.
GroupCallMemberPicker::~GroupCallMemberPicker()
{
    *alive_ = false;
    // Cut off before dispose(), so a change signalled while the model shuts down cannot reach a
    // page that is being destroyed.
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

bool GroupCallMemberPicker::isVideoCall() const
{
    // Letter case is ignored, so "video" and "VIDEO" are the same; any other value counts as a
    // voice call.
    return args_.callType.toUpper() == QLatin1String("VIDEO");
}

int GroupCallMemberPicker::limit() const
{
    return isVideoCall() ? kVideoLimit : kNoLimit;
}

QList<CandidatePersonRow*> GroupCallMemberPicker::rows() const
{
    // Searches the current list alone. A replaced list awaiting deletion is no longer in
    // listContent_, so its rows don't turn up here.
    if (!listContent_)
        return {};
    return listContent_->findChildren<CandidatePersonRow*>();
}

void GroupCallMemberPicker::showLimitToast()
{
    ToastOptions options;
    options.context = this;
    showToast(appTextsOf(this).pick("视频通话最多9人（含你），最多选8人",
                                    "Video calls support up to 9 people including you; select up to 8 members."),
              options);
}

void GroupCallMemberPicker::onMemberTap(const QString& userId)
{
    GroupCallSelect& model = *viewModel_;
    // Deselecting comes before the limit check, so it still works when the selection is full.
    if (model.isSelected(userId)) {
        model.toggle(userId);
        return;
    }
    const int count = int(model.selectedUsers(limit()).size());
    // With a limit of 8 and seven selected, a tap adds the eighth and shows the toast at once,
    // because the limit is now reached. One more tap on somebody else changes nothing and shows
    // the toast again.
    if (count < limit()) {
        model.toggle(userId);
        if (model.selectedUsers(limit()).size() == limit())
            showLimitToast();
        return;
    }
    showLimitToast();
}

void GroupCallMemberPicker::onModelChanged()
{
    GroupCallSelect& model = *viewModel_;
    // Selections can also grow by ways other than a tap, so the cap is enforced here once more.
    // toggle() may signal a change and lead back into this method; the flag keeps such a nested
    // run from trimming too.
    if (!trimming_ && model.selectedIds().size() > limit()) {
        trimming_ = true;
        // The earliest selections stay.
        const QStringList extra = model.selectedIds().mid(limit());
        for (const QString& id : extra)
            model.toggle(id);
        trimming_ = false;
    }
    rebuild();
}

QCoro::Task<void> GroupCallMemberPicker::selectOnlineMembers()
{
    // All that is needed after the wait is copied into locals first: the page may be gone by then,
    // and reading even a member would be invalid. The shared pointer also keeps the model alive
    // during the wait.
    const std::shared_ptr<GroupCallSelect> model = viewModel_;
    const std::shared_ptr<bool> alive = alive_;
    const bool video = isVideoCall();
    // Left empty for a voice call, which tells the model that no cap applies.
    std::optional<int> cap;
    if (video)
        cap = kVideoLimit;
    co_await model->selectOnlineMembers(cap);
    if (!*alive)
        co_return;
    // Reached only while the page still exists, which showLimitToast() needs as the context of its
    // message.
    if (video && model->selectedIds().size() == kVideoLimit)
        showLimitToast();
}

QCoro::Task<void> GroupCallMemberPicker::startCall()
{
    if (guardAlreadyOnCall(this))
        co_return;
    // The selection is fixed here, before the permission dialogs; changes made while they are open
    // do not alter who is called. The start button is disabled for an empty selection, yet the
    // check stands here as well.
    const QList<UserSummary> selection = viewModel_->selectedUsers(limit());
    if (selection.isEmpty())
        co_return;
    const std::shared_ptr<GroupCallSelect> model = viewModel_;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<PermissionService> permissions = permissions_;
    if (!permissions)
        co_return;
    // The dialogs may be opened after the page has gone. The guarded pointer then yields null
    // instead of a dangling parent.
    const QPointer<GroupCallMemberPicker> self(this);
    CallPermissionPrompts prompts;
    prompts.mounted = [alive] { return *alive; };
    prompts.microphoneDialog = [self]() { return showMicrophonePermissionDialog(self.data()); };
    prompts.cameraDialog = [self]() { return showCameraPermissionDialog(self.data()); };
    const bool video = isVideoCall();
    auto asking = model->ensureCallPermissions(permissions, video, std::move(prompts));
    const bool granted = co_await std::move(asking);
    // The flag is tested before anything else uses `this`; a refusal ends quietly and leaves the
    // page and its selection as they are.
    if (!granted || !*alive)
        co_return;
    // Asked a second time because the user may have got into another call while the permission
    // dialogs were open.
    if (guardAlreadyOnCall(this))
        co_return;
    GroupCallStartArgs start;
    start.group = args_.group;
    start.participants = selection;
    for (const UserSummary& user : selection)
        start.inviteeIds.insert(user->id);
    start.conversationId = args_.group->id;
    start.callType = args_.callType;
    // Tells the call page that permission has been obtained, which holds because the code above
    // returns on a refusal.
    start.permissionsGranted = true;
    start.acceptOngoing = false;
    debugLog(QStringLiteral("[GroupCallSelect] start ") + args_.callType + QStringLiteral(" invitees=") +
             QString::number(selection.size()));
    // The call page takes this page's place: pushed first, then this page
    // leaves the stack, which completes its push without a result.
    AppRouter* router = AppRouter::of(this);
    startDetached(openGroupCallPage(std::move(start)), kTag, QStringLiteral("group call page"));
    // A coroutine may run some way before it first waits, so opening the call page could already
    // have removed this one.
    if (!*alive)
        co_return;
    if (router)
        router->removePage(this);
}

// Loads the next page of members once the bar is within kPagingMargin of its end; with a margin of
// 300 and a maximum of 1000 that would be from 700 on. Content too short to scroll has value and
// maximum 0 and meets this too, so pages keep coming until the view is filled or there are no
// more. The two loading checks prevent overlapping requests, since scrolling calls this many
// times.
void GroupCallMemberPicker::maybeLoadMore()
{
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const GroupCallSelect& model = *viewModel_;
    if (bar->maximum() <= 0 && bar->value() == 0 && !model.hasMore())
        return;
    if (bar->value() >= bar->maximum() - kPagingMargin && model.hasMore() && !model.loadingMore() && !model.loading())
        startDetached(viewModel_->loadMore(), kTag, QStringLiteral("loadMore"));
}

void GroupCallMemberPicker::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const GroupCallSelect& model = *viewModel_;
    // Until the model has members, the count comes from the group itself, so the line need not
    // start at zero.
    const qsizetype loaded = model.members().isEmpty() ? args_.group->memberUsers.size() : model.members().size();
    memberCount_->setText(QString::number(loaded) + texts.pick(" 位成员", " members"));
    const QList<UserSummary> selection = model.selectedUsers(limit());
    const qsizetype count = selection.size();
    stack_->setPeople(selection);
    QString countText;
    bool atLimit = false;
    if (isVideoCall()) {
        countText = texts.isChinese() ? QStringLiteral("已选 %1/%2 人").arg(count).arg(kVideoLimit)
                                      : QStringLiteral("%1/%2 selected").arg(count).arg(kVideoLimit);
        // With a limit of 8, three people read "3/8 selected"; eight add "Limit reached" and turn
        // the text amber. A voice call shows the bare count.
        if (count == kVideoLimit) {
            atLimit = true;
            countText += QStringLiteral(" · ") + texts.pick("已达上限", "Limit reached");
        }
    } else {
        countText = QString::number(count) + texts.pick(" 位成员", " members");
    }
    selectedCount_->setText(countText);
    const AppThemeColors& colors = themeColorsOf(this);
    // The colours are set anew on every rebuild because this one depends on the count and all of
    // them on the current theme.
    selectedCount_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg((atLimit ? kAmber : colors.secondaryText).name()));
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.appBarText.name()));
    subtitle_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
    start_->setEnabled(count > 0);
    rebuildList();
}

void GroupCallMemberPicker::rebuildList()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const GroupCallSelect& model = *viewModel_;
    // Remembered because swapping the list can change the content's height and so move the view;
    // it is put back at the end.
    const int scrolled = scroll_->verticalScrollBar()->value();
    if (listContent_) {
        // This may run inside the clicked signal of one of these rows or of the retry button.
        // Deleting the sender there would pull it away under its own signal, so the deletion waits
        // for the event loop, and hiding takes the old list out of the layout at once.
        listContent_->hide();
        listContent_->deleteLater();
    }
    // Both belonged to the old list and would dangle once it is deleted; they are set again only
    // in the error state.
    errorText_ = nullptr;
    retry_ = nullptr;
    auto* holder = new QWidget(scroll_->widget());
    listContent_ = holder;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order of the cases decides what wins: members already loaded stay visible even during a
    // reload or after an error. An error comes next, then loading, and "empty" is what remains.
    if (!model.members().isEmpty()) {
        listState_ = QStringLiteral("list");
        holder->setObjectName(QStringLiteral("groupCallPickerCard"));
        holder->setAttribute(Qt::WA_StyledBackground);
        holder->setStyleSheet(QStringLiteral("#groupCallPickerCard { background: %1; border: 1px solid %2;"
                                             " border-radius: 18px; }")
                                  .arg(colors.surface.name(), colors.line.name()));
        column->setContentsMargins(1, 1, 1, 1);
        const QList<GroupMember>& members = model.members();
        // Counted once before the loop, as the selection does not change while the rows are built.
        const qsizetype selected = model.selectedUsers(limit()).size();
        for (qsizetype i = 0; i < members.size(); ++i) {
            const UserSummary user = members.at(i).user;
            const bool isSelected = model.isSelected(user->id);
            // At the limit the people not selected are disabled, while the selected ones stay open
            // to a tap so that somebody can be removed.
            const bool disabled = !isSelected && selected >= limit();
            // The fourth argument is true for every row but the last.
            auto* row = new CandidatePersonRow(user, isSelected, disabled, i + 1 < members.size(), holder);
            // The id is captured by value, because the handler runs long after this loop's
            // variables have gone.
            const QString id = user->id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { onMemberTap(id); });
            column->addWidget(row);
        }
        if (model.loadingMore()) {
            column->addSpacing(12);
            auto* spinner = new ActivitySpinner(18, 2, holder);
            spinner->setObjectName(QStringLiteral("groupCallPickerMoreSpinner"));
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            column->addSpacing(12);
        }
    } else if (model.hasError()) {
        listState_ = QStringLiteral("error");
        holder->setObjectName(QStringLiteral("groupCallPickerError"));
        const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        errorText_ = groupCallPickerLabel(holder, QStringLiteral("groupCallPickerErrorText"), 14, QFont::Normal);
        // The fallback covers an error for which no message comes back.
        errorText_->setText(errorMessageOf(model.error(), fallback).value_or(fallback));
        errorText_->setAlignment(Qt::AlignCenter);
        errorText_->setWordWrap(true);
        errorText_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
        column->addSpacing(32);
        column->addWidget(errorText_);
        column->addSpacing(12);
        retry_ = new QPushButton(texts.pick("重试", "Retry"), holder);
        retry_->setObjectName(QStringLiteral("groupCallPickerRetry"));
        retry_->setCursor(Qt::PointingHandCursor);
        connect(retry_, &QPushButton::clicked, this,
                [this] { startDetached(viewModel_->loadMembers(true), kTag, QStringLiteral("retry")); });
        column->addWidget(retry_, 0, Qt::AlignHCenter);
    } else if (model.loading()) {
        listState_ = QStringLiteral("loading");
        holder->setObjectName(QStringLiteral("groupCallPickerLoading"));
        column->addSpacing(32);
        column->addWidget(new ActivitySpinner(28, 3, holder), 0, Qt::AlignHCenter);
        column->addSpacing(32);
    } else {
        listState_ = QStringLiteral("empty");
        holder->setObjectName(QStringLiteral("groupCallPickerEmpty"));
        auto* empty = groupCallPickerLabel(holder, QStringLiteral("groupCallPickerEmptyText"), 14, QFont::Normal);
        empty->setText(texts.pick("未找到结果", "No results found"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.secondaryText.name()));
        column->addSpacing(32);
        column->addWidget(empty);
        column->addSpacing(32);
    }
    listArea_->addWidget(holder);
    // A new child of a visible parent starts hidden, and layouts skip hidden widgets; it has to be
    // shown before the content is measured below.
    holder->show();
    scroll_->widget()->adjustSize();
    // Follows adjustSize(), because a scroll bar clamps its value to the range it has at that
    // moment. If the new list is shorter, the view ends up at its bottom.
    scroll_->verticalScrollBar()->setValue(scrolled);
}

}  // namespace quillo
