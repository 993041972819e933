#include "lib/wallet/select_member_view_model.h"

#include "lib/app/app_localizations.h"
#include "lib/base/logger.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/repositories/group_repository.h"

#include <algorithm>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[SelectMemberViewModel]");

QList<UserSummary> recordUsers(const GroupConversation& group)
{
    if (!group->memberUsers.isEmpty())
        return group->memberUsers;
    QList<UserSummary> users;
    for (const GroupMember& member : group->members)
        users.append(member.user);
    return users;
}

std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The collected users and their roles.
struct CollectedMembers {
    QList<UserSummary> users;
    QHash<QString, GroupRole> roles;
    qint64 lastTotal = 0;
};

void collect(const GroupMembersPage& page, CollectedMembers& into)
{
    for (const GroupMemberDto& item : page.items) {
        QString userId = item.userId.value_or(QString());
        if (userId.isEmpty())
            userId = item.id.value_or(QString());
        if (userId.isEmpty())
            continue;
        const std::optional<UserBriefDto>& user = item.user;
        std::optional<QString> name = user ? nonEmptyTrimmed(user->displayName) : std::nullopt;
        if (!name && user)
            name = nonEmptyTrimmed(user->nickname);
        UserSummary::Fields fields;
        fields.id = userId;
        fields.displayName = name.value_or(userId);
        fields.remark = item.remark;
        if (user)
            fields.nickname = user->nickname;
        fields.avatarUrl = user ? user->avatarUrl.value_or(QString()) : QString();
        fields.online = item.online;
        into.users.append(UserSummary(std::move(fields)));
        into.roles.insert(userId, parseGroupRole(item.role));
    }
    into.lastTotal = page.total;
}

}  // namespace

SelectMemberViewModel::SelectMemberViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups)
    : group_(std::move(group)), groups_(std::move(groups))
{
    const QList<UserSummary> users = recordUsers(group_);
    memberCount_ = users.size();
    entries_ = buildGiftMemberEntries(group_, users, memberCount_);
}

SelectMemberViewModel::~SelectMemberViewModel() = default;

QCoro::Task<void> SelectMemberViewModel::load()
{
    return runLoad(QPointer<SelectMemberViewModel>(this));
}

QCoro::Task<void> SelectMemberViewModel::runLoad(QPointer<SelectMemberViewModel> self)
{
    if (!self || self->loading_)
        co_return;
    self->loading_ = true;
    self->hasError_ = false;
    self->error_.reset();
    self->notifyIfActive();
    const std::shared_ptr<GroupRepository> groups = self->groups_;
    const QString groupId = self->group_->id;
    CollectedMembers collected;
    std::exception_ptr failure;
    try {
        std::optional<QString> cursor;
        for (int pageIndex = 0; pageIndex < kMaxPages; ++pageIndex) {
            MemberListOptions options;
            options.lang = apiLanguage();
            options.limit = kPageSize;
            auto query = groups->memberListQuery(cursor, groupId, options);
            const GroupMembersPage page = co_await std::move(query);
            collect(page, collected);
            cursor = page.nextCursor;
            if (!cursor || cursor->isEmpty())
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        debugLog(kTag + QStringLiteral(" load failed: ") + describeError(failure));
        self->hasError_ = true;
        self->error_ = toApiError(failure);
    } else {
        self->memberCount_ = std::max<qint64>(collected.users.size(), collected.lastTotal);
        self->entries_ = buildGiftMemberEntries(self->group_, collected.users, self->memberCount_, collected.roles);
    }
    self->loading_ = false;
    self->notifyIfActive();
}

void SelectMemberViewModel::setQuery(const QString& text)
{
    query_ = text;
    notifyIfActive();
}

QList<GiftMemberEntry> SelectMemberViewModel::visibleEntries() const
{
    const QString needle = query_.trimmed().toLower();
    if (needle.isEmpty())
        return entries_;
    QList<GiftMemberEntry> shown;
    for (const GiftMemberEntry& entry : entries_) {
        if (entry.target.displayName.toLower().contains(needle))
            shown.append(entry);
    }
    return shown;
}

GiftGroupContext SelectMemberViewModel::groupContext() const
{
    GiftGroupContext context;
    context.conversationId = group_->id;
    context.groupName = group_->name;
    context.memberCount = memberCount_;
    return context;
}

}  // namespace quillo
