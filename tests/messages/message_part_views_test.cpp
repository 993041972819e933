// The painted parts of a message offscreen: the text with its links, hits
// and folding, the footer, the reaction chips and the reply quote, with
// renders in both languages and both themes.
#include "lib/app/toast_controller.h"
#include "lib/messages/views/bubble_footer.h"
#include "lib/messages/views/message_painting.h"
#include "lib/messages/views/message_text_view.h"
#include "lib/messages/views/reply_quote_preview.h"
#include "lib/models/message_kinds.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/messages/part_screenshots.h"

#include <QDesktopServices>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::PartShot;
using testing::savePartScreenshot;

// Stands in for the system's URL launcher.
class Launcher : public QObject {
    Q_OBJECT
public:
    // Arrival order is kept, so a test can compare the whole list and also notice an address that
    // should have stayed inside the app.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name "open" through the meta-object system. It must
    // remain a slot taking one QUrl; a rename would still compile and would break the call at run
    // time.
    void open(const QUrl& url) { opened << url; }
};
// The clock may be left null by tests that don't step an animation. The folding test passes a
// manual one, and the context shares its ownership.
PartContext contextFor(bool chinese, Brightness brightness, std::shared_ptr<AnimationClock> clock = nullptr)
{
    PartContext context;
    context.texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    context.brightness = brightness;
    context.clock = std::move(clock);
    // Motion stays on by default so that unfolding really animates. Tests that want the final
    // state at once copy the context and turn this on.
    context.reducedMotion = false;
    return context;
}

QString lines(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list << QStringLiteral("line %1").arg(i);
    }
    return list.join(u'\n');
}

MessageTextInputs inputsFor(const PartContext& context, const QString& content)
{
    return defaultMessageTextInputs(context, content, QColor(0x1F, 0x23, 0x29), Qt::white, kMessageAccent);
}

TEST(MessageTextViewPart, FoldsAfterFiveLinesAndAnimatesTheChange)
{
    // Time moves only when the test advances it, so the heights halfway and at the end don't
    // depend on how fast the machine runs.
    auto clock = std::make_shared<ManualAnimationClock>();
    const PartContext context = contextFor(false, Brightness::Light, clock);

    // Five lines are the last count that is shown whole. Together with the six-line view below,
    // this pins both sides of the limit.
    MessageTextView five(context, inputsFor(context, lines(5)));
    const QSize fiveSize = five.measure(234);
    EXPECT_FALSE(five.needsFolding());
    EXPECT_EQ(five.areaByKey(QStringLiteral("fold")), nullptr);

    MessageTextView six(context, inputsFor(context, lines(6)));
    const QSize folded = six.measure(234);
    EXPECT_TRUE(six.needsFolding());
    const HitArea* control = six.areaByKey(QStringLiteral("fold"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->accessibleName, QStringLiteral("See more"));
    // Five lines of text, the gap and the control.
    EXPECT_GT(folded.height(), fiveSize.height());
    EXPECT_LT(folded.height(), fiveSize.height() + 30);
    EXPECT_LE(folded.width(), MessageTextView::kMaxWidth);

    ASSERT_TRUE(six.tapAt(control->rect.center()));
    EXPECT_TRUE(six.isExpanded());
    // Measured again before the clock moves: the view already counts as expanded, but no time has
    // passed, so the height still has to be the folded one.
    const int start = six.measure(234).height();
    EXPECT_EQ(start, folded.height());
    // The first step of 100 must land inside the animation, strictly between both heights. The
    // second brings the total to 250, by which time it must have finished. A longer animation
    // needs larger steps here.
    clock->advance(100);
    const int middle = six.measure(234).height();
    clock->advance(150);
    const int end = six.measure(234).height();
    EXPECT_GT(middle, start);
    EXPECT_LT(middle, end);
    // The area is looked up afresh because expanding changed the control's name, and the view has
    // been measured again since the earlier pointer was taken.
    EXPECT_EQ(six.areaByKey(QStringLiteral("fold"))->accessibleName, QStringLiteral("See less"));

    // Under reduced motion the change is there at once.
    PartContext calm = context;
    calm.reducedMotion = true;
    // Measured folded first, so that setExpanded changes an existing layout.
    MessageTextView still(calm, inputsFor(calm, lines(6)));
    still.measure(234);
    still.setExpanded(true);
    // Equality with the animated view's last height shows two things: reduced motion jumps
    // straight to the end, and the animation above had really ended after 250.
    EXPECT_EQ(still.measure(234).height(), end);
}

TEST(MessageTextViewPart, LinksAreTappableWithAHandAndAHitChangeKeepsTheSize)
{
    const PartContext context = contextFor(false, Brightness::Light);
    MessageTextInputs inputs = inputsFor(context, QStringLiteral("Go to www.example.com. ok"));
    QStringList opened;
    // Recording the target here lets the test see what a tap passes on without opening anything.
    inputs.onLink = [&](const QString& target, const TapContext&) { opened << target; };
    MessageTextView view(context, inputs);
    view.measure(234);
    const HitArea* link = view.areaByKey(QStringLiteral("link:https://www.example.com"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor, Qt::PointingHandCursor);
    EXPECT_EQ(link->accessibleName, QStringLiteral("www.example.com"));
    EXPECT_EQ(view.cursorAt(link->rect.center()), Qt::PointingHandCursor);
    // One pixel from the left edge, at the link's own height, lies on the plain words before the
    // link, so the hand must not spread over the whole line.
    EXPECT_EQ(view.cursorAt(QPoint(1, link->rect.center().y())), Qt::ArrowCursor);
    EXPECT_TRUE(view.tapAt(link->rect.center()));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.com")});

    const QSize size = view.measure(234);
    // The query is lower case while the text has "Go", so the single hit counted below also shows
    // that matching ignores case. The rest of the inputs stay as they were, which leaves the
    // highlight as the sole reason for a changed height.
    inputs.highlightQuery = QStringLiteral("go");
    view.setInputs(inputs);
    EXPECT_EQ(view.measure(234).height(), size.height());
    int hits = 0;
    for (const MessageTextPiece& piece : view.pieces()) {
        // The flag adds 1 for a piece that is part of a hit. A match split over two pieces would
        // count twice, so the expected 1 also means the match stays in one piece.
        hits += piece.hit;
    }
    EXPECT_EQ(hits, 1);
}

TEST(MessageTextViewPart, AnInviteLinkGoesToItsRouteThroughTheHost)
{
    testing::RecordingRouter router;
    Launcher launcher;
    // The router and the launcher are locals, and both are registered globally by pointer. They
    // are unregistered at the end of the test so that later tests don't reach destroyed objects.
    setRouterHooks(&router);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &launcher, "open");
    const PartContext context = contextFor(true, Brightness::Light);
    PaintedPartHost host;
    host.setPart(std::make_unique<MessageTextView>(
        context, inputsFor(context, QStringLiteral("加入 https://veskchat.com/g/ab12cd34 或 www.example.com"))));
    // The height is taken for the same width of 234, so that the wrapped text fits and both links
    // lie inside the widget where the mouse can reach them.
    host.resize(234, host.heightForWidth(234));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QRect invite = host.areaRect(QStringLiteral("link:https://veskchat.com/g/ab12cd34"));
    // A null rectangle means that no area has this key. Stopping here avoids a click at a
    // meaningless point.
    ASSERT_FALSE(invite.isNull());
    QTest::mouseClick(&host, Qt::LeftButton, {}, invite.center());
    // The host is dropped and the code is put in upper case: ab12cd34 in the text becomes the
    // route /g/AB12CD34. The area's key above keeps the typed spelling.
    EXPECT_EQ(router.goes, QStringList{QStringLiteral("/g/AB12CD34")});
    EXPECT_TRUE(launcher.opened.isEmpty());

    const QRect web = host.areaRect(QStringLiteral("link:https://www.example.com"));
    ASSERT_FALSE(web.isNull());
    QTest::mouseClick(&host, Qt::LeftButton, {}, web.center());
    // Comparing the full list shows that the ordinary link reached the system launcher and that
    // the invite, clicked before it, did not.
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    setRouterHooks(nullptr);
}

// Builds the text used by the renders: a mention, a link, three search hits and enough lines to
// fold. The view is returned unmeasured, so the caller chooses the width.
std::unique_ptr<MessageTextView> richText(const PartContext& context, bool own)
{
    const QHash<QString, QStringList> members{{QStringLiteral("u1"), {QStringLiteral("Ann Lee")}}};
    // The Chinese text has six explicit lines. The English one has five, so it passes the limit
    // once its long first line wraps. Both spell the query as Ab, ab and AB to show hits in
    // different case, and both put a full stop right after the link.
    const QString content = context.pick("@Ann Lee 看看这个 www.example.com/docs。 搜索词 Ab 出现在这里 ab，还有 "
                                         "AB。\n第二行\n第三行\n第四行\n第五行\n第六行",
                                         "@Ann Lee have a look at www.example.com/docs. The query Ab shows up here, "
                                         "ab, and AB.\nTwo\nThree\nFour\nFive");
    const QColor text =
        own ? QColor(Qt::white) : (context.isDark() ? QColor(0xE6, 0xE8, 0xEB) : QColor(0x1F, 0x23, 0x29));
    const QColor fill = own ? kMessageAccent : appThemeColors(context.brightness).surface;
    // On the sender's own bubble the fill is the accent colour itself, so an accent-coloured link
    // would disappear; it is white there.
    const QColor link = own ? QColor(Qt::white) : kMessageAccent;
    MessageTextInputs inputs = defaultMessageTextInputs(context, content, text, fill, link);
    inputs.highlightQuery = QStringLiteral("ab");
    inputs.mentionSpans = buildMessageTextSpans(members, {}, {QStringLiteral("u1")}, false, content);
    return std::make_unique<MessageTextView>(context, inputs);
}

ChatMessage footerMessage(MessageSendState state, bool edited)
{
    ChatMessage::Fields fields;
    fields.id = QStringLiteral("m1");
    fields.isMine = true;
    // The fixed date and time make the footer's text predictable: 14:05 for sending and, for an
    // edited message, 14:07 for the edit.
    fields.createdAt = QDateTime(QDate(2026, 5, 1), QTime(14, 5));
    // An unedited message leaves the edit time unset instead of repeating the creation time.
    if (edited) {
        fields.setEditedAt(QDateTime(QDate(2026, 5, 1), QTime(14, 7)));
    }
    fields.sendState = state;
    return ChatMessage(fields);
}

TEST(BubbleFooterPart, StatesVariantsAndOrder)
{
    const PartContext context = contextFor(false, Brightness::Light);
    BubbleFooter delivered(context, footerMessage(MessageSendState::Delivered, false), FooterVariant::Standard);
    delivered.measure(300);
    ASSERT_TRUE(delivered.shownSendState().has_value());
    EXPECT_EQ(delivered.shownSendState()->symbol, SendStateSymbol::Check);
    // A delivered message reads "Sent" and has the single check; the double check is kept for the
    // seen state tested below.
    EXPECT_EQ(delivered.tooltipAt(delivered.areaByKey(QStringLiteral("sendState"))->rect.center()),
              QStringLiteral("Sent"));

    BubbleFooter edited(context, footerMessage(MessageSendState::Seen, true), FooterVariant::Standard);
    const QSize withEdit = edited.measure(300);
    EXPECT_EQ(edited.shownTexts(), (QStringList{QStringLiteral("14:05"), QStringLiteral("Edited 14:07")}));
    EXPECT_EQ(edited.shownSendState()->symbol, SendStateSymbol::DoubleCheck);
    // The state icon comes last, after the edited mark.
    EXPECT_EQ(edited.areaByKey(QStringLiteral("sendState"))->rect.right() + 1, withEdit.width());
    EXPECT_GT(withEdit.width(), delivered.measure(300).width());

    // The media footer has no tooltip and no pencil; the invite card no edit mark.
    BubbleFooter media(context, footerMessage(MessageSendState::Sending, true), FooterVariant::Media);
    media.measure(300);
    EXPECT_TRUE(media.areaByKey(QStringLiteral("sendState"))->tooltip.isEmpty());
    // The message is edited on purpose, so the missing mark comes from the variant and not from
    // the data. The texts are read without measuring first.
    BubbleFooter invite(context, footerMessage(MessageSendState::Sent, true), FooterVariant::InviteCard);
    EXPECT_EQ(invite.shownTexts(), QStringList{QStringLiteral("14:05")});
}

// Counts fall from 9 in list order, and the last field is true for the first entry alone. The
// count must not exceed 9, the number of emoji listed, because at() requires a valid index.
QList<ReactionSummary> reactions(int count)
{
    const QStringList emoji{QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"),
                            QStringLiteral("🎉"), QStringLiteral("😮"),      QStringLiteral("😢"),
                            QStringLiteral("🔥"), QStringLiteral("👏"),      QStringLiteral("🙏")};
    QList<ReactionSummary> list;
    for (int i = 0; i < count; ++i) {
        list.append({emoji.at(i), 9 - i, i == 0});
    }
    return list;
}

TEST(BubbleReactionChipsPart, LimitsTapsAndWraps)
{
    const PartContext context = contextFor(false, Brightness::Light);
    // An empty optional records a tap on the "+3" chip, which stands for no single emoji; a filled
    // one holds the emoji of the chip tapped.
    std::vector<std::optional<QString>> tapped;
    BubbleReactionChips chips(context, reactions(9),
                              [&](const std::optional<QString>& emoji) { tapped.push_back(emoji); });
    const QSize wide = chips.measure(600);
    // Nine reactions give six emoji chips and one chip for the remaining three: 6 + 1 = 7 texts,
    // the last being "+3".
    EXPECT_EQ(chips.chipTexts().size(), 7);
    EXPECT_EQ(chips.chipTexts().last(), QStringLiteral("+3"));
    EXPECT_TRUE(chips.tapAt(chips.areaByKey(QStringLiteral("more"))->rect.center()));
    EXPECT_TRUE(chips.tapAt(chips.areaByKey(QStringLiteral("chip:👍"))->rect.center()));
    ASSERT_EQ(tapped.size(), 2u);
    EXPECT_FALSE(tapped[0].has_value());
    EXPECT_EQ(tapped[1], QStringLiteral("👍"));

    // Narrow: the chips wrap onto further lines, 4 px apart.
    const QSize narrow = chips.measure(120);
    EXPECT_GT(narrow.height(), wide.height());
    const QRect first = chips.hitAreas().front().rect;
    // The first area that starts lower than the first chip is the start of the second row,
    // provided the areas are listed row by row.
    const auto wrapped = std::find_if(chips.hitAreas().begin(), chips.hitAreas().end(),
                                      [&](const HitArea& area) { return area.rect.top() > first.top(); });
    ASSERT_NE(wrapped, chips.hitAreas().end());
    EXPECT_EQ(wrapped->rect.left(), 0);
    // bottom() is the last pixel inside, hence the extra 1 before the gap. A first row of 22 px
    // from top 0 has bottom 21, so the next row starts at 21 + 1 + 4 = 26.
    EXPECT_EQ(wrapped->rect.top(), first.bottom() + 1 + 4);

    BubbleReactionChips none(context, {});
    // A message without reactions must take up no room at all, not even an empty row.
    EXPECT_EQ(none.measure(300), QSize(0, 0));
    // Without an action the chips take no taps.
    BubbleReactionChips silent(context, reactions(2));
    silent.measure(300);
    // The area still exists without an action, so front() is valid here; it is the tap that
    // reports false.
    EXPECT_FALSE(silent.tapAt(silent.hitAreas().front().rect.center()));
}

ChatMessage replyTo(const QString& type, const QString& text, std::optional<QString> mediaUrl = std::nullopt,
                    std::optional<QString> fileName = std::nullopt)
{
    ChatMessage::Fields fields;
    fields.id = QStringLiteral("r1");
    fields.setReplyToId(QStringLiteral("m0"));
    fields.setReplyType(type);
    fields.setReplyContent(text);
    fields.setReplyMediaUrl(std::move(mediaUrl));
    fields.setReplyFileName(std::move(fileName));
    return ChatMessage(fields);
}

TEST(ReplyQuotePreviewPart, RowsByKindAndTwoLinesAtMost)
{
    const PartContext context = contextFor(false, Brightness::Light);
    // No file name is given, so the label has to come from the address: the last part of its path,
    // without the query after the question mark.
    ReplyQuotePreview file(context,
                           replyTo(QStringLiteral("FILE"), QString(), QStringLiteral("https://h.io/a/report.pdf?s=1")),
                           QColor(0x1F, 0x23, 0x29));
    EXPECT_EQ(file.content().text, QStringLiteral("report.pdf"));
    EXPECT_EQ(file.measure(220).height(), ReplyQuotePreview::kIconSize);

    // 80 repeats make 400 characters, far more than two lines of 220 px can hold, so the limit has
    // to cut the text.
    ReplyQuotePreview text(context, replyTo(QStringLiteral("TEXT"), QStringLiteral("word ").repeated(80)), Qt::black);
    const int oneLine = QFontMetrics(messageFont(12)).height();
    // The extra pixel allows for rounding of the line height. The check after it demands more than
    // one line, so a quote cut to a single line fails as well.
    EXPECT_LE(text.measure(220).height(), 2 * oneLine + 1);
    EXPECT_GT(text.measure(220).height(), oneLine);
}

// A quoted sticker or GIF known only by its attachment (no URL to load) shows
// its kind's icon in the thumbnail's square, not an empty square.
TEST(ReplyQuotePreviewPart, AStickerOrGifWithOnlyAnAttachmentShowsItsIcon)
{
    const PartContext context = contextFor(false, Brightness::Light);
    struct Case {
        const char* type;
        const char* shown;
        ReplyKindIcon icon;
    };
    for (const Case& c :
         {Case{"STICKER", "Sticker", ReplyKindIcon::SmileyOutline}, Case{"GIF", "GIF", ReplyKindIcon::GifBadge}}) {
        SCOPED_TRACE(c.type);
        // The finished message is taken back to its fields so that the attachment id can be added,
        // and a new message is built from them. The media address stays unset.
        ChatMessage::Fields fields = replyTo(QString::fromLatin1(c.type), QString()).fields();
        fields.setReplyAttachmentId(QStringLiteral("att-7"));
        ReplyQuotePreview quote(context, ChatMessage(fields), Qt::black);
        EXPECT_EQ(quote.content().kind, ReplyQuoteContent::Kind::Thumbnail);
        EXPECT_EQ(quote.content().icon, c.icon);
        EXPECT_EQ(quote.content().text, QString::fromLatin1(c.shown));
        EXPECT_TRUE(quote.showsKindIcon());

        const QSize size = quote.measure(220);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. The white ground makes it certain that dark pixels
        // counted later were painted by the quote.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The width matches the one given to measure, so the painted layout agrees with the image
        // size and with the square computed below.
        quote.paint(painter, QPoint(0, 0), 220);
        painter.end();
        // The square sits at the left edge, centred in height. For example, a quote 44 px high
        // with a 36 px square would start it at (44 - 36) / 2 = 4.
        const int top = (size.height() - ReplyQuotePreview::kThumbnailSize) / 2;
        int strokes = 0;
        for (int y = top; y < top + ReplyQuotePreview::kThumbnailSize; ++y)
            for (int x = 0; x < ReplyQuotePreview::kThumbnailSize; ++x)
                strokes += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(strokes, 20) << "the icon's strokes inside the square";
    }
}

// Saves four images, one for each pairing of language and theme, with names such as
// message_parts_zh_dark. It compares nothing itself; the pictures are there to be looked at.
TEST(MessagePartsRender, EveryKindInBothLanguagesAndThemes)
{
    for (const bool chinese : {false, true}) {
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            const PartContext context = contextFor(chinese, brightness);
            const QColor surface = appThemeColors(brightness).surface;
            auto other = richText(context, false);
            auto own = richText(context, true);
            auto expanded = richText(context, false);
            expanded->measure(234);
            PartContext calm = context;
            // With reduced motion the unfolded text is at its full height at once. Otherwise the
            // picture could catch it at the start of the animation.
            calm.reducedMotion = true;
            auto open = std::make_unique<MessageTextView>(calm, expanded->inputs());
            open->measure(234);
            open->setExpanded(true);
            BubbleFooter standard(context, footerMessage(MessageSendState::Seen, true), FooterVariant::Standard);
            BubbleFooter sending(context, footerMessage(MessageSendState::Sending, false), FooterVariant::Media);
            BubbleFooter failed(context, footerMessage(MessageSendState::Failed, false), FooterVariant::InviteCard);
            BubbleReactionChips chips(context, reactions(9), [](const std::optional<QString>&) {});
            const QColor quoteColor =
                brightness == Brightness::Dark ? QColor(0xE6, 0xE8, 0xEB) : QColor(0x1F, 0x23, 0x29);
            ReplyQuotePreview quoteFile(
                context, replyTo(QStringLiteral("FILE"), QString(), QStringLiteral("https://h.io/report.pdf")),
                quoteColor);
            ReplyQuotePreview quoteSticker(context, replyTo(QStringLiteral("STICKER"), QStringLiteral("hi")),
                                           quoteColor);
            // The type is TEXT and the content is an address on the GIF provider's host, so this
            // quote differs from a plain text one by its content alone. Asking gifProviderHost()
            // keeps the sample in step with that host.
            ReplyQuotePreview quoteGif(
                context,
                replyTo(QStringLiteral("TEXT"), QStringLiteral("https://") + gifProviderHost() + QStringLiteral("/a")),
                quoteColor);
            ReplyQuotePreview quoteText(
                context,
                replyTo(QStringLiteral("TEXT"), context.pick("很长的引用文字。", "A long quoted text. ").repeated(8)),
                quoteColor);
            const QString name =
                QStringLiteral("message_parts_%1_%2")
                    .arg(chinese ? QStringLiteral("zh") : QStringLiteral("en"),
                         brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The list holds plain pointers to parts owned by this loop pass, so they must stay
            // alive until the call returns. Texts and quotes come with the bubble colour they are
            // painted on; footers and chips leave it empty.
            savePartScreenshot(name, brightness,
                               {{other.get(), 234, surface},
                                {own.get(), 234, kMessageAccent},
                                {open.get(), 234, surface},
                                {&standard, 234, {}},
                                {&sending, 234, {}},
                                {&failed, 234, {}},
                                {&chips, 234, {}},
                                {&quoteFile, 220, surface},
                                {&quoteSticker, 220, surface},
                                {&quoteGif, 220, surface},
                                {&quoteText, 220, surface}});
        }
    }
}

}  // namespace
}  // namespace quillo

#include "message_part_views_test.moc"
