// The message bubble and its media parts offscreen: the view each message
// gets, the deleted bubble, the own side and the width, the invite card
// through the part registry, the reply target's busy layer, the picture
// geometry, the video card's pill and taps, the voice bubble's length, dot
// and pulse; with screenshots of every kind in both themes and languages.
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/groups/views/group_invite_card.h"
#include "lib/messages/views/bubble_part_registry.h"
#include "lib/messages/views/message_attachment_view.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/sender_name_color.h"
#include "lib/messages/views/sticker_gif_bubble.h"
#include "lib/messages/views/video_message_bubble.h"
#include "lib/messages/views/voice_message_bubble.h"
#include "tests/messages/part_screenshots.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

namespace quillo {
namespace {

using testing::PartShot;

// The sender is "peer" while inputsOf() makes "me" the current user, so a message is someone
// else's unless its edit changes the sender. It also has a sender name, without which the bubble
// keeps no place for an avatar. Edits run last and can undo any of this.
ChatMessage make(const char* type, const std::function<void(ChatMessage::Fields&)>& edit = {})
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.senderId = QStringLiteral("peer");
    f.senderName = QStringLiteral("Ann Lee");
    f.type = QString::fromLatin1(type);
    // A fixed local time, so the footer doesn't change between runs and the screenshots can be
    // compared.
    f.createdAt = QDateTime(QDate(2026, 5, 4), QTime(14, 5));
    if (edit)
        edit(f);
    return ChatMessage(f);
}

// Sticker addresses load through the app's picture cache; a test waits for
// those loads to end so that none is left suspended when the process exits.
bool pictureLoadsSettle()
{
    // The cache is one for the whole process, so the count takes in loads that other tests began.
    // The result is false when they don't end in time, and callers check it with EXPECT_TRUE.
    return testing::waitUntil([] { return NetworkImageCache::instance().pendingLoadCount() == 0; });
}

// Each call creates its own manual clock, so an animation stands still until a test advances it.
// Motion is left on, because the pulse of the voice bubble has to be able to run.
PartContext contextOf(const AppLocalizations& texts = AppLocalizations::english(), Brightness b = Brightness::Light)
{
    PartContext context;
    context.texts = texts;
    context.brightness = b;
    context.clock = std::make_shared<ManualAnimationClock>();
    context.reducedMotion = false;
    return context;
}

// Sets just the message and the current user. Actions, the album, member names and the reply state
// keep their defaults, and a test adds the ones it is about.
MessageBubbleInputs inputsOf(ChatMessage message, const QString& me = QStringLiteral("me"))
{
    MessageBubbleInputs inputs;
    inputs.message = std::move(message);
    inputs.currentUserId = me;
    return inputs;
}

// The completer is taken by value, so the coroutine frame holds its own copy while suspended. That
// copy shares its state with the caller's, which is why completing the caller's object lets this
// task finish.
QCoro::Task<void> waitFor(Completer<void> done)
{
    co_await done.future();
}

// The areas come from the layout, so the bubble has to be measured before one is looked up. The
// pointer belongs to the bubble and is null when there is no such area, so tests assert it before
// use. After another measure it should be looked up again.
const HitArea* containerOf(MessageBubble& bubble, int width)
{
    bubble.measure(width);
    return bubble.areaByKey(QStringLiteral("message-bubble-container"));
}

TEST(MessageBubbleView, ADeletedMessageOfAnyKindShowsOnlyTheLabelAndItsFooter)
{
    // The kinds include those that have a view of their own, so a deletion check placed too late
    // in the choice would show up here for one of them.
    for (const char* type : {"TEXT", "TRANSFER", "RED_PACKET", "SYSTEM", "VIDEO", "VOICE", "IMAGE", "FILE"}) {
        SCOPED_TRACE(type);
        // Fills the message with things that a live bubble would show: text, a forward mark, a
        // quote, an attachment and a reaction. The checks below then have something to find if a
        // deleted message still lets one through.
        const ChatMessage deleted = make(type, [](auto& f) {
            f.isDeleted = true;
            f.content = QStringLiteral("secret");
            f.forwarded = true;
            f.setReplyContent(QStringLiteral("quoted"));
            f.setAttachmentId(QStringLiteral("f1"));
            f.setReactions({ReactionSummary{QStringLiteral("👍"), 2, false}});
        });
        MessageBubbleInputs inputs = inputsOf(deleted);
        // An album of two is passed for each kind. It matters for the image, which would otherwise
        // get the album view.
        inputs.album = QList<ChatMessage>{deleted, make("IMAGE")};
        MessageBubble bubble(inputs, contextOf());
        EXPECT_EQ(bubble.view(), BubbleView::Standard);
        // The accessible name is compared as a whole, so neither "secret" nor the quoted text may
        // reach a screen reader.
        EXPECT_EQ(bubble.accessibleName(), QStringLiteral("Message deleted"));
        ASSERT_TRUE(containerOf(bubble, 400));
        EXPECT_EQ(bubble.content(), nullptr) << "no attachment part";
        EXPECT_FALSE(bubble.areaByKey(QStringLiteral("reply-quote-tap-target")));
        EXPECT_EQ(bubble.size().height() > 0, true);
    }
    MessageBubble chinese(inputsOf(make("TEXT", [](auto& f) { f.isDeleted = true; })),
                          contextOf(AppLocalizations::chinese()));
    EXPECT_EQ(chinese.accessibleName(), QStringLiteral("消息已删除"));
}

TEST(MessageBubbleView, OwnSideAndWidth)
{
    // 138 characters, enough to wrap at each of the limits below, so the width is set by the limit
    // and not by the text.
    const QString longText = QStringLiteral("a rather long sentence ").repeated(6);
    // The limits are those of maxBubbleWidth: 300 is raised to 220, 400 gives 288 and 600 is cut
    // to 360.
    for (const auto& [screen, limit] : std::vector<std::pair<int, int>>{{300, 220}, {400, 288}, {600, 360}}) {
        SCOPED_TRACE(screen);
        MessageBubble theirs(inputsOf(make("TEXT", [&](auto& f) { f.content = longText; })), contextOf());
        const HitArea* box = containerOf(theirs, screen);
        ASSERT_TRUE(box);
        EXPECT_LE(box->rect.width(), limit);
        EXPECT_EQ(box->rect.left(), 34 + 8) << "others' stand on the left, beside the avatar's place";
        MessageBubble mine(inputsOf(make("TEXT",
                                         [&](auto& f) {
                                             f.content = longText;
                                             f.senderId = QStringLiteral("me");
                                         })),
                           contextOf());
        box = containerOf(mine, screen);
        ASSERT_TRUE(box);
        // QRect::right() is the last column inside the rectangle, one less than left plus width,
        // so 1 is added to compare it with the screen's edge.
        EXPECT_EQ(box->rect.right() + 1, screen) << "own stand on the right";
        MessageBubble unnamed(inputsOf(make("TEXT",
                                            [&](auto& f) {
                                                f.content = longText;
                                                f.senderName.reset();
                                            })),
                              contextOf());
        box = containerOf(unnamed, screen);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->rect.left(), 0) << "without a name there is no avatar place";
        EXPECT_LE(box->rect.width(), limit);
        // The upper limit alone would also pass for a bubble that came out far too narrow, so a
        // lower one is needed with it.
        EXPECT_GT(box->rect.width(), 180) << "the long text fills the bubble";
    }
    // The record's own flag loses to the sender id.
    MessageBubble flagged(inputsOf(make("TEXT",
                                        [](auto& f) {
                                            f.content = QStringLiteral("hi");
                                            f.isMine = true;
                                        })),
                          contextOf());
    // The flag says own, but the sender is "peer" and the current user is "me".
    EXPECT_FALSE(flagged.isOwn());
}

TEST(MessageBubbleView, TheInviteCardComesFromTheRegistryForOneBareLinkOnly)
{
    const ChatMessage link = make("TEXT", [](auto& f) { f.content = QStringLiteral("/g/ABCD2345"); });
    // The registry is shared by the whole process, so an earlier test may have left the card in
    // it. Removing it first makes the result independent of the order in which the tests run.
    bubble_parts::unregisterPart(QString::fromLatin1(bubble_parts::kGroupInviteCard));
    // The view is chosen when the bubble is built, so the part must be registered or removed
    // before that. Without it the link is shown as ordinary text.
    MessageBubble withoutGroups(inputsOf(link), contextOf());
    EXPECT_EQ(withoutGroups.view(), BubbleView::Standard) << "no card without the groups' part";

    registerGroupInviteCardPart();
    MessageBubble card(inputsOf(link), contextOf());
    // An assertion, because the next steps use the content as a card and would have nothing to
    // work on if the view were another one.
    ASSERT_EQ(card.view(), BubbleView::InviteCard);
    // The cast gives null if the registry built some other part. The card stays owned by the
    // bubble, so the pointer is good only as long as the bubble is.
    auto* invite = dynamic_cast<GroupInviteCard*>(card.content());
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->inviteCode(), QStringLiteral("ABCD2345"));
    card.measure(600);
    EXPECT_TRUE(card.areaByKey(QStringLiteral("group-invite-card")));

    // The part is registered at this point, so the Standard view comes from the extra word and not
    // from a missing card.
    const ChatMessage worded = make("TEXT", [](auto& f) { f.content = QStringLiteral("/g/ABCD2345 come"); });
    EXPECT_EQ(MessageBubble(inputsOf(worded), contextOf()).view(), BubbleView::Standard);
    // Takes the part out again, so later tests don't find a card that they didn't register.
    bubble_parts::unregisterPart(QString::fromLatin1(bubble_parts::kGroupInviteCard));
}

TEST(MessageBubbleView, TheReplyTargetIsBusyWhileTheMissingQuoteLoads)
{
    const ChatMessage reply = make("TEXT", [](auto& f) {
        f.content = QStringLiteral("answer");
        f.setReplyToId(QStringLiteral("q1"));
        f.setReplySenderName(QStringLiteral("Bo"));
        f.setReplyContent(QStringLiteral("the question"));
    });
    // Declared before the bubble, and so destroyed after it. The tap action refers to this
    // completer and to the counter, and both must outlive the bubble that holds the action.
    Completer<void> loaded;
    int taps = 0;
    MessageBubbleInputs inputs = inputsOf(reply);
    // Says that the quoted message isn't loaded yet, which is the case where a tap has to fetch it
    // first.
    inputs.replyTargetMissing = true;
    // A plain function that returns the task of waitFor(), not a coroutine itself. Its captured
    // references are used during the call and don't have to live on in a suspended frame. The
    // count goes up at once, before any waiting.
    inputs.onReplyTap = [&]() -> QCoro::Task<void> {
        ++taps;
        return waitFor(loaded);
    };
    MessageBubble bubble(inputs, contextOf());
    bubble.measure(400);
    const HitArea* target = bubble.areaByKey(QStringLiteral("reply-quote-tap-target"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->role, QAccessible::Button);
    EXPECT_EQ(target->accessibleName, QStringLiteral("Bo: the question"));
    // Copied out as a point, because the area behind the pointer may be replaced by the next
    // measure.
    const QPoint centre = target->rect.center();
    ASSERT_TRUE(bubble.tapAt(centre));
    EXPECT_TRUE(bubble.isReplyBusy());
    // The areas are laid out again here so that the target carries its busy label. It is then
    // looked up afresh and not through the old pointer.
    bubble.measure(400);
    EXPECT_EQ(bubble.areaByKey(QStringLiteral("reply-quote-tap-target"))->accessibleName,
              QStringLiteral("Loading older messages"));
    bubble.tapAt(centre);
    EXPECT_EQ(taps, 1) << "a busy target ignores taps";
    // Ends the task that the first tap started. The busy state may clear a little later, so the
    // next line waits up to five seconds and doesn't check at once.
    loaded.complete();
    EXPECT_TRUE(testing::waitUntil([&] { return !bubble.isReplyBusy(); }, std::chrono::seconds(5)));

    // Without an action, or without a quoted id, the quote is no button.
    MessageBubble plain(inputsOf(reply), contextOf());
    // The quote still has its area when there is no action, but the area has no tap handler. The
    // lookup therefore succeeds and the empty handler is what counts.
    plain.measure(400);
    EXPECT_FALSE(plain.areaByKey(QStringLiteral("reply-quote-tap-target"))->onTap);
}

TEST(MessageBubbleView, PicturesKeepTheirClampedRatioInsideTheBox)
{
    struct Case {
        std::optional<qint64> width, height;
        QSize picture;
    };
    // The sizes follow from the clamped ratio and a box of 234 by 220. At 1.8 the width fills: 234
    // / 1.8 = 130. At 0.6 the height fills: 220 × 0.6 = 132. A missing size, or a height of zero,
    // uses 4:3, and 234 / (4/3) = 175.5 is rounded to 176.
    for (const Case& c : std::vector<Case>{{4000, 1000, {234, 130}},
                                           {1000, 4000, {132, 220}},
                                           {std::nullopt, std::nullopt, {234, 176}},
                                           {800, 0, {234, 176}}}) {
        const ChatMessage image = make("IMAGE", [&](auto& f) {
            f.setAttachmentId(QStringLiteral("f1"));
            f.setWidth(c.width);
            f.setHeight(c.height);
        });
        // Someone else's image and no upload service, so the view is a picture and not an upload
        // overlay.
        MessageAttachmentView view(contextOf(), image, false, nullptr);
        ASSERT_EQ(view.kind(), AttachmentViewKind::Picture);
        const QSize size = view.measure(300);
        // The view is 6 pixels taller than its picture and exactly as wide.
        EXPECT_EQ(size, c.picture + QSize(0, 6)) << c.width.value_or(-1) << "x" << c.height.value_or(-1);
        const HitArea* picture = view.areaByKey(QStringLiteral("message-picture"));
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->onTap) << "a sent picture opens the viewer";
        EXPECT_EQ(view.heroTag(), QStringLiteral("msg-image-m1"));
    }
    // An own sticker still on its way. It is drawn like a sent one, but there is nothing to open
    // yet, so it has neither a tap nor a hero tag.
    const ChatMessage sending = make("STICKER", [](auto& f) {
        f.setStickerUrl(QStringLiteral("https://cdn.test/s.png"));
        f.sendState = MessageSendState::Sending;
    });
    MessageAttachmentView sticker(contextOf(), sending, true, nullptr);
    sticker.measure(300);
    EXPECT_FALSE(sticker.areaByKey(QStringLiteral("message-picture"))->onTap) << "a sending picture has no tap";
    EXPECT_EQ(sticker.heroTag(), std::nullopt);
    auto* shown = dynamic_cast<StickerGifBubble*>(sticker.child());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isSending());
    EXPECT_EQ(shown->attachmentId(), std::nullopt) << "stickers load from their address";

    // Capitals in the suffix mean that no view is chosen. The part must then take up no room at
    // all, without a leftover margin.
    const ChatMessage capitals =
        make("STICKER", [](auto& f) { f.setStickerUrl(QStringLiteral("https://cdn.test/s.PNG")); });
    MessageAttachmentView nothing(contextOf(), capitals, false, nullptr);
    EXPECT_EQ(nothing.measure(300), QSize(0, 0));
    // The sticker above started a load in the shared cache, and it has to end before the test
    // does.
    EXPECT_TRUE(pictureLoadsSettle());
}

TEST(MessageBubbleView, VideoCardPillAndTaps)
{
    int taps = 0;
    int cancels = 0;
    // Builds a card for one state. canCancel and the cancel action are set separately, because the
    // card needs both before it offers cancelling. The tap action is given in the Ready state
    // only, and the counters are captured by reference so that the test can total them at the end.
    const auto card = [&](ChatVideoMessageState state, double progress, bool canCancel, bool withCancel) {
        VideoBubbleInputs inputs;
        inputs.state = state;
        inputs.progress = progress;
        inputs.durationLabel = QStringLiteral("1:05");
        inputs.canCancel = canCancel;
        if (state == ChatVideoMessageState::Ready)
            inputs.onTap = [&] { ++taps; };
        if (withCancel)
            inputs.onCancel = [&] { ++cancels; };
        return std::make_unique<VideoMessageBubble>(contextOf(), inputs);
    };
    struct Case {
        const char* name;
        ChatVideoMessageState state;
        double progress;
        bool canCancel, withCancel;
        QString pill;
        VideoMessageBubble::Mark mark;
        bool tappable;
    };
    using S = ChatVideoMessageState;
    using M = VideoMessageBubble::Mark;
    // The percentage is held between 0 and 100, so 1.4 reads "100%" and -0.5 reads "0%", and 0.333
    // reads "33%". While sending, the pill shows progress; otherwise it shows the duration. With
    // cancelling allowed but no action given, the mark changes to the cloud and the card takes no
    // taps.
    for (const Case& c : std::vector<Case>{
             {"a third", S::Sending, 0.333, true, true, "33%", M::ProgressWithCancel, true},
             {"beyond the end", S::Sending, 1.4, true, true, "100%", M::ProgressWithCancel, true},
             {"below the start", S::Sending, -0.5, true, true, "0%", M::ProgressWithCancel, true},
             {"cancel offered, no action", S::Sending, 0.5, true, false, "50%", M::ProgressWithCloud, false},
             {"ready", S::Ready, 1, false, false, "1:05", M::Play, true},
             {"failed", S::Failed, 1, false, false, "1:05", M::Failed, false},
         }) {
        SCOPED_TRACE(c.name);
        auto bubble = card(c.state, c.progress, c.canCancel, c.withCancel);
        // The size is the same in every state, so the list doesn't move when an upload ends or
        // fails.
        EXPECT_EQ(bubble->measure(400), QSize(200, 124));
        EXPECT_EQ(bubble->pillText(), c.pill);
        EXPECT_EQ(bubble->mark(), c.mark);
        EXPECT_EQ(bubble->isTappable(), c.tappable);
        EXPECT_EQ(bubble->accessibleRole(), c.tappable ? QAccessible::Button : QAccessible::Graphic);
        // The point lies near the middle of the 200 by 124 card. tapAt reports whether the tap was
        // taken, and the taps that were taken are counted below.
        EXPECT_EQ(bubble->tapAt(QPoint(100, 60)), c.tappable);
    }
    // Each row is tapped once. The ready row gives the one open, and the three rows with a cancel
    // action give the three cancels. A tap that reached the wrong action would change both totals.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(cancels, 3);
    EXPECT_EQ(card(S::Ready, 1, false, false)->accessibleName(), QStringLiteral("Video · 1:05"));
}

TEST(MessageBubbleView, VoiceBubbleLengthDotAndPulse)
{
    // Goes through the whole message bubble, so it also covers the way from the message to the
    // voice part. 12,300 ms is rounded up to 13 s, and 200,000,000 ms is cut to 172,800 s.
    for (const auto& [ms, text] : std::vector<std::pair<std::optional<qint64>, const char*>>{
             {std::nullopt, "0″"}, {0, "0″"}, {12300, "13″"}, {200000000, "172800″"}}) {
        MessageBubble bubble(inputsOf(make("VOICE",
                                           [ms](auto& f) {
                                               f.setDurationMs(ms);
                                               f.setAttachmentId(QStringLiteral("abc"));
                                           })),
                             contextOf());
        ASSERT_EQ(bubble.view(), BubbleView::Media);
        bubble.measure(400);
        // The voice part is owned by the bubble and must not be used after this pass of the loop,
        // when the bubble is destroyed.
        auto* voice = dynamic_cast<VoiceMessageBubble*>(bubble.content());
        ASSERT_TRUE(voice);
        EXPECT_EQ(voice->lengthText(), QString::fromUtf8(text));
        // The heights must come from the shared rule with the same attachment id, so the part has
        // no calculation of its own that could drift away from it.
        EXPECT_EQ(voice->inputs().barHeights,
                  voiceWaveformBars(make("VOICE", [](auto& f) { f.setAttachmentId(QStringLiteral("abc")); })));
        EXPECT_FALSE(voice->inputs().onTap) << "no playback controller, no tap action";
        EXPECT_FALSE(voice->inputs().showUnreadDot) << "no played marks, no dot";
    }

    // The test keeps its own handle on the clock that the context holds, so it can move the pulse
    // forward by an exact amount.
    auto clock = std::make_shared<ManualAnimationClock>();
    PartContext context = contextOf();
    context.clock = clock;
    // Built by hand and without a tap action, so that the part's own reaction to a tap can be
    // seen.
    VoiceBubbleInputs inputs;
    inputs.seconds = 3;
    inputs.barHeights = {6, 10, 18};
    inputs.showUnreadDot = true;
    VoiceMessageBubble theirs(context, inputs);
    theirs.measure(400);
    EXPECT_TRUE(theirs.areaByKey(QStringLiteral("chat-voice-message-unread-dot")));
    EXPECT_EQ(theirs.accessibleName(), QStringLiteral("Voice message · 3″"));
    EXPECT_DOUBLE_EQ(theirs.barScale(1), 1.0) << "at rest";
    // Without a tap action a tap only toggles the pulse.
    ASSERT_TRUE(theirs.tapAt(QPoint(20, 18)));
    EXPECT_TRUE(theirs.isAnimating());
    // Time moves only here, so the phase is exactly 190 / 760 = 0.25 and doesn't depend on how
    // fast the test runs.
    clock->advance(190);  // a quarter of 760 ms
    EXPECT_NEAR(theirs.barScale(0), VoiceMessageBubble::barScaleAt(0, 0.25), 1e-9);
    // The scale swings between 0.72 and 1. For the first bar the phase of a quarter gives a sine
    // of 1, so 0.72 + 0.28 = 1, the same as at rest. A check of this bar alone could not tell
    // whether the pulse moves.
    EXPECT_NEAR(theirs.barScale(0), 1.0, 1e-9);
    // The third bar runs 1.24 radians ahead, which makes its scale about 0.811. The formula is
    // written out here, so an error in barScaleAt can't hide behind a comparison with itself.
    EXPECT_NEAR(theirs.barScale(2), 0.72 + 0.28 * std::abs(std::sin(M_PI / 2 + 1.24)), 1e-9);
    theirs.tapAt(QPoint(20, 18));
    EXPECT_FALSE(theirs.isAnimating());
    // Stopping puts the bars back to full height at once, without the clock being advanced.
    EXPECT_DOUBLE_EQ(theirs.barScale(2), 1.0);

    inputs.showUnreadDot = false;
    inputs.isMine = true;
    VoiceMessageBubble mine(context, inputs);
    mine.measure(400);
    EXPECT_FALSE(mine.areaByKey(QStringLiteral("chat-voice-message-unread-dot")));
    // A short own recording still gets a bubble 200 wide, though 400 is available.
    EXPECT_EQ(mine.size().width(), 200);
}

// The bubble painted alone on the page colour: the points of the body's
// dark ink that fall outside the bubble's box.
int inkOutsideTheBubble(MessageBubble& bubble, int width)
{
    // Measured first, because the box is known only after the layout, and the image has to have
    // the size that the bubble asks for.
    const QSize size = bubble.measure(width);
    const HitArea* box = bubble.areaByKey(QStringLiteral("message-bubble-container"));
    // A missing box or an empty bubble gives -1. The caller expects 0, so a bubble that draws
    // nothing can't pass as one whose text stays inside.
    if (!box || size.isEmpty())
        return -1;
    // Kept as a copy, so that it stays valid even if painting lays the areas out again.
    const QRect inside = box->rect;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and any dark ones among them would be counted as ink.
    // The light page colour goes with the light theme that contextOf() gives by default.
    image.fill(appThemeColors(Brightness::Light).pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    bubble.paint(painter, QPoint(0, 0), width);
    // Painting has to be finished before the pixels are read.
    painter.end();
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The largest channel decides, so a strong colour isn't taken for ink: pure blue has
            // 255 in one channel. Points where an edge of a letter blends into the page are
            // lighter and drop out too.
            const QColor c = image.pixelColor(x, y);
            // The body's ink is near black; the name and the time are a
            // lighter grey and stand outside the bubble by design.
            const bool ink = std::max({c.red(), c.green(), c.blue()}) < 0x48;
            if (ink && !inside.contains(x, y))
                ++outside;
        }
    }
    return outside;
}

TEST(MessageBubbleView, TheTextStaysInsideItsBubble)
{
    // Chosen for the different ways in which a line can break: at spaces, at a line feed, between
    // Chinese characters that have no spaces, and in an address that offers no natural break. One
    // text also has a mention, whose styling could change the measured width.
    const std::vector<QString> texts{
        QStringLiteral("Morning all! The new onboarding screens are up for review."),
        QStringLiteral("@Demo User could you have a look before lunch? Notes are on "
                       "https://example.com/design/onboarding"),
        QStringLiteral("Works for me. I'll bring the printouts and the sticky notes."),
        QStringLiteral("A long line of words that wraps a few times before it ends, and then some more."),
        QStringLiteral("first line\nsecond line that is a little longer than the first"),
        QStringLiteral("一段很长的中文消息，用来检查换行以后文字是否还留在气泡里面。"),
        QStringLiteral("https://example.com/a/very/long/path/without/any/spaces/to/break/at/all"),
    };
    // Gives the mentioned id its name, so that "@Demo User" in the second text is recognised as a
    // mention. All texts are sent with the same mentioned id.
    QHash<QString, QStringList> members{{QStringLiteral("me"), {QStringLiteral("Demo User")}}};
    // The app's family where it is installed (the window uses it), and the
    // platform's default.
    const QFont platform = QApplication::font();
    QStringList families{platform.family()};
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC")))
        families.append(QStringLiteral("Noto Sans CJK SC"));
    for (const QString& family : families) {
        QFont font = platform;
        font.setFamily(family);
        // Set before any bubble of this round is built, so that measuring and painting use the
        // same family.
        QApplication::setFont(font);
        // The two wide values both reach the limit of 360 and differ in the room left beside the
        // bubble. 400 gives 288, and 320 comes to about 230, just above the lower limit of 220.
        for (const int width : {1238, 600, 400, 320}) {
            for (const QString& text : texts) {
                // The first of a run (name above it), one inside it, the last
                // (avatar beside it), and a run of one.
                for (const auto& [name, avatar] :
                     std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}, {true, true}}) {
                    // Names the width, the place in the run and the text, as a bare count of
                    // points would not tell which of the 112 bubbles per family failed.
                    SCOPED_TRACE(QStringLiteral("%1 px, name %2, avatar %3: %4")
                                     .arg(width)
                                     .arg(name)
                                     .arg(avatar)
                                     .arg(text)
                                     .toStdString());
                    // A new bubble for each combination, so no layout from another width or font
                    // can be reused.
                    MessageBubbleInputs inputs = inputsOf(make("TEXT", [&](auto& f) {
                        f.content = text;
                        f.setMentionedUserIds(QStringList{QStringLiteral("me")});
                    }));
                    inputs.senderName = QStringLiteral("Wei (design)");
                    inputs.showSenderName = name;
                    inputs.showAvatar = avatar;
                    inputs.memberNames = members;
                    MessageBubble bubble(inputs, contextOf());
                    EXPECT_EQ(inkOutsideTheBubble(bubble, width), 0) << family.toStdString();
                }
            }
        }
    }
    // Reached even when checks fail, because EXPECT_EQ doesn't leave the test.
    QApplication::setFont(platform);
}

TEST(MessageBubbleView, SenderNameColoursFollowTheSlotTable)
{
    // The same name lands in the same slot in both themes.
    const QString name = QStringLiteral("Ann Lee");
    const QColor light = senderNameColor(name, false);
    const QColor dark = senderNameColor(name, true);
    // Each pair is one slot: the colour for the light theme and the one for the dark theme. The
    // test accepts any slot, so it doesn't depend on which one the name falls into.
    const std::vector<std::pair<QRgb, QRgb>> table{
        {0x0B7AC7, 0x7CC8FA}, {0xBE185D, 0xF9A8D4}, {0x047857, 0x6EE7B7}, {0xB45309, 0xFCD34D}, {0x0369A1, 0x7DD3FC}};
    // Both colours have to match within one pair. Two colours that are each in the table, but in
    // different rows, don't count. The table leaves out the alpha, while rgb() of an opaque colour
    // has 255 there, so it is added before comparing.
    bool found = false;
    for (const auto& [l, d] : table)
        found = found || (light.rgb() == (0xFF000000 | l) && dark.rgb() == (0xFF000000 | d));
    EXPECT_TRUE(found);
    // Asking again gives the same colour, so a person keeps it from one message to the next.
    EXPECT_EQ(senderNameColor(name, false), light);
}

TEST(MessageBubbleView, Screenshots)
{
    // Without the part the invite links would appear as plain text in the pictures.
    registerGroupInviteCardPart();
    // Two languages and two themes give four sheets, each with the same messages in the same
    // order.
    for (const AppLocalizations& texts : {AppLocalizations::english(), AppLocalizations::chinese()}) {
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            // One context for the whole sheet. Its clock is never advanced, so the animations are
            // caught in the same position each time.
            const PartContext context = contextOf(texts, brightness);
            // Owns the bubbles while the shots below point to them, so it has to outlive the
            // saving of the picture.
            std::vector<std::unique_ptr<MessageBubble>> bubbles;
            // Builds the bubble at once in the sheet's language and theme. The avatar is switched
            // on for all of them, since each message stands as a run of its own.
            const auto add = [&](ChatMessage message, const std::function<void(MessageBubbleInputs&)>& edit = {}) {
                MessageBubbleInputs inputs = inputsOf(std::move(message));
                inputs.showAvatar = true;
                if (edit)
                    edit(inputs);
                bubbles.push_back(std::make_unique<MessageBubble>(inputs, context));
            };
            // Makes a message own by giving it the current user's id. The isMine flag would not
            // do, because the sender id decides.
            const auto mine = [](auto& f) { f.senderId = QStringLiteral("me"); };
            add(make("TEXT", [](auto& f) { f.content = QStringLiteral("Hello there, see www.example.org."); }));
            add(make("TEXT", [&](auto& f) {
                mine(f);
                f.content = QStringLiteral("Sure, on my way");
                f.forwarded = true;
                f.sendState = MessageSendState::Seen;
            }));
            add(make("TEXT", [](auto& f) {
                f.content = QStringLiteral("That one");
                f.setReplyToId(QStringLiteral("q"));
                f.setReplySenderName(QStringLiteral("Bo"));
                f.setReplyContent(QStringLiteral("Which train do we take?"));
            }));
            add(make("TEXT", [](auto& f) { f.isDeleted = true; }));
            add(make("TEXT", [](auto& f) { f.content = QStringLiteral("/g/ABCD2345"); }));
            add(make("TEXT", [&](auto& f) {
                mine(f);
                f.content = QStringLiteral("/g/ABCD2345");
            }));
            add(make("IMAGE", [](auto& f) {
                f.setAttachmentId(QStringLiteral("f1"));
                f.setWidth(800);
                f.setHeight(600);
                f.content = QStringLiteral("Look at this");
            }));
            add(make("STICKER", [&](auto& f) {
                mine(f);
                f.setStickerUrl(QStringLiteral("https://cdn.test/s.png"));
                f.sendState = MessageSendState::Sending;
            }));
            // A length of 65,000 ms, which is 1:05. The call record further down has the same
            // length, but its metadata gives it in seconds.
            add(make("VIDEO", [](auto& f) { f.setDurationMs(65000); }));
            add(make("VIDEO", [&](auto& f) {
                mine(f);
                f.setDurationMs(65000);
                f.sendState = MessageSendState::Failed;
            }));
            add(make("VOICE", [](auto& f) {
                f.setDurationMs(12000);
                f.setAttachmentId(QStringLiteral("abc"));
            }));
            add(make("VOICE", [&](auto& f) {
                mine(f);
                f.setDurationMs(4000);
                f.setAttachmentId(QStringLiteral("xyz"));
            }));
            add(make("SYSTEM", [](auto& f) {
                f.setMetadata(QJsonObject{{QStringLiteral("kind"), QStringLiteral("call")},
                                          {QStringLiteral("status"), QStringLiteral("ENDED")},
                                          {QStringLiteral("durationSec"), 65}});
            }));
            // Holds bare pointers to the bubbles, each with the width of 420 at which it is to be
            // drawn.
            std::vector<PartShot> shots;
            for (const auto& bubble : bubbles)
                shots.push_back(PartShot{bubble.get(), 420, QColor()});
            // The language and the theme are part of the name, so the four sheets don't overwrite
            // one another.
            testing::savePartScreenshot(QStringLiteral("message_bubbles_%1_%2")
                                            .arg(texts.localeName(), brightness == Brightness::Dark
                                                                         ? QStringLiteral("dark")
                                                                         : QStringLiteral("light")),
                                        brightness, shots);
            // Waited for on each pass, while the bubbles still exist, because every sheet has a
            // sticker that starts a load.
            EXPECT_TRUE(pictureLoadsSettle());
        }
    }
    // Clears the shared registry again, like the invite card test does.
    bubble_parts::unregisterPart(QString::fromLatin1(bubble_parts::kGroupInviteCard));
}

}  // namespace
}  // namespace quillo
