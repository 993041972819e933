#pragma once

#include "lib/models/group_conversation.h"

#include <QMetaType>

#include <memory>

namespace quillo {

class GroupDetailViewModel;

// The extra of "/group-join-requests": the group record and its view model,
// which the opener owns and the page only borrows (it reads the name and the
// lock from it and never disposes it). The page closes with no value.
struct GroupJoinRequestsArgs {
    GroupConversation group;
    std::shared_ptr<GroupDetailViewModel> detail;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupJoinRequestsArgs)
