#include "lib/groups/views/group_members_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/round_icon_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/groups/group_detail_view_model.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupMembersScreen");
constexpr int kAddButtonSize = 40;

// The top bar's add-person icon: a head and shoulders beside a plus.
void paintAddPerson(QPainter& painter, const QColor& color)
{
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF b(9, 9, 22, 22);
    painter.drawEllipse(QRectF(b.left() + 3, b.top() + 2, 8, 8));
    QPainterPath body;
    body.moveTo(b.left(), b.bottom() - 2);
    body.cubicTo(b.left(), b.top() + 11, b.left() + 14, b.top() + 11, b.left() + 14, b.bottom() - 2);
    painter.drawPath(body);
    painter.drawLine(QPointF(b.right() - 4, b.top() + 6), QPointF(b.right() - 4, b.top() + 14));
    painter.drawLine(QPointF(b.right() - 8, b.top() + 10), QPointF(b.right(), b.top() + 10));
}

QCoro::Task<void> awaitClosing(QCoro::Task<QVariant> closing)
{
    co_await std::move(closing);
}

}  // namespace

GroupMembersScreen::GroupMembersScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("groupMembersScreen"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    const MembersListArea area =
        addMembersListArea(column, body, QStringLiteral("groupMembers"), texts, [this](const QString& text) {
            if (detail_)
                detail_->setMemberSearch(text);
            rebuild();
        });
    search_ = area.search;
    list_ = area.list;
    spinner_ = area.spinner;

    page_ = new AppBackButton(texts.pick("成员", "Members"), body, QStringLiteral("/chats"), this);
    body->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    add_ = new RoundIconButton(kAddButtonSize, &paintAddPerson, this);
    add_->setObjectName(QStringLiteral("groupMembersAddButton"));
    add_->setToolTip(texts.pick("添加成员", "Add member"));
    add_->setAccessibleName(add_->toolTip());
    connect(add_, &QAbstractButton::clicked, this,
            [this] { startDetached(addMembersFlow(), kTag, QStringLiteral("addMembers")); });

    connect(list_, &GroupMembersListView::refreshRequested, this,
            [this] { startDetached(refreshMembers(), kTag, QStringLiteral("refresh")); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });

    if (detail_) {
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
        startDetached(detail_->loadMembersPage(true), kTag, QStringLiteral("firstPage"));
    }
    rebuild();
}

GroupMembersScreen::~GroupMembersScreen()
{
    *alive_ = false;
}

QList<MemberAction> GroupMembersScreen::actionsFor(const GroupMember& member) const
{
    if (!detail_)
        return {};
    QPointer<QWidget> screen(const_cast<GroupMembersScreen*>(this));
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    return memberActionsFor(
        *detail_, member, appTextsOf(this), [screen, detail](MemberAction::Kind kind, const GroupMember& target) {
            startDetached(runMemberActionFlow(screen, detail, kind, target), kTag, QStringLiteral("memberAction"));
        });
}

QList<GroupMembersItem> GroupMembersScreen::itemsNow() const
{
    if (!detail_)
        return {};
    const AppLocalizations texts = appTextsOf(this);
    const GroupConversation& group = detail_->group();
    const std::optional<QString>& busy = detail_->busyMemberId();
    const GroupDetailViewModel& detail = *detail_;
    QPointer<GroupMembersScreen> self(const_cast<GroupMembersScreen*>(this));
    QList<GroupMembersItem> items =
        memberCardItems(group->members, group->myUserId, texts, [&busy, &detail, self](GroupMemberRow& row) {
            const GroupMember target = row.member;
            row.busy = busy && *busy == target.user->id;
            row.hasActions = !memberActionKinds(detail, target).isEmpty();
            row.onMore = [self, target] {
                if (self)
                    startDetached(showMemberActionsSheet(self.data(), self->actionsFor(target)), kTag,
                                  QStringLiteral("actionsSheet"));
            };
            row.onTap = [self, target] {
                if (self)
                    self->openProfile(target);
            };
        });
    if (group->members.isEmpty()) {
        GroupMembersItem empty;
        empty.kind = GroupMembersItem::Kind::Empty;
        empty.key = QStringLiteral("empty");
        empty.text = texts.pick("未找到结果", "No results found");
        items << empty;
    }
    if (detail_->isLoadingMoreMembers()) {
        GroupMembersItem more;
        more.kind = GroupMembersItem::Kind::LoadingMore;
        more.key = QStringLiteral("loadingMore");
        items << more;
    }
    return items;
}

void GroupMembersScreen::rebuild()
{
    if (!detail_)
        return;
    const GroupConversation& group = detail_->group();
    add_->setVisible(!group->lockedAt && groupPermissionAllows(group, group->settings.addMembers));
    auto* stack = static_cast<QStackedWidget*>(list_->parentWidget());
    const bool firstPage = detail_->isLoadingMembers();
    stack->setCurrentIndex(firstPage ? 1 : 0);
    if (firstPage)
        return;
    list_->membersModel()->setItems(itemsNow());
}

void GroupMembersScreen::maybeLoadMore()
{
    if (!detail_)
        return;
    const QScrollBar* bar = list_->verticalScrollBar();
    if (bar->maximum() - bar->value() >= kPagingDistance)
        return;
    if (!detail_->membersHaveMore() || detail_->isLoadingMoreMembers() || detail_->isLoadingMembers())
        return;
    startDetached(detail_->loadMoreMembers(), kTag, QStringLiteral("loadMore"));
}

void GroupMembersScreen::openProfile(const GroupMember& member)
{
    GroupMemberProfileArgs args;
    args.detail = detail_;
    args.member = member;
    auto pushing = pushRoute(QStringLiteral("/group-member-profile"), QVariant::fromValue(args));
    startDetached(awaitClosing(std::move(pushing)), kTag, QStringLiteral("profile"));
}

QCoro::Task<void> GroupMembersScreen::refreshMembers()
{
    if (!detail_)
        co_return;
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    auto loading = detail->loadMembersPage(true);
    co_await std::move(loading);
}

QCoro::Task<void> GroupMembersScreen::addMembersFlow()
{
    if (!detail_)
        co_return;
    QPointer<GroupMembersScreen> self(this);
    std::shared_ptr<GroupDetailViewModel> detail = detail_;
    AddMembersArgs args;
    args.group = detail->group();
    const QVariant extra = QVariant::fromValue(args);
    auto picking = pushRoute(QStringLiteral("/group-add-members"), extra);
    const QVariant answer = co_await std::move(picking);
    if (!answer.canConvert<ChosenMembers>())
        co_return;
    const QList<UserSummary> users = answer.value<ChosenMembers>().users;
    if (users.isEmpty() || !self)
        co_return;
    auto adding = detail->addMembers(users);
    const bool added = co_await std::move(adding);
    if (!self)
        co_return;
    const AppLocalizations texts = appTextsOf(self);
    if (added)
        showToast(texts.pick("已添加成员", "Members added"));
    else
        showMemberFailureToast(*detail, texts);
}

void GroupMembersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    add_->move(width() - 12 - kAddButtonSize, (AppBackButton::kBarHeight - kAddButtonSize) / 2);
    add_->raise();
}

}  // namespace quillo
