#pragma once

#include "lib/models/group_conversation.h"

#include <QString>

namespace quillo {

class GroupDetailViewModel;

// The group record's own features map: only an explicit false turns a
// feature off, a name it lacks counts as on.
bool conversationFeatureEnabled(const GroupConversation& group, const QString& name);

// Whether a feature of the group is on: the features request's answer when
// it has the name, else the record's map as above.
bool groupFeatureEnabled(const GroupDetailViewModel& detail, const QString& name);

}  // namespace quillo
