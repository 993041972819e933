/*
 * Reads a call record's metadata and turns it into the line for its bubble. The outcome tests run
 * in a fixed order and the first match decides, while the voice or video wording is settled once
 * beforehand. Status texts are upper-cased before they are compared, so their case in the metadata
 * does not matter.
 */
#include "lib/messages/call_record_text.h"

#include "lib/models/json_reader.h"
#include "lib/models/message_kinds.h"

namespace quillo {

namespace {

QString upperMeta(const ChatMessage& message, const char* key)
{
    if (!message->metadata())
        return QString();
    // A value without a text form becomes an empty string, which matches none of the statuses
    // compared below.
    return jsonTextForm(message->metadata()->value(QLatin1String(key))).value_or(QString()).toUpper();
}

}  // namespace

bool isVideoCallRecord(const ChatMessage& message)
{
    if (!message->metadata())
        return false;
    std::optional<QString> type = jsonTextForm(message->metadata()->value(QStringLiteral("callType")));
    // A callType with a text form settles the matter: "AUDIO" there stays a voice call even if
    // type says "VIDEO".
    if (!type)
        type = jsonTextForm(message->metadata()->value(QStringLiteral("type")));
    return type && type->toUpper() == QLatin1String("VIDEO");
}

bool isNegativeCallOutcome(const ChatMessage& message)
{
    const QString status = upperMeta(message, "status");
    // CANCELLED is not in this list, although it has its own line in callRecordText.
    return status == QLatin1String("MISSED") || status == QLatin1String("REJECTED") ||
           status == QLatin1String("FAILED") || isBusyCall(message) || isDeclinedCall(message);
}

QString callRecordText(const ChatMessage& message, const AppLocalizations& texts)
{
    const bool video = isVideoCallRecord(message);
    const auto pick = [&](const char* voiceZh, const char* voiceEn, const char* videoZh, const char* videoEn) {
        return video ? texts.pick(videoZh, videoEn) : texts.pick(voiceZh, voiceEn);
    };
    // The reasons go before the status because they say more: a declined call whose status is also
    // REJECTED gets the declined line.
    if (isBusyCall(message))
        return pick("语音通话 · 对方忙线", "Voice call · User busy", "对方正在进行其他视频通话",
                    "User is busy on a video call");
    if (isDeclinedCall(message))
        return pick("语音通话 · 对方已拒绝", "Voice call · User declined", "已拒绝视频通话", "Video call declined");
    const QString status = upperMeta(message, "status");
    if (status == QLatin1String("REJECTED"))
        return pick("语音通话已拒绝", "Voice call declined", "视频通话被拒绝", "Video call rejected");
    if (status == QLatin1String("MISSED"))
        return pick("未接语音通话", "Missed voice call", "未接视频通话", "Missed video call");
    if (status == QLatin1String("CANCELLED"))
        return pick("语音通话已取消", "Voice call cancelled", "视频通话已取消", "Video call cancelled");
    if (status == QLatin1String("FAILED"))
        return texts.pick("连接失败", "Connection failed");
    // Reached when no outcome above matched, which includes an empty or unknown status.
    if (const std::optional<QString> duration = callDurationText(message))
        return pick("语音通话 · ", "Voice call · ", "视频通话 · ", "Video call · ") + *duration;
    return pick("语音通话", "Voice call", "视频通话", "Video call");
}

}  // namespace quillo
