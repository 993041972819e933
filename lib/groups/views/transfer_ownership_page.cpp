/*
 * Shows a group's members as rows, one of which can be marked, and asks the view model to make the
 * marked member the owner. The page itself keeps just the marked id and a busy flag, and rebuild()
 * derives the button and the rows from these and the shared view model. Search text, a tap on a
 * row, a change signal and the start or end of a transfer all lead to rebuild(). The two
 * coroutines are started detached, so they can outlast the page and are written for that.
 */
#include "lib/groups/views/transfer_ownership_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_member_actions.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("TransferOwnershipPage");

QString nameOf(const UserSummary& user, const AppLocalizations& texts)
{
    return userDisplayName(user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
}

}  // namespace

// A null view model is accepted: the page then loads nothing, gets no rows and keeps its button
// disabled.
TransferOwnershipPage::TransferOwnershipPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("transferOwnershipPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);

    auto* hint =
        new QLabel(texts.pick("选择新群主，您将成为管理员。", "Choose the new owner. You will become an admin."), body);
    hint->setObjectName(QStringLiteral("transferOwnershipHint"));
    hint->setWordWrap(true);
    hint->setFont(appFont(13));
    setThemedStyleSheet(hint, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    hint->setContentsMargins(GroupMembersListView::kCardMargin, 0, GroupMembersListView::kCardMargin, 0);
    column->addWidget(hint);

    // The callback ends in rebuild(), which uses confirm_ and list_ while both are still null
    // here, so it may run only once the constructor has got past them.
    const MembersListArea area =
        addMembersListArea(column, body, QStringLiteral("transferOwnership"), texts, [this](const QString& text) {
            if (detail_)
                detail_->setMemberSearch(text);
            rebuild();
        });
    search_ = area.search;
    list_ = area.list;
    list_->setObjectName(QStringLiteral("transferOwnershipList"));
    spinner_ = area.spinner;

    // The bottom bar: one full-width button whose label gives way to a small
    // spinner while the transfer runs.
    auto* bar = new QWidget(body);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(GroupMembersListView::kCardMargin, 8, GroupMembersListView::kCardMargin, 16);
    confirm_ = new QPushButton(bar);
    confirm_->setObjectName(QStringLiteral("transferOwnershipConfirm"));
    confirm_->setFixedHeight(kConfirmHeight);
    // The shared style sheet's button minimum would win over a fixed size.
    setThemedStyleSheet(confirm_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; font-size: 16px; }")
            .arg(kConfirmHeight);
    });
    confirm_->setFont(appFont(16, QFont::DemiBold));
    auto* confirmLayout = new QHBoxLayout(confirm_);
    confirmLayout->setContentsMargins(0, 0, 0, 0);
    confirmSpinner_ = new ActivitySpinner(20, 2, confirm_);
    confirmSpinner_->setObjectName(QStringLiteral("transferOwnershipConfirmSpinner"));
    confirmSpinner_->setColor(themeColorsOf(this).onPrimary);
    confirmLayout->addWidget(confirmSpinner_, 0, Qt::AlignCenter);
    barLayout->addWidget(confirm_);
    column->addWidget(bar);

    page_ = new AppBackButton(texts.pick("转让群主", "Transfer ownership"), body, QStringLiteral("/chats"), this);
    body->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    connect(confirm_, &QPushButton::clicked, this,
            [this] { startDetached(confirmTransfer(), kTag, QStringLiteral("confirm")); });
    connect(list_, &GroupMembersListView::refreshRequested, this,
            [this] { startDetached(refreshMembers(), kTag, QStringLiteral("refresh")); });
    // Connected before the first load starts, so that a change signal sent during its first steps
    // is not missed. With the page as context the connection ends with it, although the shared
    // view model may live on.
    if (detail_) {
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
        startDetached(detail_->loadMembersPage(true), kTag, QStringLiteral("firstPage"));
    }
    rebuild();
}

TransferOwnershipPage::~TransferOwnershipPage()
{
    *alive_ = false;
}

// Looks the id up anew on each call. If u7 is selected and a reload leaves u1 and u2, the result
// is empty and Confirm goes off, yet selectedId_ stays and counts again once u7 is back.
std::optional<GroupMember> TransferOwnershipPage::selectedMember() const
{
    if (!detail_ || !selectedId_)
        return std::nullopt;
    for (const GroupMember& member : detail_->group()->members) {
        if (member.user->id == *selectedId_)
            return member;
    }
    return std::nullopt;
}

bool TransferOwnershipPage::canConfirm() const
{
    return !busy_ && selectedMember().has_value();
}

void TransferOwnershipPage::select(const QString& userId)
{
    selectedId_ = userId;
    rebuild();
}

void TransferOwnershipPage::setBusy(bool busy)
{
    busy_ = busy;
    rebuild();
}

QList<GroupMembersItem> TransferOwnershipPage::itemsNow() const
{
    if (!detail_)
        return {};
    const GroupConversation& group = detail_->group();
    // Row callbacks could outlive the page, hence the weak pointer. The cast is needed because
    // select() changes the page while this method is const.
    QPointer<TransferOwnershipPage> self(const_cast<TransferOwnershipPage*>(this));
    const std::optional<QString> selectedId = selectedId_;
    return memberCardItems(group->members, group->myUserId, appTextsOf(this), [self, selectedId](GroupMemberRow& row) {
        const QString userId = row.member.user->id;
        row.selected = selectedId && *selectedId == userId;
        // Neither the owner nor I can take the group over: no mark, no tap.
        if (row.member.role != GroupRole::Owner && !row.isMe) {
            row.onSelect = [self, userId] {
                if (self)
                    self->select(userId);
            };
        }
    });
}

void TransferOwnershipPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    confirm_->setText(busy_ ? QString() : texts.pick("确认", "Confirm"));
    confirmSpinner_->setVisible(busy_);
    confirm_->setEnabled(canConfirm());
    if (!detail_)
        return;
    // Relies on the list sitting directly in a QStackedWidget; a wrapper put between the two would
    // make this cast undefined. While members load, index 1 is shown and the rows stay as they
    // were until a later rebuild().
    auto* stack = static_cast<QStackedWidget*>(list_->parentWidget());
    const bool firstPage = detail_->isLoadingMembers();
    stack->setCurrentIndex(firstPage ? 1 : 0);
    if (firstPage)
        return;
    list_->membersModel()->setItems(itemsNow());
}

QCoro::Task<void> TransferOwnershipPage::refreshMembers()
{
    if (!detail_)
        co_return;
    // The local copy keeps the view model alive through the wait even if the page is destroyed;
    // nothing after the wait uses the page.
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    auto loading = detail->loadMembersPage(true);
    co_await std::move(loading);
}

QCoro::Task<void> TransferOwnershipPage::confirmTransfer()
{
    const std::optional<GroupMember> member = selectedMember();
    if (busy_ || !member)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    // Set before the wait: a second tap then finds the button disabled, and a direct second call
    // returns at the check above.
    setBusy(true);
    auto transferring = detail->transferOwnership(member->user->id);
    const bool transferred = co_await std::move(transferring);
    // The destructor clears this flag. The check must come before setBusy(), which touches widgets
    // that are gone if the page was destroyed during the wait.
    if (!*alive)
        co_return;
    // Cleared for both outcomes: after a failure the page stays open with the selection kept,
    // ready for another try.
    setBusy(false);
    const AppLocalizations texts = appTextsOf(this);
    if (!transferred) {
        showMemberFailureToast(*detail, texts);
        co_return;
    }
    showToast(nameOf(member->user, texts) + texts.pick(" 已成为群主。", " is now the group owner."));
    AppRouter* router = AppRouter::of(this);
    // Pops only while this page is on top; otherwise the pop would close whatever was opened above
    // it.
    if (router && router->topPage() == this)
        router->pop(QVariant(true));
}

}  // namespace quillo
