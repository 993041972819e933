/*
 * Decides whether a group feature is on, asking the fetched answer before the group record.
 */
#include "lib/groups/group_feature_enabled.h"

#include "lib/groups/group_detail_view_model.h"

namespace quillo {

bool conversationFeatureEnabled(const GroupConversation& group, const QString& name)
{
    return group->features.value(name, true);
}

bool groupFeatureEnabled(const GroupDetailViewModel& detail, const QString& name)
{
    const std::optional<QMap<QString, bool>>& answer = detail.featuresAnswer();
    // Without the contains test, a name missing from the answer would read as false, QMap's
    // default for bool.
    if (answer && answer->contains(name))
        return answer->value(name);
    return conversationFeatureEnabled(detail.group(), name);
}

}  // namespace quillo
