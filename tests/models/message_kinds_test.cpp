/*
 * Checks how a chat message becomes the short line shown as its preview, and the rules that line
 * rests on. Messages are built by a small helper from a type, content, metadata and file name, and
 * a table runs each through hasSpecialPreview and previewLineOf in Chinese and English. The other
 * tests call the rules for calls, files, codes, media and GIF links directly, with inputs the
 * table does not reach. Links to the GIF provider are written with a placeholder that is filled in
 * from gifProviderHost, so the expectations follow the configured host.
 */
#include "lib/base/app_state.h"
#include "lib/models/message_kinds.h"
#include "tests/models/json_text.h"

#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::jsonObject;

namespace {

// "{gif}" in a content stands for the configured GIF provider host.
ChatMessage message(const char* type, const char* content = "", const char* metadata = nullptr,
                    const char* fileName = nullptr)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m");
    f.type = QString::fromUtf8(type);
    // Replaced wherever it stands in the text, so a case can put characters before or after the
    // host: "evil{gif}" becomes a longer, different host name.
    f.content = QString::fromUtf8(content).replace(QStringLiteral("{gif}"), gifProviderHost());
    // The setter is called just when metadata is given, so a case without it tests a message where
    // it was not set, rather than one with an empty object.
    if (metadata)
        f.setMetadata(jsonObject(metadata));
    // The same for the file name: a null leaves it unset, while " " sets a blank one.
    if (fileName)
        f.setFileName(QString::fromUtf8(fileName));
    return ChatMessage(f);
}

// One message with the preview expected in both languages.
struct PreviewCase {
    const char* name;
    ChatMessage message;
    // Null means the message has no special preview and shows its own content; the English text
    // must then be null as well, since both languages go through the same check.
    const char* chinese;
    const char* english;
    std::optional<PreviewIcon> icon;  // none: a label or plain content
};

using PI = PreviewIcon;

const std::optional<PreviewIcon> kNoIcon = std::nullopt;

// A function rather than a constant array, so the messages are built, and the provider host is
// asked for, when the test runs and not during static initialization. The host rows show the rule:
// the host itself and names ending in a dot plus the host match, while a longer look-alike name or
// the host used as a prefix does not.
std::vector<PreviewCase> previewCases()
{
    // A busy reason beats a status of MISSED. Durations are cut to seconds and shown as minutes
    // and seconds, with minutes running past 59: 75500 ms is 75 s, or 01:15, and 3700 s is 61:40.
    // A durationSec of "12x" is no number, so duration is tried next. Text and icon can follow
    // different rules: "Meeting" with a capital still gets the meeting text, but the Info icon.
    return {
        // Calls in every state.
        {"video busy", message("CALL", "", R"({"callType": "VIDEO", "reason": "busy"})"), "对方正在进行其他视频通话",
         "User is busy on a video call", PI::VideoCall},
        {"voice busy", message("CALL", "", R"({"reason": "BUSY"})"), "语音通话 · 对方忙线", "Voice call · User busy",
         PI::Phone},
        {"video declined", message("SYSTEM", "", R"({"kind": "call", "type": "video", "reason": "declined"})"),
         "已拒绝视频通话", "Video call declined", PI::VideoCall},
        {"voice declined", message("SYSTEM", "", R"({"kind": "call", "reason": "DECLINED"})"), "语音通话 · 对方已拒绝",
         "Voice call · User declined", PI::Phone},
        {"video rejected", message("CALL", "", R"({"callType": "VIDEO", "status": "REJECTED"})"), "视频通话被拒绝",
         "Video call rejected", PI::VideoCall},
        {"voice rejected", message("CALL", "", R"({"status": "rejected"})"), "语音通话已拒绝", "Voice call declined",
         PI::Phone},
        {"video missed in lower case", message("CALL", "", R"({"callType": "video", "status": "missed"})"),
         "未接视频通话", "Missed video call", PI::VideoCall},
        {"voice missed", message("CALL", "", R"({"status": "MISSED"})"), "未接语音通话", "Missed voice call",
         PI::Phone},
        {"video cancelled", message("CALL", "", R"({"callType": "VIDEO", "status": "CANCELLED"})"), "视频通话已取消",
         "Video call cancelled", PI::VideoCall},
        {"voice cancelled", message("CALL", "", R"({"status": "CANCELLED"})"), "语音通话已取消", "Voice call cancelled",
         PI::Phone},
        {"failed", message("CALL", "", R"({"status": "FAILED", "callType": "VIDEO"})"), "连接失败", "Connection failed",
         PI::VideoCall},
        {"busy wins over status", message("CALL", "", R"({"reason": "BUSY", "status": "MISSED"})"),
         "语音通话 · 对方忙线", "Voice call · User busy", PI::Phone},
        // Durations.
        {"durationMs", message("CALL", "", R"({"durationMs": 75500})"), "语音通话 · 01:15", "Voice call · 01:15",
         PI::Phone},
        {"bad durationSec falls through", message("CALL", "", R"({"durationSec": "12x", "duration": 5})"),
         "语音通话 · 00:05", "Voice call · 00:05", PI::Phone},
        {"minutes not capped", message("CALL", "", R"({"callType": "VIDEO", "durationSec": 3700})"), "视频通话 · 61:40",
         "Video call · 61:40", PI::VideoCall},
        {"duration as text", message("CALL", "", R"({"durationSec": " 42 "})"), "语音通话 · 00:42",
         "Voice call · 00:42", PI::Phone},
        {"zero duration", message("CALL", "", R"({"durationSec": 0})"), "语音通话", "Voice call", PI::Phone},
        {"no duration", message("SYSTEM", "", R"({"kind": "call"})"), "语音通话", "Voice call", PI::Phone},
        {"call without metadata", message("CALL"), "语音通话", "Voice call", PI::Phone},
        {"callType wins over type", message("CALL", "", R"({"callType": "AUDIO", "type": "VIDEO"})"), "语音通话",
         "Voice call", PI::Phone},
        // Meetings and check-ins.
        {"meeting ended", message("SYSTEM", "", R"({"kind": "meeting", "status": "ended"})"), "语音会议已结束",
         "Voice meeting ended", PI::Equalizer},
        {"meeting running", message("SYSTEM", "", R"({"kind": "meeting"})"), "语音会议进行中",
         "Voice meeting in progress", PI::Equalizer},
        {"Meeting with a capital M", message("SYSTEM", "", R"({"kind": "Meeting"})"), "语音会议进行中",
         "Voice meeting in progress", PI::Info},
        {"check-in streak", message("SYSTEM", "", R"({"kind": "checkin", "streak": 5})"), "签到 · 连续 5 天",
         "Check-in · 5 day streak", PI::Info},
        {"check-in", message("SYSTEM", "", R"({"kind": "checkin"})"), "已签到", "Checked in", PI::Info},
        // Other system events.
        {"action code", message("SYSTEM", "", R"({"action": "MEMBER_ADDED"})"), "Member Added", "Member Added",
         PI::Info},
        {"plain action", message("SYSTEM", "", R"({"action": "pinned"})"), "pinned", "pinned", PI::Info},
        {"status code", message("SYSTEM", "", R"({"status": "GROUP_LOCKED"})"), "Group Locked", "Group Locked",
         PI::Info},
        {"content code", message("SYSTEM", "  group_renamed ", R"({"action": "X_Y"})"), "Group Renamed",
         "Group Renamed", PI::Info},
        {"nothing to say", message("SYSTEM"), "系统消息", "System update", PI::Info},
        // Wallet.
        {"points gift", message("TRANSFER", "100"), "[积分转赠]", "Points gift", PI::SwapArrows},
        {"red packet", message("RED_PACKET"), "[红包]", "Red packet", PI::Gift},
        // Stickers and GIFs.
        {"sticker", message("STICKER"), "贴纸", "Sticker", PI::SmilingFace},
        {"gif", message("GIF"), "GIF", "GIF", PI::GifBadge},
        {"gif link in capitals", message("TEXT", "https://cdn.example.org/a/b.GIF"), "GIF", "GIF", PI::GifBadge},
        {"gif link with a fragment is no absolute URI", message("TEXT", "https://cdn.example.org/b.gif#x"), nullptr,
         nullptr, kNoIcon},
        {"provider link", message("TEXT", "https://media.{gif}/v/abc"), "图片", "Photo", PI::Image},
        {"provider host itself", message("TEXT", "https://{gif}/v/abc"), "图片", "Photo", PI::Image},
        {"look-alike host", message("TEXT", "https://evil{gif}/v/abc"), nullptr, nullptr, kNoIcon},
        {"provider host as a prefix", message("TEXT", "https://{gif}.evil.net/v/abc"), nullptr, nullptr, kNoIcon},
        // Files.
        {"pdf", message("FILE", "", nullptr, "report.final.PDF"), "PDF", "PDF", PI::Pdf},
        {"document", message("FILE", "", nullptr, "notes.docx"), "文档", "Document", PI::Document},
        {"spreadsheet", message("FILE", "", nullptr, "data.csv"), "表格", "Spreadsheet", PI::Table},
        {"no extension", message("FILE", "", nullptr, "README"), "文件", "File", PI::File},
        {"dot at the end", message("FILE", "", nullptr, "archive."), "文件", "File", PI::File},
        {"pdf named in the content", message("FILE", "scan.pdf"), "PDF", "PDF", PI::Pdf},
        // Media with and without a caption.
        {"image named after its file", message("IMAGE", " a.png ", nullptr, "a.png"), "[图片]", "[Photo]", kNoIcon},
        {"image without caption", message("IMAGE"), "[图片]", "[Photo]", kNoIcon},
        {"video without caption", message("VIDEO", "  "), "[视频]", "[Video]", kNoIcon},
        {"voice with text", message("VOICE", "ignored"), "[语音]", "[Voice]", kNoIcon},
        {"image with caption", message("IMAGE", "sunset", nullptr, "a.png"), nullptr, nullptr, kNoIcon},
        {"plain text", message("TEXT", "hello"), nullptr, nullptr, kNoIcon},
    };
}

TEST(MessagePreviewTest, TextsAndIconsInBothLanguages)
{
    for (const PreviewCase& c : previewCases()) {
        // Both languages are run for each message, so the icon and the choice between special and
        // plain are shown not to depend on the language.
        for (const TextLanguage language : {TextLanguage::Chinese, TextLanguage::English}) {
            const MessagePreviewLine line = previewLineOf(c.message, language);
            const char* expected = language == TextLanguage::Chinese ? c.chinese : c.english;
            if (!expected) {
                // Shown as its own text: no special preview at all.
                EXPECT_FALSE(hasSpecialPreview(c.message)) << c.name;
                // Without a special preview the line is the content exactly as it came, with no
                // icon.
                EXPECT_EQ(line, (MessagePreviewLine{std::nullopt, c.message->content})) << c.name;
                continue;
            }
            // hasSpecialPreview and previewLineOf are asked separately and must agree, since a
            // caller may use one without the other.
            EXPECT_TRUE(hasSpecialPreview(c.message)) << c.name;
            EXPECT_EQ(line.text, QString::fromUtf8(expected)) << c.name;
            // Compared even when none is expected: bare photos, videos and voice messages have a
            // special text such as "[Photo]" but no icon.
            EXPECT_EQ(line.icon, c.icon) << c.name;
        }
    }
}

TEST(MessagePreviewTest, SystemEventTextComesFirstUnlessBlank)
{
    // The content is a code, so there is something to fall back on when the event text turns out
    // blank.
    const ChatMessage pinned = message("SYSTEM", "PIN_ADDED", R"({"kind": "pin"})");
    // Answers for any message it is given, so where its sentence does not show up, the preview did
    // not use it.
    const SystemEventTextFn sentence = [](const ChatMessage&, TextLanguage language) {
        return std::optional<QString>(
            pickText(language, QStringLiteral("安 置顶了一条消息"), QStringLiteral("Ann pinned a message")));
    };
    // A present optional holding just spaces, which must be treated like no text at all.
    const SystemEventTextFn blank = [](const ChatMessage&, TextLanguage) {
        return std::optional<QString>(QStringLiteral("  "));
    };
    EXPECT_EQ(specialPreviewText(pinned, TextLanguage::English, sentence), QStringLiteral("Ann pinned a message"));
    EXPECT_EQ(specialPreviewText(pinned, TextLanguage::Chinese, sentence), QStringLiteral("安 置顶了一条消息"));
    // With the blank text passed over, the content code is put into words: PIN_ADDED becomes "Pin
    // Added".
    EXPECT_EQ(specialPreviewText(pinned, TextLanguage::English, blank), QStringLiteral("Pin Added"));
    // Meetings and check-ins keep their own texts.
    EXPECT_EQ(specialPreviewText(message("SYSTEM", "", R"({"kind": "checkin"})"), TextLanguage::English, sentence),
              QStringLiteral("Checked in"));
}

TEST(MessagePreviewTest, LanguageFollowsTheLocale)
{
    EXPECT_EQ(textLanguageOf(AppLocale::fromLanguageCode(QStringLiteral("zh"))), TextLanguage::Chinese);
    // English is the fallback both for another language and, in the next check, for no locale at
    // all.
    EXPECT_EQ(textLanguageOf(AppLocale::fromLanguageCode(QStringLiteral("ja"))), TextLanguage::English);
    EXPECT_EQ(textLanguageOf(std::nullopt), TextLanguage::English);
}

TEST(MessageKindsTest, CallRules)
{
    EXPECT_TRUE(isCallRecordMessage(message("CALL")));
    EXPECT_TRUE(isCallRecordMessage(message("SYSTEM", "", R"({"kind": "call"})")));
    EXPECT_FALSE(isCallRecordMessage(message("SYSTEM")));
    // The kind is compared exactly, so "Call" does not make a system message a call record.
    EXPECT_FALSE(isCallRecordMessage(message("SYSTEM", "", R"({"kind": "Call"})")));
    // Milliseconds are cut, not rounded: 75999 ms is 75 s, not 76.
    EXPECT_EQ(callDurationSeconds(message("CALL", "", R"({"durationMs": 75999})")), 75);
    EXPECT_EQ(callDurationSeconds(message("CALL", "", R"({"durationSec": 12.9})")), 12);
    // A number given as text is accepted as well: "2500" ms is 2 s.
    EXPECT_EQ(callDurationSeconds(message("CALL", "", R"({"durationMs": "2500"})")), 2);
    // A truth value is no duration, so the search goes on from durationSec to the text under
    // duration.
    EXPECT_EQ(callDurationSeconds(message("CALL", "", R"({"durationSec": true, "duration": "7"})")), 7);
    // The message must be a call: the same key on a text message gives nothing.
    EXPECT_FALSE(callDurationSeconds(message("TEXT", "", R"({"durationSec": 5})")).has_value());
    EXPECT_FALSE(callDurationSeconds(message("CALL")).has_value());
    // A negative duration gives no text, so the preview shows no time for it.
    EXPECT_FALSE(callDurationText(message("CALL", "", R"({"durationSec": -3})")).has_value());
    EXPECT_EQ(callStatusText(message("CALL", "", R"({"status": "MISSED"})")), QStringLiteral("MISSED"));
    // A busy reason is not enough by itself; the message also has to be a call.
    EXPECT_FALSE(isBusyCall(message("TEXT", "", R"({"reason": "BUSY"})")));
    EXPECT_TRUE(isDeclinedCall(message("CALL", "", R"({"reason": "declined"})")));
}

TEST(MessageKindsTest, FileRulesAndHumanize)
{
    // The last dot decides and the result is in lower case: "report.final.PDF" gives "pdf".
    EXPECT_EQ(fileExtensionOf(message("FILE", "", nullptr, "report.final.PDF")), QStringLiteral("pdf"));
    EXPECT_EQ(fileExtensionOf(message("FILE", "", nullptr, "README")), QString());
    // The file rules look at the message type too, so a text message with a PDF's file name is no
    // PDF file.
    EXPECT_FALSE(isPdfFile(message("TEXT", "", nullptr, "a.pdf")));
    // A name without a dot has an empty extension, which must not match any group.
    EXPECT_FALSE(isDocumentFile(message("FILE", "", nullptr, "README")));
    EXPECT_FALSE(isSpreadsheetFile(message("FILE", "", nullptr, "README")));
    EXPECT_TRUE(isSpreadsheetFile(message("FILE", "", nullptr, "t.XLSX")));
    EXPECT_TRUE(isDocumentFile(message("FILE", "", nullptr, "t.doc")));

    // Underscores and spaces both separate words, and runs of them leave no empty word: "__a__b
    // c" gives "A B C". The rest of each word goes to lower case, so "oNE" gives "One". Here
    // "pinned" becomes "Pinned", while the preview table keeps that action as it is, so the
    // preview does not put each action through this function.
    const struct {
        const char* code;
        const char* words;
    } codes[] = {
        {"MEMBER_ADDED", "Member Added"}, {"  ", ""}, {"__a__b  c", "A B C"}, {"pinned", "Pinned"}, {"oNE", "One"}};
    for (const auto& c : codes)
        EXPECT_EQ(humanizeCode(QString::fromUtf8(c.code)), QString::fromUtf8(c.words)) << c.code;
}

TEST(MessageKindsTest, BareMediaAndStickers)
{
    // Words in a voice message do not count as a caption, so it stays bare.
    EXPECT_TRUE(isBareMedia(message("VOICE", "words")));
    EXPECT_FALSE(isBareMedia(message("FILE")));
    // The content differs from the blank file name, so it counts as a caption.
    EXPECT_FALSE(isBareMedia(message("IMAGE", "caption", nullptr, " ")));
    // A provider link makes even an image message count as a sticker or GIF.
    EXPECT_TRUE(isStickerOrGif(message("IMAGE", "https://{gif}/x")));
    // A link ending in .gif is not enough for an image message, though the same kind of link in a
    // text message is previewed as a GIF.
    EXPECT_FALSE(isGifLike(message("IMAGE", "https://x.org/a.gif")));
    // Without a scheme the text is a relative reference with no host, so there is nothing to match
    // against the provider.
    EXPECT_FALSE(isGifProviderUrl(message("TEXT", "{gif}/relative")));
    // An image with a caption has no kind label, which leaves the caption to be shown.
    EXPECT_FALSE(previewKindLabel(message("IMAGE", "caption"), TextLanguage::English).has_value());
}

}  // namespace
