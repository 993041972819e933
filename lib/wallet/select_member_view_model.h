#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/http/api_error.h"
#include "lib/wallet/gift_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class GroupRepository;

// The member picker of a point gift in a group: the group record's members
// at once, then the server's member list once it has loaded (at most 20
// pages of 100). Never lists the signed-in user.
class SelectMemberViewModel : public ViewModelBase {
    Q_OBJECT

public:
    static constexpr int kMaxPages = 20;
    static constexpr qint64 kPageSize = 100;

    SelectMemberViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups);
    ~SelectMemberViewModel() override;

    const GroupConversation& group() const { return group_; }
    const QList<GiftMemberEntry>& entries() const { return entries_; }
    qint64 memberCount() const { return memberCount_; }
    // As typed.
    const QString& query() const { return query_; }
    bool loading() const { return loading_; }
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }

    // Returns at once while one runs. A failure keeps the entries and the
    // count and sets the error.
    QCoro::Task<void> load();
    void setQuery(const QString& text);
    QList<GiftMemberEntry> visibleEntries() const;
    GiftGroupContext groupContext() const;

private:
    static QCoro::Task<void> runLoad(QPointer<SelectMemberViewModel> self);

    GroupConversation group_;
    std::shared_ptr<GroupRepository> groups_;
    QList<GiftMemberEntry> entries_;
    qint64 memberCount_ = 0;
    QString query_;
    bool loading_ = false;
    bool hasError_ = false;
    std::optional<ApiError> error_;
};

}  // namespace quillo
