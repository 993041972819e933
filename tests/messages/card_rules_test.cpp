// The call record's line and icon choice, the wallet cards' labels and the
// file cards' status lines.
#include "lib/app/file_kind.h"
#include "lib/messages/call_record_text.h"
#include "lib/messages/file_card_rules.h"
#include "lib/messages/wallet_card_rules.h"
#include "lib/transport/http/api_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Both catalogues are built once and shared by all the tests below. Expected strings are literal
// copies of the wording, so a change to a text in either language has to be repeated in these
// tables.
const AppLocalizations kEn = AppLocalizations::english();
const AppLocalizations kZh = AppLocalizations::chinese();

// Parses a metadata literal. The check is EXPECT and not ASSERT because gtest's fatal assertions
// only work in functions returning void. A malformed literal therefore records a failure with its
// text, and the test goes on with the empty object Qt returns for a document that is not an
// object.
QJsonObject json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// Builds a message with just an id, type, metadata and content, leaving the other fields at their
// defaults. The type goes through Latin-1, so it must stay plain ASCII.
ChatMessage message(const char* type, std::optional<QJsonObject> metadata, QString content = {})
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.type = QString::fromLatin1(type);
    f.setMetadata(std::move(metadata));
    f.content = std::move(content);
    return ChatMessage(f);
}

// The rows fix an order of precedence. A reason beats the status and the duration: DECLINED with
// status ENDED and 30 seconds still reads as declined. A status comes next, and a duration shows
// only when neither gives an outcome. callType beats type, so AUDIO with type VIDEO is a voice
// call. Lower-case spellings such as busy, missed and video count the same as upper-case ones.
TEST(CallRecordText, ReadsTheOutcome)
{
    // The texts are UTF-8 bytes holding Chinese and the middle dot, so they must be decoded with
    // fromUtf8 before comparing; a Latin-1 conversion would garble them.
    struct Case {
        const char* metadata;
        const char* english;
        const char* chinese;
        bool negative;
        bool video;
    };
    // Durations are minutes and seconds with no hours: 3725 s is 62 × 60 + 5, shown as 62:05.
    // Milliseconds are cut, not rounded, so 59999 gives 00:59. A durationSec that is not a number
    // falls back to durationMs, where 75000 gives 01:15, and a duration of 0 leaves just the
    // call's name. A cancelled call is not negative, while missed, declined, busy and failed ones
    // are.
    const std::vector<Case> cases = {
        {R"({"kind":"call","status":"MISSED","reason":"BUSY"})", "Voice call · User busy", "语音通话 · 对方忙线", true,
         false},
        {R"({"kind":"call","callType":"VIDEO","reason":"busy"})", "User is busy on a video call",
         "对方正在进行其他视频通话", true, true},
        {R"({"kind":"call","reason":"DECLINED","status":"ENDED","durationSec":30})", "Voice call · User declined",
         "语音通话 · 对方已拒绝", true, false},
        {R"({"kind":"call","type":"VIDEO","reason":"DECLINED"})", "Video call declined", "已拒绝视频通话", true, true},
        {R"({"kind":"call","status":"REJECTED"})", "Voice call declined", "语音通话已拒绝", true, false},
        {R"({"kind":"call","type":"VIDEO","status":"rejected"})", "Video call rejected", "视频通话被拒绝", true, true},
        {R"({"kind":"call","status":"missed"})", "Missed voice call", "未接语音通话", true, false},
        {R"({"kind":"call","callType":"AUDIO","type":"VIDEO","status":"MISSED"})", "Missed voice call", "未接语音通话",
         true, false},
        {R"({"kind":"call","status":"CANCELLED"})", "Voice call cancelled", "语音通话已取消", false, false},
        {R"({"kind":"call","type":"VIDEO","status":"CANCELLED"})", "Video call cancelled", "视频通话已取消", false,
         true},
        {R"({"kind":"call","type":"VIDEO","status":"FAILED"})", "Connection failed", "连接失败", true, true},
        {R"({"kind":"call","durationMs":59999})", "Voice call · 00:59", "语音通话 · 00:59", false, false},
        {R"({"kind":"call","durationSec":"abc","durationMs":75000})", "Voice call · 01:15", "语音通话 · 01:15", false,
         false},
        {R"({"kind":"call","type":"VIDEO","durationSec":3725})", "Video call · 62:05", "视频通话 · 62:05", false, true},
        {R"({"kind":"call","durationSec":0})", "Voice call", "语音通话", false, false},
        {R"({"kind":"call","type":"video"})", "Video call", "视频通话", false, true},
    };
    for (const Case& c : cases) {
        // A SYSTEM message is used here, with kind "call" in its metadata marking it as a call
        // record.
        const ChatMessage record = message("SYSTEM", json(c.metadata));
        EXPECT_EQ(callRecordText(record, kEn), QString::fromUtf8(c.english)) << c.metadata;
        EXPECT_EQ(callRecordText(record, kZh), QString::fromUtf8(c.chinese)) << c.metadata;
        EXPECT_EQ(isNegativeCallOutcome(record), c.negative) << c.metadata;
        EXPECT_EQ(isVideoCallRecord(record), c.video) << c.metadata;
    }
    // This metadata has no kind, so the message type alone has to make it a call record.
    const ChatMessage callType = message("CALL", json(R"({"status":"MISSED"})"));
    EXPECT_EQ(callRecordText(callType, kEn), QStringLiteral("Missed voice call")) << "a CALL message is a record too";
}

// The status is looked at before any sign of opening: FINISHED and REFUNDED win even for a packet
// the user has opened. After that, either the server's redPacketClaimed flag or the local set of
// opened ids gives "Opened".
TEST(RedPacketCard, LabelsAndGreeting)
{
    // An empty label means the packet can still be opened; the loop below also ties the card's
    // done flag to it.
    struct Case {
        const char* name;
        const char* metadata;
        QString content;
        bool openedHere;
        std::optional<QString> label;
        QString greeting;
    };
    // Status matching is case-sensitive here, unlike in the call record, so "finished" yields no
    // label. The greeting comes from the metadata, or from the trimmed content when the metadata
    // has none. A greeting that is present but blank goes straight to the default wording and does
    // not fall back to the content.
    const std::vector<Case> cases = {
        {"finished though never opened",
         R"({"redPacketId":"p1","status":"FINISHED","greeting":"Hi"})",
         {},
         false,
         QStringLiteral("All claimed"),
         QStringLiteral("Hi")},
        {"refunded though opened",
         R"({"redPacketId":"p1","status":"REFUNDED","redPacketClaimed":true})",
         {},
         true,
         QStringLiteral("Expired"),
         QStringLiteral("Best wishes and good fortune")},
        {"claimed on the server",
         R"({"redPacketId":"p1","status":"ACTIVE","redPacketClaimed":true})",
         {},
         false,
         QStringLiteral("Opened"),
         QStringLiteral("Best wishes and good fortune")},
        {"opened in this run",
         R"({"redPacketId":"p1","status":"ACTIVE"})",
         {},
         true,
         QStringLiteral("Opened"),
         QStringLiteral("Best wishes and good fortune")},
        {"lower-case finished is still open",
         R"({"redPacketId":"p1","status":"finished"})",
         {},
         false,
         std::nullopt,
         QStringLiteral("Best wishes and good fortune")},
        {"the content is the greeting", R"({"redPacketId":"p1"})", QStringLiteral("  Happy new year "), false,
         std::nullopt, QStringLiteral("Happy new year")},
        {"blanks give the default", R"({"redPacketId":"p1","greeting":"   "})", QStringLiteral("content"), false,
         std::nullopt, QStringLiteral("Best wishes and good fortune")},
    };
    for (const Case& c : cases) {
        // The set holds the same id as the rows' metadata, so openedHere stands for an opening
        // known locally, whatever the server's flag says.
        const QSet<QString> opened = c.openedHere ? QSet<QString>{QStringLiteral("p1")} : QSet<QString>{};
        const RedPacketCard card = redPacketCardOf(message("RED_PACKET", json(c.metadata), c.content), kEn, opened);
        EXPECT_EQ(card.label, c.label) << c.name;
        EXPECT_EQ(card.done, c.label.has_value()) << c.name;
        EXPECT_EQ(card.greeting, c.greeting) << c.name;
        EXPECT_EQ(card.redPacketId, QStringLiteral("p1")) << c.name;
    }
    // The label function is called directly for the Chinese wording; its last argument says
    // whether the packet counts as opened, and the status may be absent.
    EXPECT_EQ(redPacketStatusLabel(kZh, QStringLiteral("FINISHED"), false), QStringLiteral("已领完"));
    EXPECT_EQ(redPacketStatusLabel(kZh, QStringLiteral("REFUNDED"), false), QStringLiteral("已过期"));
    EXPECT_EQ(redPacketStatusLabel(kZh, std::nullopt, true), QStringLiteral("已领取"));
    EXPECT_EQ(redPacketCardOf(message("RED_PACKET", QJsonObject{}), kZh, {}).greeting,
              QStringLiteral("恭喜发财，大吉大利"));
    // The set holds a null id. If a missing redPacketId reads as an empty string, a bare set
    // lookup would match it and mark the packet as opened, so the id has to be checked first.
    const QSet<QString> emptyOpened{QString()};
    EXPECT_FALSE(redPacketCardOf(message("RED_PACKET", QJsonObject{}), kEn, emptyOpened).label)
        << "a packet without an id is never opened";
}

// Only an exact "PENDING" is pending; a missing status and the lower-case "pending" both read as
// accepted. The viewer's side matters only while pending: the receiver is asked to claim and the
// sender is told to wait. Declined and refunded cards share one label and turn grey, whereas an
// accepted card keeps its colour and fades to 0.55.
TEST(PointsTransferCard, StatesTitlesAndLook)
{
    struct Case {
        const char* metadata;
        bool mine;
        TransferStatus status;
        const char* title;
        const char* state;
        bool grey;
        double opacity;
    };
    const std::vector<Case> cases = {
        {R"({"amount":12500})", false, TransferStatus::accepted, "Gift points", "Claimed", false, 0.55},
        {R"({"status":"pending","amount":1})", false, TransferStatus::accepted, "Gift points", "Claimed", false, 0.55},
        {R"({"status":"PENDING"})", false, TransferStatus::pending, "Points gifted to you", "Tap to claim points",
         false, 1.0},
        {R"({"status":"PENDING"})", true, TransferStatus::pending, "Gift points", "Waiting to be claimed", false, 1.0},
        {R"({"status":"DECLINED"})", false, TransferStatus::declined, "Gift points", "Returned", true, 1.0},
        {R"({"status":"REFUNDED"})", true, TransferStatus::refunded, "Gift points", "Returned", true, 1.0},
    };
    for (const Case& c : cases) {
        // The side is passed as an argument and not set on the message, so these rows test the
        // parameter alone.
        const PointsTransferCard card = pointsTransferCardOf(message("TRANSFER", json(c.metadata)), c.mine, kEn);
        EXPECT_EQ(card.status, c.status) << c.metadata;
        EXPECT_EQ(card.title, QLatin1String(c.title)) << c.metadata;
        EXPECT_EQ(card.stateLabel, QLatin1String(c.state)) << c.metadata;
        EXPECT_EQ(card.grey, c.grey) << c.metadata;
        // gtest allows a difference of four units in the last place, which absorbs rounding in
        // double but would still fail if 0.55 passed through a float.
        EXPECT_DOUBLE_EQ(card.opacity, c.opacity) << c.metadata;
    }
    // Amounts of a thousand or more get a grouping comma, and a missing amount is shown as 0
    // instead of leaving the line empty.
    EXPECT_EQ(pointsTransferCardOf(message("TRANSFER", json(R"({"amount":12500})")), false, kEn).amountLine,
              QStringLiteral("12,500 points"));
    EXPECT_EQ(pointsTransferCardOf(message("TRANSFER", QJsonObject{}), false, kZh).amountLine,
              QStringLiteral("0 积分"));
    const PointsTransferCard zh =
        pointsTransferCardOf(message("TRANSFER", json(R"({"status":"PENDING"})")), false, kZh);
    EXPECT_EQ(zh.title, QStringLiteral("有人向你转赠积分"));
    EXPECT_EQ(zh.stateLabel, QStringLiteral("点击领取积分"));
    // The content replaces the note only when the metadata has no note at all, and it is trimmed,
    // as the next check shows. A blank note counts as present and hides the content.
    EXPECT_EQ(pointsTransferCardOf(message("TRANSFER", json(R"({"note":"  "})"), "content"), false, kEn).note,
              QString())
        << "a note of blanks shows no note, and the content does not stand in for it";
    EXPECT_EQ(pointsTransferCardOf(message("TRANSFER", QJsonObject{}, " thanks "), false, kEn).note,
              QStringLiteral("thanks"));
}

// Sets both a server id and a client id, so a test can tell which one is used as the key. Passing
// nullopt as the name gives a file message without a file name.
ChatMessage fileMessage(std::optional<QString> name, MessageSendState state = MessageSendState::Sent)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("srv-1");
    f.clientId = QStringLiteral("local-1");
    f.type = QStringLiteral("FILE");
    f.setFileName(std::move(name));
    f.setAttachmentId(QStringLiteral("att-1"));
    f.sendState = state;
    f.isMine = true;
    return ChatMessage(f);
}

// Fills only the state fields that the status and its line are tested on; the rest of the snapshot
// keeps its defaults.
AttachmentUploadSnapshot job(AttachmentUploadStatus status, qint64 sent, qint64 total, bool offline = false)
{
    AttachmentUploadSnapshot snapshot;
    snapshot.state.status = status;
    snapshot.state.sentBytes = sent;
    snapshot.state.totalBytes = total;
    snapshot.state.offlineHint = offline;
    return snapshot;
}

// The upload key is the client id when there is one, and the server id otherwise.
TEST(FileUploadCard, StatusAndLine)
{
    const ChatMessage xlsx = fileMessage(QStringLiteral("budget.xlsx"));
    EXPECT_EQ(uploadKeyOf(xlsx), QStringLiteral("local-1"));
    ChatMessage::Fields serverOnly;
    serverOnly.id = QStringLiteral("srv-2");
    EXPECT_EQ(uploadKeyOf(ChatMessage(serverOnly)), QStringLiteral("srv-2"));

    struct Case {
        const char* name;
        std::optional<AttachmentUploadSnapshot> job;
        MessageSendState sendState;
        AttachmentUploadStatus status;
        const char* english;
        const char* chinese;
    };
    // Sizes use 1024-based units: 1572864 bytes is 1.5 × 1048576, shown as 1.5 MB. With a total of
    // 0 both figures read 0 B, even though 10 bytes were sent. Without a job only the message's
    // send state is left: Failed stays failed and can be retried, while Sending counts as sent.
    // The size appears after the type only when a job supplies it.
    const std::vector<Case> cases = {
        {"halfway", job(AttachmentUploadStatus::Uploading, 1572864, 3145728), MessageSendState::Sending,
         AttachmentUploadStatus::Uploading, "1.5 MB of 3.0 MB", "1.5 MB of 3.0 MB"},
        {"size unknown", job(AttachmentUploadStatus::Uploading, 10, 0), MessageSendState::Sending,
         AttachmentUploadStatus::Uploading, "0 B of 0 B", "0 B of 0 B"},
        {"waiting", job(AttachmentUploadStatus::WaitingForNetwork, 0, 10), MessageSendState::Sending,
         AttachmentUploadStatus::WaitingForNetwork, "Waiting for network…", "等待网络连接…"},
        {"failed offline", job(AttachmentUploadStatus::Failed, 0, 10, true), MessageSendState::Failed,
         AttachmentUploadStatus::Failed, "No internet connection · Tap to retry", "无网络连接 · 点击重试"},
        {"failed", job(AttachmentUploadStatus::Failed, 0, 10), MessageSendState::Failed, AttachmentUploadStatus::Failed,
         "Upload failed · Tap to retry", "上传失败 · 点击重试"},
        {"failed, no job", std::nullopt, MessageSendState::Failed, AttachmentUploadStatus::Failed,
         "Upload failed · Tap to retry", "上传失败 · 点击重试"},
        {"sent with its job", job(AttachmentUploadStatus::Sent, 2097152, 2097152), MessageSendState::Sent,
         AttachmentUploadStatus::Sent, "XLSX · 2.0 MB", "XLSX · 2.0 MB"},
        {"sent, the job gone", std::nullopt, MessageSendState::Sent, AttachmentUploadStatus::Sent, "XLSX", "XLSX"},
        {"still marked sending without a job", std::nullopt, MessageSendState::Sending, AttachmentUploadStatus::Sent,
         "XLSX", "XLSX"},
    };
    for (const Case& c : cases) {
        const ChatMessage m = fileMessage(QStringLiteral("budget.xlsx"), c.sendState);
        // The computed status is fed into the line function below, so a wrong status shows up both
        // here and in the two texts.
        const AttachmentUploadStatus status = fileUploadStatusOf(m, c.job);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(fileUploadStatusLine(m, status, c.job, kEn), QString::fromUtf8(c.english)) << c.name;
        EXPECT_EQ(fileUploadStatusLine(m, status, c.job, kZh), QString::fromUtf8(c.chinese)) << c.name;
    }
    // A name that is only a leading dot and a word has no extension for the upload card, so the
    // generic label is used.
    EXPECT_EQ(fileUploadStatusLine(fileMessage(QStringLiteral(".env")), AttachmentUploadStatus::Sent, {}, kEn),
              QStringLiteral("FILE"));
    EXPECT_EQ(fileCardTitle(fileMessage(std::nullopt), kZh), QStringLiteral("文件"));
}

// Starts from the regular downloading state and overrides the byte counts; a total of 0 stands for
// an unknown size.
AttachmentDownloadState downloading(qint64 received, qint64 total)
{
    AttachmentDownloadState state = AttachmentDownloadState::start();
    state.receivedBytes = received;
    state.totalBytes = total;
    return state;
}

ApiError apiErrorSaying(const char* message)
{
    ApiError::Fields fields;
    fields.message = QString::fromUtf8(message);
    return ApiError(fields);
}

// The API error is optional because a failure may carry no server message; the status line then
// falls back to a text chosen by the error kind.
AttachmentDownloadState failedWith(AttachmentDownloadError kind, std::optional<ApiError> error = std::nullopt)
{
    AttachmentDownloadState state;
    state.status = AttachmentDownloadStatus::failed;
    state.error = kind;
    state.apiError = std::move(error);
    return state;
}

// The download label is the upper-cased text after the last dot, even when the dot comes first. A
// trailing dot leaves an empty label, and a name without a dot gives FILE.
TEST(FileDownloadCard, StatusLinesAndFootnotes)
{
    EXPECT_EQ(fileDownloadLabel(QStringLiteral(".env")), QStringLiteral("ENV")) << "unlike the upload card";
    EXPECT_EQ(fileDownloadLabel(QStringLiteral("notes.")), QString());
    EXPECT_EQ(fileDownloadLabel(QStringLiteral("README")), QStringLiteral("FILE"));
    EXPECT_EQ(fileDownloadLabel(QStringLiteral("a.tar.gz")), QStringLiteral("GZ"));

    struct Case {
        const char* name;
        AttachmentDownloadState state;
        const char* english;
        const char* chinese;
        std::optional<const char*> foot;
    };
    // Percentages are whole numbers: 524288 of 12582912 is about 4.17 %, shown as 4%. With an
    // unknown total, the line drops the figures altogether. A message carried by the API error
    // replaces the built-in text, retry hint included, and is shown untranslated in both
    // languages. Only idle and running downloads have a footnote.
    const std::vector<Case> cases = {
        {"idle", AttachmentDownloadState::idle(), "PDF", "PDF", "Tap to download"},
        {"total unknown", downloading(100, 0), "Downloading...", "正在下载...", "Downloading..."},
        {"halfway", downloading(1572864, 3145728), "1.5 MB / 3.0 MB · 50%", "1.5 MB / 3.0 MB · 50%", "Downloading..."},
        {"small", downloading(524288, 12582912), "0.5 MB / 12.0 MB · 4%", "0.5 MB / 12.0 MB · 4%", "Downloading..."},
        {"saved", AttachmentDownloadState::downloaded(10, "/tmp/x.pdf"), "Saved to Downloads", "已保存到下载目录",
         std::nullopt},
        {"storage without a message", failedWith(AttachmentDownloadError::storage),
         "Storage unavailable · Tap to retry", "存储不可用 · 点击重试", std::nullopt},
        {"permission", failedWith(AttachmentDownloadError::permission), "Storage permission denied · Tap to retry",
         "无存储权限 · 点击重试", std::nullopt},
        {"network", failedWith(AttachmentDownloadError::network), "Download failed · Tap to retry",
         "下载失败 · 点击重试", std::nullopt},
        {"the error's own message", failedWith(AttachmentDownloadError::network, apiErrorSaying("Gone")), "Gone",
         "Gone", std::nullopt},
    };
    // The name matters only to the idle row, whose line is the file's type label.
    const ChatMessage pdf = fileMessage(QStringLiteral("report.pdf"));
    for (const Case& c : cases) {
        EXPECT_EQ(fileDownloadStatusLine(pdf, c.state, kEn), QString::fromUtf8(c.english)) << c.name;
        EXPECT_EQ(fileDownloadStatusLine(pdf, c.state, kZh), QString::fromUtf8(c.chinese)) << c.name;
        const std::optional<QString> foot = fileDownloadFootnote(c.state, kEn);
        // The expected footnote is dereferenced only when present, so a row with nullopt asserts
        // that the card shows none.
        EXPECT_EQ(foot, c.foot ? std::optional<QString>(QString::fromUtf8(*c.foot)) : std::nullopt) << c.name;
    }
    // More bytes than announced would give 1.5, so the fraction is capped at 1.0. An unknown total
    // gives no fraction at all, which avoids dividing by zero.
    EXPECT_EQ(downloadFraction(downloading(150, 100)), 1.0);
    EXPECT_FALSE(downloadFraction(downloading(5, 0)));
}

// The extension is matched without regard to case, and only the last one counts: clip.tar.mkv is a
// video. No dot, or nothing after it, gives the generic icon. The two icon functions disagree on a
// name that starts with its only dot, so swapping one for the other would change what such files
// show.
TEST(FileIconForName, TakesTheTextAfterTheLastDot)
{
    EXPECT_EQ(fileIconForName(QStringLiteral(".pdf")), FileIcon::Pdf);
    EXPECT_EQ(fileIconFor(QStringLiteral(".pdf")), FileIcon::GenericFile) << "the other rule differs here";
    EXPECT_EQ(fileIconForName(QStringLiteral("Report.DOCX")), FileIcon::TextDocument);
    EXPECT_EQ(fileIconForName(QStringLiteral("clip.tar.mkv")), FileIcon::VideoCamera);
    EXPECT_EQ(fileIconForName(QStringLiteral("README")), FileIcon::GenericFile);
    EXPECT_EQ(fileIconForName(QStringLiteral("notes.")), FileIcon::GenericFile);
}

}  // namespace
}  // namespace quillo
