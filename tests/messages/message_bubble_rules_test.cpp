// The message bubble's rules: the choice of view, the own side, the widths
// and ratios, the runs, the bare invite link, the quotes, the voice bars and
// the media states, and the picture addresses of images, stickers and albums.
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/message_media_rules.h"
#include "lib/transport/api/media_urls.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Builds a message by filling a Fields record with defaults, letting edit change it, and
// constructing the ChatMessage last. Because edit runs after the defaults, it can replace any of
// them. It is called without a check, so it must hold a callable: an empty std::function would
// throw. Other tests lean on the defaults: the sender "u1" is also the default sender of job(),
// and the id "m1" turns up in the hero tag.
ChatMessage make(const std::function<void(ChatMessage::Fields&)>& edit)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.senderId = QStringLiteral("u1");
    f.createdAt = QDateTime::currentDateTime();
    edit(f);
    return ChatMessage(f);
}

// Adds the type on top of make(). The type is written before edit runs, so edit could still change
// it, and an empty edit is skipped here because make() itself would call it unchecked.
ChatMessage ofType(const char* type, const std::function<void(ChatMessage::Fields&)>& edit = {})
{
    // Capturing by reference is enough because make() runs the lambda before it returns, while
    // type and edit are still alive.
    return make([&](ChatMessage::Fields& f) {
        f.type = QString::fromLatin1(type);
        if (edit)
            edit(f);
    });
}

// Metadata whose single entry is the kind. The rules read it on SYSTEM messages, where "call" is
// told apart from the rest.
QJsonObject kind(const char* value)
{
    return QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(value)}};
}

// Both text sets are built during static initialisation, before main() starts a test, and the
// tests read them without changing them.
const AppLocalizations en = AppLocalizations::english();
const AppLocalizations zh = AppLocalizations::chinese();

TEST(MessageBubbleRules, ChoosesTheViewByTheFirstRuleThatHolds)
{
    // Takes the type as its argument so that the table can show deletion outranking the rule that
    // each type would otherwise meet.
    const auto deleted = [](const char* type) { return ofType(type, [](auto& f) { f.isDeleted = true; }); };
    struct Case {
        const char* name;
        ChatMessage message;
        bool album;
        BubbleView view;
    };
    // Most rows differ from a neighbour in one respect, which shows the rule that decides. A
    // SYSTEM message turns from a row into a call record through its kind alone. An invite link
    // may have spaces around it, but a further word, a quote, the forwarded flag or a
    // forwardedFrom entry in the metadata each send it back to Standard. The deleted rows repeat
    // types that have a view of their own and expect Standard for all of them.
    const std::vector<Case> cases{
        {"transfer", ofType("TRANSFER"), false, BubbleView::PointsTransfer},
        {"system of kind call", ofType("SYSTEM", [](auto& f) { f.setMetadata(kind("call")); }), false,
         BubbleView::CallRecord},
        {"call", ofType("CALL"), false, BubbleView::CallRecord},
        {"red packet", ofType("RED_PACKET"), false, BubbleView::RedPacket},
        {"system of another kind", ofType("SYSTEM", [](auto& f) { f.setMetadata(kind("pin")); }), false,
         BubbleView::SystemRow},
        {"system without metadata", ofType("SYSTEM"), false, BubbleView::SystemRow},
        {"video", ofType("VIDEO"), false, BubbleView::Media},
        {"voice", ofType("VOICE"), false, BubbleView::Media},
        {"image in an album", ofType("IMAGE"), true, BubbleView::Album},
        {"image alone", ofType("IMAGE"), false, BubbleView::Standard},
        {"an unknown type", ofType("HOLOGRAM", [](auto& f) { f.content = QStringLiteral("hi"); }), false,
         BubbleView::Standard},
        {"bare invite link", ofType("TEXT", [](auto& f) { f.content = QStringLiteral(" /g/ABCD2345 "); }), false,
         BubbleView::InviteCard},
        {"invite link and a word", ofType("TEXT", [](auto& f) { f.content = QStringLiteral("/g/ABCD2345 join"); }),
         false, BubbleView::Standard},
        {"quoting invite link",
         ofType("TEXT",
                [](auto& f) {
                    f.content = QStringLiteral("/g/ABCD2345");
                    f.setReplyContent(QStringLiteral("earlier"));
                }),
         false, BubbleView::Standard},
        {"forwarded invite link",
         ofType("TEXT",
                [](auto& f) {
                    f.content = QStringLiteral("/g/ABCD2345");
                    f.forwarded = true;
                }),
         false, BubbleView::Standard},
        {"forward origin in the metadata",
         ofType("TEXT",
                [](auto& f) {
                    f.content = QStringLiteral("/g/ABCD2345");
                    f.setMetadata(QJsonObject{{QStringLiteral("forwardedFrom"), QStringLiteral("c9")}});
                }),
         false, BubbleView::Standard},
        {"deleted transfer", deleted("TRANSFER"), false, BubbleView::Standard},
        {"deleted red packet", deleted("RED_PACKET"), false, BubbleView::Standard},
        {"deleted system", deleted("SYSTEM"), false, BubbleView::Standard},
        {"deleted call", deleted("CALL"), false, BubbleView::Standard},
        {"deleted video", deleted("VIDEO"), false, BubbleView::Standard},
        {"deleted voice", deleted("VOICE"), false, BubbleView::Standard},
        {"deleted album member", deleted("IMAGE"), true, BubbleView::Standard},
        {"deleted invite link",
         ofType("TEXT",
                [](auto& f) {
                    f.content = QStringLiteral("/g/ABCD2345");
                    f.isDeleted = true;
                }),
         false, BubbleView::Standard},
    };
    for (const Case& c : cases) {
        // Puts the row's name into a failure report. EXPECT_EQ doesn't leave the loop, so one run
        // reports each row that fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseBubbleView(c.message, c.album), c.view);
    }
    // The code comes back in capitals even when typed in small letters, so "/g/abcd2345" and
    // "/g/ABCD2345" lead to the same group code. A text that is one link, but no invite, gives
    // nullopt and not an empty string.
    EXPECT_EQ(singleLinkOfText(ofType("TEXT", [](auto& f) { f.content = QStringLiteral("/g/abcd2345"); })),
              QStringLiteral("ABCD2345"));
    EXPECT_EQ(singleLinkOfText(ofType("TEXT", [](auto& f) { f.content = QStringLiteral("https://example.org/x"); })),
              std::nullopt);
}

TEST(MessageBubbleRules, OwnSideFollowsTheSenderWheneverTheCurrentUserIsKnown)
{
    // Both messages come from "u1" by default, so the flag and the sender can be set against each
    // other. Compared with "u2", a message flagged as own is not own; compared with "u1", one
    // flagged as someone else's is. An empty id counts as unknown, just like nullopt, and then the
    // flag decides.
    const ChatMessage flaggedMine = make([](auto& f) { f.isMine = true; });
    const ChatMessage flaggedTheirs = make([](auto& f) { f.isMine = false; });
    EXPECT_FALSE(isOwnMessage(flaggedMine, QStringLiteral("u2"))) << "the id beats the flag";
    EXPECT_TRUE(isOwnMessage(flaggedTheirs, QStringLiteral("u1")));
    EXPECT_TRUE(isOwnMessage(flaggedMine, QString()));
    EXPECT_TRUE(isOwnMessage(flaggedMine, std::nullopt));
    EXPECT_FALSE(isOwnMessage(flaggedTheirs, QString()));
}

TEST(MessageBubbleRules, WidthsAndRatios)
{
    // The rows fit 72 % of the screen held between 220 and 360. For 400 that is 288 and for 500
    // exactly 360, while 300 would give 216 and is raised to 220, and 600 would give 432 and is
    // cut to 360.
    for (const auto& [screen, width] :
         std::vector<std::pair<int, int>>{{100, 220}, {300, 220}, {400, 288}, {500, 360}, {600, 360}, {1280, 360}}) {
        EXPECT_EQ(maxBubbleWidth(screen), width) << screen;
    }
    // The sizes are optional because a message may come without them. The ratio is width divided
    // by height.
    struct Ratio {
        std::optional<qint64> width, height;
        double ratio;
    };
    // The ratio is held between 0.6 and 1.8: 4000 by 1000 gives 4 and becomes 1.8, 1000 by 4000
    // gives 0.25 and becomes 0.6. A missing side, or a height of zero or less, falls back to 4:3
    // before any division. As 800 by 600 is itself 4:3, the square row is the one that shows a
    // ratio within the limits passing through unchanged.
    for (const Ratio& r : std::vector<Ratio>{{4000, 1000, 1.8},
                                             {1000, 4000, 0.6},
                                             {300, 100, 1.8},
                                             {800, 600, 4.0 / 3.0},
                                             {500, 500, 1.0},
                                             {std::nullopt, 100, 4.0 / 3.0},
                                             {100, std::nullopt, 4.0 / 3.0},
                                             {100, 0, 4.0 / 3.0},
                                             {100, -5, 4.0 / 3.0}}) {
        // A missing side is printed as -1, so a failing row can be told from one with a real size.
        // EXPECT_DOUBLE_EQ allows for the last bits of rounding in 4.0 / 3.0.
        EXPECT_DOUBLE_EQ(mediaAspectRatio(r.width, r.height), r.ratio)
            << r.width.value_or(-1) << "x" << r.height.value_or(-1);
    }
    // The request starts without a size, so the first check can take its ratio from the message
    // alone. Its size is filled in afterwards to show which of the two wins.
    AttachmentSendRequest picked;
    const ChatMessage sized = make([](auto& f) {
        f.setWidth(1000);
        f.setHeight(4000);
    });
    EXPECT_DOUBLE_EQ(uploadPictureRatio(sized, picked), 0.6) << "the message's size when the job has none";
    picked.width = 300;
    picked.height = 100;
    // The job now has 300 by 100, a ratio of 3 cut to 1.8. The message's own 1000 by 4000 would
    // still give 0.6, so the result shows that the job's size is preferred.
    EXPECT_DOUBLE_EQ(uploadPictureRatio(sized, picked), 1.8);
    EXPECT_DOUBLE_EQ(uploadPictureRatio(make([](auto&) {}), AttachmentSendRequest{}), 4.0 / 3.0);
}

TEST(MessageBubbleRules, RunsBreakAtAnotherSenderAndAtPlainSystemMessages)
{
    // Apart from the last message they all share the sender "u1", so a refusal between two of them
    // can come from the type or the kind, not from the sender.
    const ChatMessage text = ofType("TEXT");
    const ChatMessage callRecord = ofType("SYSTEM", [](auto& f) { f.setMetadata(kind("call")); });
    const ChatMessage callType = ofType("CALL");
    const ChatMessage pin = ofType("SYSTEM", [](auto& f) { f.setMetadata(kind("pin")); });
    // Metadata that is present but empty, as opposed to none at all. Without a kind the message
    // can't be a call record, so it breaks the run like the pin does.
    const ChatMessage bareSystem = ofType("SYSTEM", [](auto& f) { f.setMetadata(QJsonObject{}); });
    const ChatMessage other = ofType("TEXT", [](auto& f) { f.senderId = QStringLiteral("u2"); });
    EXPECT_TRUE(canGroupWithPrevious(text, text));
    EXPECT_TRUE(canGroupWithPrevious(text, callRecord));
    EXPECT_TRUE(canGroupWithPrevious(callType, text));
    // The plain system message stands second here and first in the next check: it breaks a run
    // from either place.
    EXPECT_FALSE(canGroupWithPrevious(text, pin));
    EXPECT_FALSE(canGroupWithPrevious(bareSystem, text)) << "no kind counts as not a call";
    EXPECT_FALSE(canGroupWithPrevious(text, other));
}

TEST(MessageBubbleRules, QuotesAndShownNames)
{
    EXPECT_FALSE(hasReplyPreview(ofType("TEXT")));
    // Each edit sets a single quote field, and any one of them is enough for a preview. The empty
    // sender name counts as well: what matters is that the field was set, not that it holds text.
    const std::vector<std::function<void(ChatMessage::Fields&)>> quoting{
        [](auto& f) { f.replySenderDeleted = true; },
        [](auto& f) { f.setReplySenderName(QString()); },
        [](auto& f) { f.setReplyType(QStringLiteral("IMAGE")); },
        [](auto& f) { f.setReplyMediaUrl(QStringLiteral("/x")); },
        [](auto& f) { f.setReplyAttachmentId(QStringLiteral("f")); },
        [](auto& f) { f.setReplyContent(QStringLiteral("q")); },
    };
    for (const auto& edit : quoting)
        EXPECT_TRUE(hasReplyPreview(make(edit)));

    // The quoted account is marked deleted but its name is still in the record. The label has to
    // replace "Ann", and in the language asked for.
    const ChatMessage deletedQuote = make([](auto& f) {
        f.replySenderDeleted = true;
        f.setReplySenderName(QStringLiteral("Ann"));
    });
    EXPECT_EQ(replySenderLabel(deletedQuote, en), QStringLiteral("Deleted account"));
    EXPECT_EQ(replySenderLabel(deletedQuote, zh), QStringLiteral("已注销用户"));
    EXPECT_EQ(replySenderLabel(make([](auto& f) { f.setReplySenderName(QStringLiteral("Ann")); }), en),
              QStringLiteral("Ann"));
    // A message that quotes nothing has no label at all, which differs from an empty one.
    EXPECT_EQ(replySenderLabel(ofType("TEXT"), en), std::nullopt);

    // A deleted sender hides every other name, including the one handed in by the caller.
    // Otherwise the caller's name comes before the name in the record, and nullopt means that the
    // caller has none.
    const ChatMessage fromDeleted = make([](auto& f) { f.senderDeleted = true; });
    EXPECT_EQ(shownSenderName(fromDeleted, QStringLiteral("Bo"), en), QStringLiteral("Deleted account"));
    const ChatMessage named = make([](auto& f) { f.senderName = QStringLiteral("Record name"); });
    EXPECT_EQ(shownSenderName(named, QStringLiteral("Remark"), en), QStringLiteral("Remark"));
    EXPECT_EQ(shownSenderName(named, std::nullopt, en), QStringLiteral("Record name"));
}

TEST(MessageBubbleRules, TextBelowTheAttachment)
{
    // Captures by value, since the inner lambda is called through a std::function inside make().
    // The file name stays the same throughout, so the checks below vary the text, the owner and
    // the deletion only.
    const auto file = [](const char* content, bool deleted = false) {
        return ofType("FILE", [=](auto& f) {
            f.content = QString::fromUtf8(content);
            f.setFileName(QStringLiteral("report.pdf"));
            f.isDeleted = deleted;
        });
    };
    EXPECT_FALSE(showsBubbleText(file("report.pdf"), true)) << "an own file's name is not repeated";
    // The text is trimmed before it is compared with the file name, so spaces around it don't make
    // the name appear a second time.
    EXPECT_FALSE(showsBubbleText(file(" report.pdf "), true));
    EXPECT_TRUE(showsBubbleText(file("report.pdf"), false)) << "someone else's shows it";
    EXPECT_TRUE(showsBubbleText(file("see page 3"), true));
    // Uses someone else's message, whose text would be shown whatever it says, so that only the
    // deletion can hide it.
    EXPECT_FALSE(showsBubbleText(file("see page 3", true), false)) << "deleted";
    EXPECT_FALSE(showsBubbleText(ofType("TEXT"), false)) << "empty";
}

TEST(MessageBubbleRules, VoiceBarsAndSeconds)
{
    const ChatMessage abc = ofType("VOICE", [](auto& f) { f.setAttachmentId(QStringLiteral("abc")); });
    // The bars are derived from the key and not from the sound, so the same recording looks the
    // same each time it is drawn. These 18 heights pin the calculation: a change to it would alter
    // the look of the voice bubbles and fails here.
    const std::vector<int> expected{10, 8, 11, 16, 9, 15, 15, 6, 11, 11, 14, 13, 16, 14, 10, 12, 18, 16};
    EXPECT_EQ(voiceWaveformBars(abc), expected);
    // The attachment id is set, but to an empty string. The rule has to test for emptiness and not
    // just for presence; otherwise the bars would come from an empty key.
    const ChatMessage byId = ofType("VOICE", [](auto& f) {
        f.id = QStringLiteral("abc");
        f.setAttachmentId(QString());
    });
    EXPECT_EQ(voiceWaveformBars(byId), expected) << "the id stands in for an empty attachment id";
    // A long key wraps the 32-bit seed; every bar stays within 6 … 18.
    const ChatMessage longKey = ofType("VOICE", [](auto& f) { f.setAttachmentId(QString(500, QChar(0x4E2D))); });
    const std::vector<int> bars = voiceWaveformBars(longKey);
    // Ends the test when the count is wrong, before the loop looks at the heights. The unsigned
    // literal matches the type of size().
    ASSERT_EQ(bars.size(), 18u);
    for (int bar : bars) {
        EXPECT_GE(bar, 6);
        EXPECT_LE(bar, 18);
    }
    // Working the bars out again gives the same list, so nothing random and no state left by the
    // first call goes into them.
    EXPECT_EQ(voiceWaveformBars(longKey), bars);

    // Part seconds round up: 1 ms counts as 1 s, 1000 ms stays 1 s and 1001 ms becomes 2 s.
    // Missing, zero and negative lengths give 0. The last row, 200,000 s, is cut to 172,800 s,
    // which is 48 hours.
    for (const auto& [ms, seconds] : std::vector<std::pair<std::optional<qint64>, qint64>>{
             {std::nullopt, 0}, {0, 0}, {-400, 0}, {1, 1}, {1000, 1}, {1001, 2}, {200000000, 172800}}) {
        EXPECT_EQ(voiceBubbleSeconds(ofType("VOICE", [ms](auto& f) { f.setDurationMs(ms); })), seconds)
            << ms.value_or(-1);
    }
}

// An upload job for the state checks. Its sender defaults to "u1", the sender that make() gives a
// message, so the job belongs to the message unless a row names someone else.
AttachmentUploadSnapshot job(AttachmentUploadStatus status, qint64 sent, qint64 total, const char* sender = "u1")
{
    AttachmentUploadSnapshot s;
    s.request.senderId = QString::fromLatin1(sender);
    s.state.status = status;
    s.state.sentBytes = sent;
    s.state.totalBytes = total;
    return s;
}

TEST(MessageBubbleRules, VideoStateFromTheJobAndTheSendState)
{
    const ChatMessage sent = ofType("VIDEO");
    const ChatMessage sending = ofType("VIDEO", [](auto& f) { f.sendState = MessageSendState::Sending; });
    const ChatMessage failed = ofType("VIDEO", [](auto& f) { f.sendState = MessageSendState::Failed; });
    // All bytes are up and the message itself is now being sent. The row that uses it expects full
    // progress and no cancelling, even though the status still says Uploading.
    AttachmentUploadSnapshot uploaded = job(AttachmentUploadStatus::Uploading, 10, 10);
    uploaded.state.sending = true;
    // cancelGiven tells whether the caller offers a cancel action. The state allows cancelling
    // only when there is such an action and something can still be stopped.
    struct Case {
        const char* name;
        ChatMessage message;
        std::optional<AttachmentUploadSnapshot> job;
        bool cancelGiven;
        ChatVideoMessageState state;
        double progress;
        bool canCancel;
    };
    // Progress is sent bytes over total while sending, so 5 of 10 gives 0.5. A total of zero gives
    // 0 and must not be divided by. In the Ready and Failed states it is 1, even when the job
    // stopped at 3 of 10. A failed job overrules a message still marked as sending, and a job with
    // another sender is ignored, so its failure leaves the message Ready.
    const std::vector<Case> cases{
        {"sent, no job", sent, std::nullopt, true, ChatVideoMessageState::Ready, 1, false},
        {"uploading half", sent, job(AttachmentUploadStatus::Uploading, 5, 10), true, ChatVideoMessageState::Sending,
         0.5, true},
        {"waiting for the network", sent, job(AttachmentUploadStatus::WaitingForNetwork, 0, 0), true,
         ChatVideoMessageState::Sending, 0, true},
        {"no cancel action", sent, job(AttachmentUploadStatus::Uploading, 5, 10), false, ChatVideoMessageState::Sending,
         0.5, false},
        {"uploaded, only the send left", sent, uploaded, true, ChatVideoMessageState::Sending, 1, false},
        {"sending without a job", sending, std::nullopt, true, ChatVideoMessageState::Sending, 0, true},
        {"job failed", sending, job(AttachmentUploadStatus::Failed, 3, 10), true, ChatVideoMessageState::Failed, 1,
         false},
        {"send failed", failed, std::nullopt, true, ChatVideoMessageState::Failed, 1, false},
        {"another sender's job", sent, job(AttachmentUploadStatus::Failed, 3, 10, "u9"), true,
         ChatVideoMessageState::Ready, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoBubbleState s = videoBubbleState(c.message, c.job, c.cancelGiven);
        EXPECT_EQ(s.state, c.state);
        EXPECT_DOUBLE_EQ(s.progress, c.progress);
        EXPECT_EQ(s.canCancel, c.canCancel);
    }
}

TEST(MessageMediaRules, PictureAddresses)
{
    // Both addresses are set, so the result shows that the sticker's own address is preferred to
    // the media address.
    const ChatMessage sticker = ofType("STICKER", [](auto& f) {
        f.setStickerUrl(QStringLiteral("https://cdn.test/s.png"));
        f.setMediaUrl(QStringLiteral("https://cdn.test/other.png"));
    });
    EXPECT_EQ(messageMediaUrl(sticker), QStringLiteral("https://cdn.test/s.png"));
    // Carries a media address and an attachment id; the media address wins. It lacks a leading
    // slash, which is added before the address is resolved.
    const ChatMessage relative = ofType("IMAGE", [](auto& f) {
        f.setMediaUrl(QStringLiteral("uploads/a.png"));
        f.setAttachmentId(QStringLiteral("f1"));
    });
    EXPECT_EQ(messageMediaUrl(relative), resolveMediaUrl(QStringLiteral("/uploads/a.png")));
    // The check above uses resolveMediaUrl on both sides, so it would pass whatever that function
    // returned. This one pins the path itself.
    EXPECT_TRUE(messageMediaUrl(relative)->endsWith(QLatin1String("/uploads/a.png")));
    EXPECT_EQ(imageTileUrl(relative), QStringLiteral("uploads/a.png")) << "a tile keeps it as given";
    // With no media address, the address is built from the attachment id as "/api/files/" and the
    // id.
    const ChatMessage attached = ofType("IMAGE", [](auto& f) { f.setAttachmentId(QStringLiteral("f1")); });
    EXPECT_EQ(messageMediaUrl(attached), resolveMediaUrl(QStringLiteral("/api/files/f1")));
    EXPECT_TRUE(messageMediaUrl(attached)->endsWith(QLatin1String("/api/files/f1")));
    const ChatMessage padded = ofType("IMAGE", [](auto& f) { f.setAttachmentId(QStringLiteral(" f1 ")); });
    EXPECT_EQ(imageTileUrl(padded), QStringLiteral("/api/files/f1")) << "relative and trimmed";
    EXPECT_EQ(messageMediaUrl(ofType("IMAGE")), std::nullopt);
    EXPECT_EQ(imageTileUrl(ofType("IMAGE")), std::nullopt);
    // The tag is "msg-image-" and the message id, here the default "m1". With an empty id there is
    // no tag, as messages without an id would otherwise share one.
    EXPECT_EQ(pictureHeroTag(attached), QStringLiteral("msg-image-m1"));
    EXPECT_EQ(pictureHeroTag(make([](auto& f) { f.id.clear(); })), std::nullopt);
}

TEST(MessageMediaRules, AttachmentViewChoice)
{
    const auto sticker = [](const char* url) {
        return ofType("STICKER", [=](auto& f) { f.setStickerUrl(QString::fromLatin1(url)); });
    };
    // Looks like a picture by its name and its address, yet the FILE type decides and it stays a
    // file. Who owns it then chooses between the upload and the download view.
    const ChatMessage jpgFile = ofType("FILE", [](auto& f) {
        f.setFileName(QStringLiteral("photo.jpg"));
        f.setMediaUrl(QStringLiteral("https://cdn.test/photo.jpg"));
        f.setAttachmentId(QStringLiteral("f1"));
    });
    // Has an attachment id so that an address exists. When one of the conditions for the overlay
    // is missing, the view can then fall back to the picture and not to nothing.
    const ChatMessage sendingImage = ofType("IMAGE", [](auto& f) {
        f.sendState = MessageSendState::Sending;
        f.setAttachmentId(QStringLiteral("f1"));
    });
    struct Case {
        const char* name;
        ChatMessage message;
        bool own;
        bool uploads;
        AttachmentViewKind kind;
    };
    // The overlay needs an own image, a send in progress and an upload service; the first three
    // rows take away one condition at a time. For a file, an attachment id that is set but empty
    // still gives the download view, while no id at all gives nothing. A sticker's address must
    // end in a known suffix in small letters, so ".PNG" and a query after ".webp" fail, but an
    // address on the files endpoint passes without a suffix.
    const std::vector<Case> cases{
        {"own image being sent", sendingImage, true, true, AttachmentViewKind::UploadOverlay},
        {"own image being sent, no upload service", sendingImage, true, false, AttachmentViewKind::Picture},
        {"someone else's image being sent", sendingImage, false, true, AttachmentViewKind::Picture},
        {"image without an address", ofType("IMAGE"), false, true, AttachmentViewKind::Nothing},
        {"own .jpg file", jpgFile, true, true, AttachmentViewKind::FileUpload},
        {"someone else's .jpg file", jpgFile, false, true, AttachmentViewKind::FileDownload},
        {"file with an empty attachment id", ofType("FILE", [](auto& f) { f.setAttachmentId(QString()); }), false, true,
         AttachmentViewKind::FileDownload},
        {"file with nothing", ofType("FILE"), false, true, AttachmentViewKind::Nothing},
        {"sticker .png", sticker("https://cdn.test/s.png"), false, true, AttachmentViewKind::Picture},
        {"sticker .PNG", sticker("https://cdn.test/s.PNG"), false, true, AttachmentViewKind::Nothing},
        {"sticker .webp with a query", sticker("https://cdn.test/s.webp?v=2"), false, true,
         AttachmentViewKind::Nothing},
        {"sticker on the files endpoint", sticker("https://api.test/api/files/x"), false, true,
         AttachmentViewKind::Picture},
        {"plain text", ofType("TEXT", [](auto& f) { f.content = QStringLiteral("hello"); }), false, true,
         AttachmentViewKind::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachmentViewKindOf(c.message, c.own, c.uploads), c.kind);
    }
}

TEST(MessageMediaRules, AlbumTilesAndCaption)
{
    QList<ChatMessage> album;
    for (int i = 0; i < 3; ++i) {
        // The counter is captured by value, and the ids "m0" to "m2" keep the members distinct, so
        // that the target can be found among them.
        album.append(ofType("IMAGE", [i](auto& f) {
            f.id = QStringLiteral("m%1").arg(i);
            f.setAttachmentId(QStringLiteral("f%1").arg(i));
        }));
    }
    AlbumViewerTarget target = albumViewerTarget(album, album[1]);
    EXPECT_EQ(target.urls, (QStringList{"/api/files/f0", "/api/files/f1", "/api/files/f2"}));
    EXPECT_EQ(target.index, 1);
    // The new member goes to the front and moves the others up by one, so album[3] is now the
    // message with attachment "f2".
    album.prepend(ofType("IMAGE", [](auto& f) { f.id = QStringLiteral("bare"); }));
    target = albumViewerTarget(album, album[3]);
    EXPECT_EQ(target.urls.size(), 3) << "a member without an address is left out";
    // The index counts within the addresses, not within the album. The tapped message is fourth in
    // the album but third among the addresses, hence 2. Using the album's position would point
    // past the end of the list.
    EXPECT_EQ(target.index, 2);
    // The local copy and the server's copy of one message have different ids and share the client
    // id. The tap can come from the local copy while the album already holds the other.
    const ChatMessage pending = ofType("IMAGE", [](auto& f) {
        f.id = QStringLiteral("local");
        f.clientId = QStringLiteral("c2");
    });
    const ChatMessage serverCopy = ofType("IMAGE", [](auto& f) {
        f.id = QStringLiteral("server");
        f.clientId = QStringLiteral("c2");
        f.setAttachmentId(QStringLiteral("f9"));
    });
    EXPECT_EQ(albumViewerTarget({album[1], serverCopy}, pending).index, 1) << "found by the client id";
    // When neither id matches, the viewer opens at the first picture, so the index stays valid for
    // a list that isn't empty.
    EXPECT_EQ(albumViewerTarget({album[1]}, pending).index, 0) << "not found";
    EXPECT_TRUE(albumViewerTarget({album[0]}, album[0]).urls.isEmpty());

    // The caption is the first text that is neither empty nor deleted. The first image has none,
    // the second is deleted, and the fourth shows that the search stops at the third.
    const QList<ChatMessage> captioned{ofType("IMAGE"),
                                       ofType("IMAGE",
                                              [](auto& f) {
                                                  f.content = QStringLiteral("gone");
                                                  f.isDeleted = true;
                                              }),
                                       ofType("IMAGE", [](auto& f) { f.content = QStringLiteral("third"); }),
                                       ofType("IMAGE", [](auto& f) { f.content = QStringLiteral("fourth"); })};
    EXPECT_EQ(albumCaption(captioned), QStringLiteral("third"));
    EXPECT_EQ(albumCaption({ofType("IMAGE")}), std::nullopt);

    const ChatMessage sending = ofType("IMAGE", [](auto& f) { f.sendState = MessageSendState::Sending; });
    const ChatMessage failed = ofType("IMAGE", [](auto& f) { f.sendState = MessageSendState::Failed; });
    // Without a job the send state decides, and a message with no send in progress or failed
    // counts as sent.
    EXPECT_EQ(imageTileStatusOf(sending, std::nullopt), ImageTileStatus::Uploading);
    EXPECT_EQ(imageTileStatusOf(failed, std::nullopt), ImageTileStatus::Failed);
    EXPECT_EQ(imageTileStatusOf(ofType("IMAGE"), std::nullopt), ImageTileStatus::Sent);
    EXPECT_EQ(imageTileStatusOf(failed, job(AttachmentUploadStatus::WaitingForNetwork, 0, 0)),
              ImageTileStatus::WaitingForNetwork)
        << "the job beats the send state";
    // One MB is 1,048,576 bytes here, so 1,572,864 bytes are 1.5 MB and 12,582,912 bytes are 12
    // MB. A whole number is written without a decimal. With a total of zero, or no job, there is
    // no text.
    EXPECT_EQ(imageTileSizeText(job(AttachmentUploadStatus::Uploading, 1572864, 12582912)),
              QStringLiteral("1.5 MB / 12 MB"));
    EXPECT_EQ(imageTileSizeText(job(AttachmentUploadStatus::Uploading, 0, 0)), QString());
    EXPECT_EQ(imageTileSizeText(std::nullopt), QString());
}

}  // namespace
