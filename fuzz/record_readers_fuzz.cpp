// Feeds the record readers of the REST API and the socket with the bytes as
// JSON text: every reader below reads the same top-level object (messages,
// conversations and their details, members, user summaries, the page
// records, the chat, contact, group, call, wallet, teen-mode and sign-in
// records), and the records that read are mapped on as the app maps them; a
// page of messages is also ordered and merged as the chat lists it. A reader
// may refuse a value only with a JsonFormatError.
#include "lib/base/json_bytes.h"
#include "lib/models/call_records.h"
#include "lib/models/chat_message.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/conversation_mappers.h"
#include "lib/models/json_reader.h"
#include "lib/models/member_dto.h"
#include "lib/models/message_dto.h"
#include "lib/models/message_kinds.h"
#include "lib/models/message_list_rules.h"
#include "lib/models/pages.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/account_records.h"
#include "lib/transport/api/auth_records.h"
#include "lib/transport/api/call_meeting_records.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/api/wallet_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace quillo;
using Read = std::function<void(const QJsonObject&)>;

template <typename Reader> Read reading(Reader reader)
{
    return [reader](const QJsonObject& json) { (void)reader(json); };
}

const QString kOwnUser = QStringLiteral("u-own");

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "record_readers_fuzz: %s\n", what);
    std::abort();
}

QStringList idsOf(const QList<ChatMessage>& messages)
{
    QStringList ids;
    for (const ChatMessage& message : messages)
        ids.append(message->id);
    return ids;
}

// A page of messages as the chat lists it: each message's preview line, the
// list order, which must not change when applied again, and merging the page
// into itself, which must add nothing.
void listPage(const MessagePageDto& page)
{
    QList<ChatMessage> messages;
    for (const MessageDto& dto : page.items) {
        const ChatMessage message = chatMessageFromDto(dto, kOwnUser, std::nullopt);
        (void)previewLineOf(message, TextLanguage::Chinese);
        (void)previewLineOf(message, TextLanguage::English);
        (void)callDurationText(message);
        (void)callStatusText(message);
        messages.append(message);
    }
    QList<ChatMessage> ordered = messages;
    orderMessagesBySeq(ordered);
    QList<ChatMessage> again = ordered;
    orderMessagesBySeq(again);
    if (idsOf(again) != idsOf(ordered))
        fault("ordering an ordered list changed it");
    if (idsOf(mergeMessagesWithoutDuplicates(ordered, messages)) != idsOf(ordered))
        fault("merging a list's own messages into it changed it");
}

const std::vector<Read>& readers()
{
    static const std::vector<Read> all{
        [](const QJsonObject& json) {
            const MessageDto dto = messageDtoFromJson(json);
            (void)chatMessageFromDto(dto, kOwnUser, std::nullopt);
            (void)senderDisplayNameOrNull(dto);
        },
        [](const QJsonObject& json) {
            const ConversationSummaryDto item = conversationSummaryDtoFromJson(json);
            (void)directConversationFromDto(item);
            (void)groupConversationFromDto(item);
            (void)lastMessagesFromPreview(item.lastMessage);
        },
        [](const QJsonObject& json) {
            const ConversationDto detail = conversationDtoFromJson(json);
            (void)directConversationFromDetail(detail, kOwnUser, UserSummary(), TextLanguage::English);
        },
        [](const QJsonObject& json) { (void)userSummaryDisplayName(userSummaryDtoFromJson(json)); },
        reading(&messagePreviewDtoFromJson),
        reading(&conversationAbilitiesDtoFromJson),
        reading(&conversationDetailDtoFromJson),
        reading(&conversationMemberDtoFromJson),
        reading(&memberDtoFromJson),
        reading(&replyPreviewDtoFromJson),
        reading(&attachmentDtoFromJson),
        [](const QJsonObject& json) { listPage(messagePageDtoFromJson(json)); },
        reading(&conversationListPageDtoFromJson),
        reading(&messageSearchPageDtoFromJson),
        reading(&readReceiptDtoFromJson),
        reading(&callRecordFromJson),
        reading(&activeCallSummaryFromJson),
        reading(&ServerMessage::fromJson),
        reading(&MessagePage::fromJson),
        reading(&MessageReactions::fromJson),
        reading(&SearchResponse::fromJson),
        reading(&ConversationWallpaperChange::fromJson),
        reading(&MyProfile::fromJson),
        reading(&AuthSession::fromJson),
        reading(&TenantInfo::fromJson),
        reading(&UserSettings::fromJson),
        reading(&SignedInDevice::fromJson),
        reading(&TeenModeStatus::fromJson),
        reading(&friendsPageFromJson),
        reading(&FriendRequest::fromJson),
        reading(&UserProfile::fromJson),
        reading(&CommonGroupsPage::fromJson),
        reading(&groupMembersPageFromJson),
        reading(&GroupCheckInCalendar::fromJson),
        reading(&groupCheckInRecordFromJson),
        reading(&CallJoinResponse::fromJson),
        reading(&iceServersFromJson),
        reading(&meetingParticipantsPageFromJson),
        reading(&WalletTransactionPage::fromJson),
        reading(&RedPacket::fromJson),
        reading(&RedPacketOpenResult::fromJson),
        reading(&pointsTransferFromJson),
        reading(&transferClaimResultFromJson),
        reading(&createFileResponseFromJson),
        reading(&ChatWallpaper::fromJson),
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = parseJsonBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!value)
        return 0;
    try {
        (void)messageDtoFromJsonValue(*value);
    } catch (const JsonFormatError&) {
    }
    if (!value->isObject())
        return 0;
    const QJsonObject object = value->toObject();
    for (const Read& read : readers()) {
        try {
            read(object);
        } catch (const JsonFormatError&) {
        }
    }
    return 0;
}
