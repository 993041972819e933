#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/group_types.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QMetaType>

#include <memory>

namespace quillo {

class GroupDetailViewModel;

// The extra of "/group-members": the group's view model, which the opener
// owns and the page only borrows.
struct GroupMembersArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
};

// The extra of "/group-member-profile": the group's view model and the
// tapped member.
struct GroupMemberProfileArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
    GroupMember member;
};

// The extra of "/group-transfer-ownership": the group's view model. The page
// closes with true once the ownership went to the chosen member, else with
// nothing.
struct GroupTransferOwnershipArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
};

// The extra of "/group-add-members": the group the friends are added to.
struct AddMembersArgs {
    GroupConversation group;
};

// What "/group-add-members" closes with: the chosen users, in list order.
struct ChosenMembers {
    QList<UserSummary> users;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupMembersArgs)
Q_DECLARE_METATYPE(quillo::GroupMemberProfileArgs)
Q_DECLARE_METATYPE(quillo::GroupTransferOwnershipArgs)
Q_DECLARE_METATYPE(quillo::AddMembersArgs)
Q_DECLARE_METATYPE(quillo::ChosenMembers)
