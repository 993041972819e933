#include "lib/models/chat_session_records.h"

#include "lib/models/json_reader.h"

namespace quillo {

QStringList mentionUserIdsOf(const QList<MentionSpan>& spans)
{
    QStringList ids;
    for (const MentionSpan& span : spans) {
        if (span.userId)
            ids.append(*span.userId);
    }
    return normalizeIdList(ids);
}

bool mentionsAllOf(const QList<MentionSpan>& spans)
{
    for (const MentionSpan& span : spans) {
        if (span.all)
            return true;
    }
    return false;
}

}  // namespace quillo
