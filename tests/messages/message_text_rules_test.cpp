// The rules and texts of a shown message: links, mention tokens and spans,
// search hits and pieces, link opening, the footer and the chips, the
// reply quote.
#include "lib/app/toast_controller.h"
#include "lib/messages/bubble_footer_rules.h"
#include "lib/messages/message_links.h"
#include "lib/messages/message_text_spans.h"
#include "lib/messages/reply_quote_rules.h"
#include "lib/models/message_kinds.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/support/screen_support.h"

#include <QDesktopServices>
#include <QObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Both languages are built once and passed into each call that yields text, so a test compares the
// English or Chinese wording without switching any global locale.
const AppLocalizations kEn = AppLocalizations::english();
const AppLocalizations kZh = AppLocalizations::chinese();

struct LinkCase {
    const char* name;
    QString content;
    // Compared as a whole list, so the order of the links counts too; an empty list means that no
    // link may be found.
    QList<LinkRange> links;
};

TEST(MessageLinkFinder, FindsAndTrimsLinks)
{
    const QList<LinkCase> cases{
        {"www with a full stop",
         QStringLiteral("see www.example.com."),
         {{4, 19, QStringLiteral("https://www.example.com")}}},
        {"capitals kept",
         QStringLiteral("HTTPS://EXAMPLE.COM/A go"),
         {{0, 21, QStringLiteral("HTTPS://EXAMPLE.COM/A")}}},
        {"CJK marks trimmed", QStringLiteral("看 https://a.cn/x。）》"), {{2, 16, QStringLiteral("https://a.cn/x")}}},
        {"www and marks only", QStringLiteral("www.。, next"), {}},
        {"www alone", QStringLiteral("go www. now"), {}},
        {"scheme alone", QStringLiteral("https://). x"), {}},
        {"quotes and brackets end it", QStringLiteral("<http://a.b/c>\"x"), {{1, 13, QStringLiteral("http://a.b/c")}}},
        {"two links in order",
         QStringLiteral("http://a.io, www.b.io!"),
         {{0, 11, QStringLiteral("http://a.io")}, {13, 21, QStringLiteral("https://www.b.io")}}},
        {"capital www gets https", QStringLiteral("WWW.Ex.com"), {{0, 10, QStringLiteral("https://WWW.Ex.com")}}},
        {"no scheme no link", QStringLiteral("example.com ftp://x.y"), {}},
    };
    // The row's name is streamed into the failure message, since the line number alone would not
    // tell which row failed.
    for (const LinkCase& c : cases) {
        EXPECT_EQ(findLinkRanges(c.content), c.links) << c.name;
    }
}

TEST(MessageMentionTokens, StartAtTheStartOrAfterWhitespace)
{
    // The ideographic space U+3000 counts as whitespace, so the token after it is found. The comma
    // and the CJK full stop end a token and are not part of it.
    const QString content = QStringLiteral("@a mail@b.c @bob,x\u3000@李雷。 @ @");
    const QList<MentionToken> tokens = findMentionTokens(content);
    QStringList texts;
    for (const MentionToken& token : tokens) {
        texts << token.text;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("@a"), QStringLiteral("@bob"), QStringLiteral("@李雷")}));
    EXPECT_EQ(tokens.at(1).start, 12);
    EXPECT_EQ(tokens.at(1).end, 16);
}

// Expected spans are written as covered text and owner instead of offsets, which keeps the rows
// readable; the loop below turns real spans into the same pairs.
struct SpanCase {
    const char* name;
    QString content;
    // The user ids the message says it mentions. Their order matters when ids without a matching
    // name are given the tokens left over.
    QStringList ids;
    bool all;
    // (text covered, user id or "*" for everyone)
    QList<QPair<QString, QString>> spans;
};

// Names are matched first, ignoring case. An id whose name is not found then takes a token that
// nobody else claims. For "@Bo @zed" with the ids u-ann and u-x, "@Bo" is a member's name and
// stays plain, "@zed" goes to the first id, u-ann, and u-x gets nothing.
TEST(MessageMentionSpans, NamesEveryoneAndUnmatchedIds)
{
    // The names overlap on purpose. "Ann" is the start of "Ann Lee", so a search that took the
    // shorter name first would cut the mention short. The second user has the same name twice but
    // for its case, which must not give two spans, and "@Cy" already carries the "@" found in the
    // text.
    const QHash<QString, QStringList> members{
        {QStringLiteral("u-ann"), {QStringLiteral("Ann")}},
        {QStringLiteral("u-annlee"), {QStringLiteral("Ann Lee"), QStringLiteral("ann lee")}},
        {QStringLiteral("u-bo"), {QStringLiteral("Bo")}},
        {QStringLiteral("u-cy"), {QStringLiteral("@Cy")}},
    };
    const QStringList both{QStringLiteral("u-ann"), QStringLiteral("u-annlee")};
    // A name must end at a boundary: in "@Ann7" the digit stops "Ann" from matching, yet u-ann is
    // then unmatched and takes the token "@Ann7" whole. The words for everyone become spans only
    // when the flag is set; without it they stay plain and are not handed to an id either, so
    // "@ALL @zed" gives u-x the second token.
    const QList<SpanCase> cases{
        {"longest name wins", QStringLiteral("@Ann Lee x"), both, false, {{QStringLiteral("@Ann Lee"), "u-annlee"}}},
        {"@ after a letter", QStringLiteral("mail@Ann x"), both, false, {}},
        {"comma and CJK stop end a name",
         QStringLiteral("@Ann, @ann。"),
         {QStringLiteral("u-ann")},
         false,
         {{QStringLiteral("@Ann"), "u-ann"}, {QStringLiteral("@ann"), "u-ann"}}},
        {"digit: no name, but the unmatched id takes the token",
         QStringLiteral("hi @Ann7"),
         {QStringLiteral("u-ann")},
         false,
         {{QStringLiteral("@Ann7"), "u-ann"}}},
        {"everyone only with mentionsAll",
         QStringLiteral("@all @所有人"),
         {},
         true,
         {{QStringLiteral("@all"), "*"}, {QStringLiteral("@所有人"), "*"}}},
        {"everyone words without the flag", QStringLiteral("@all @所有人"), {}, false, {}},
        {"everyone never takes an id",
         QStringLiteral("@ALL @zed"),
         {QStringLiteral("u-x")},
         false,
         {{QStringLiteral("@zed"), "u-x"}}},
        {"a known name's token is not handed out",
         QStringLiteral("@Bo @zed"),
         {QStringLiteral("u-ann"), QStringLiteral("u-x")},
         false,
         {{QStringLiteral("@zed"), "u-ann"}}},
        {"@ inside a link",
         QStringLiteral("https://a.io/@Ann @Ann"),
         {QStringLiteral("u-ann")},
         false,
         {{QStringLiteral("@Ann"), "u-ann"}}},
        {"name that starts with @",
         QStringLiteral("yo @Cy"),
         {QStringLiteral("u-cy")},
         false,
         {{QStringLiteral("@Cy"), "u-cy"}}},
        {"empty content", QString(), both, true, {}},
    };
    for (const SpanCase& c : cases) {
        // The second argument, for extra names, stays empty here; the next test covers it.
        const QList<MentionSpan> spans = buildMessageTextSpans(members, {}, c.ids, c.all, c.content);
        QList<QPair<QString, QString>> got;
        for (const MentionSpan& span : spans) {
            // An id that is missing shows up as "?", which no row expects, so a span with neither
            // an id nor the everyone flag fails the comparison.
            got.append({c.content.mid(span.start, span.end - span.start),
                        span.all ? QStringLiteral("*") : span.userId.value_or(QStringLiteral("?"))});
            // A span for everyone must not name a user as well. The pair above would hide that,
            // because it shows "*" whether or not an id is set.
            if (span.all) {
                EXPECT_FALSE(span.userId.has_value()) << c.name;
            }
        }
        EXPECT_EQ(got, c.spans) << c.name;
    }
}

// With no members known, each id is unmatched and takes the next token in order: id0 gets "@t0",
// id1 gets "@t1". The limit cuts off the ids from id50 to id54, and their five tokens stay plain
// text.
TEST(MessageMentionSpans, ExtraNamesCountAndOnlyFiftyIdsAreConsidered)
{
    QStringList ids;
    QString content;
    for (int i = 0; i < 55; ++i) {
        ids << QStringLiteral("id%1").arg(i);
        content += QStringLiteral("@t%1 ").arg(i);
    }
    const QList<MentionSpan> spans = buildMessageTextSpans({}, {}, ids, false, content);
    // An assertion that stops the test, since last() must not be called on an empty list.
    ASSERT_EQ(spans.size(), 50);
    EXPECT_EQ(spans.last().userId, QStringLiteral("id49"));

    // The extra name has spaces around it and a capital, while the text has neither. The span
    // still covers the four characters of "@zoë" from 4 to 8 and leaves the exclamation mark out.
    const QList<MentionSpan> extra = buildMessageTextSpans({}, {{QStringLiteral("u1"), QStringLiteral(" Zoë ")}},
                                                           {QStringLiteral("u1")}, false, QStringLiteral("hey @zoë!"));
    ASSERT_EQ(extra.size(), 1);
    EXPECT_EQ(extra.first().start, 4);
    EXPECT_EQ(extra.first().end, 8);
}

// Pieces run on from one another without gaps: the six expected here have 9, 4, 3, 1, 1 and 4
// characters, which add up to the 22 of the text. A piece ends wherever a link, a mention or a hit
// starts or stops, so one link can be split over several pieces.
TEST(MessageTextPieces, HitsLinksAndMentionsCutTheText)
{
    const QString content = QStringLiteral("Ab ab AB www.x.io @Ann");
    const QList<QPair<int, int>> hits = findSearchHits(content, QStringLiteral("ab"));
    EXPECT_EQ(hits, (QList<QPair<int, int>>{{0, 2}, {3, 5}, {6, 8}}));
    // Hits do not overlap. After a hit the search goes on at its end, so "aaaa" gives 0 to 2 and 2
    // to 4 but not 1 to 3.
    EXPECT_EQ(findSearchHits(QStringLiteral("aaaa"), QStringLiteral("aa")), (QList<QPair<int, int>>{{0, 2}, {2, 4}}));

    MentionSpan ann;
    ann.start = 18;
    ann.end = 22;
    ann.userId = QStringLiteral("u");
    // Ends at 40 in a text of 22 characters, so it must be dropped and not cut short; it also lies
    // partly over the valid mention.
    MentionSpan outside;
    outside.start = 20;
    outside.end = 40;
    // Covers "www" inside the link from 9 to 17. The link wins, and this mention must leave no
    // trace in the pieces, not even a cut at 12.
    MentionSpan overLink;
    overLink.start = 9;
    overLink.end = 12;
    const QList<MessageTextPiece> pieces = messageTextPieces(content, {ann, outside, overLink}, QStringLiteral("x.i"));
    QStringList described;
    for (const MessageTextPiece& piece : pieces) {
        QString d = content.mid(piece.start, piece.end - piece.start);
        if (piece.linkTarget) {
            d += QStringLiteral("|link");
        }
        if (piece.mention) {
            d += QStringLiteral("|mention");
        }
        if (piece.hit) {
            d += QStringLiteral("|hit");
        }
        described << d;
    }
    EXPECT_EQ(described,
              (QStringList{QStringLiteral("Ab ab AB "), QStringLiteral("www.|link"), QStringLiteral("x.i|link|hit"),
                           QStringLiteral("o|link"), QStringLiteral(" "), QStringLiteral("@Ann|mention")}));
}

// The system's URL launcher, replaced for the test by handlers that record.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, given as a string, so renaming it breaks the
    // fixture at run time and not when compiling. The class needs Q_OBJECT for the same reason,
    // and the .moc include at the end of the file goes with that.
    void open(const QUrl& url) { opened << url; }
};

class MessageLinkOpening : public ::testing::Test {
protected:
    // Schemes that must be refused get a handler as well. If one were launched by mistake, the
    // recorder would show it and the test would fail, instead of the system opening something.
    MessageLinkOpening()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "veskchat", "javascript"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        }
        // The router and the toast presenter are set as plain pointers to members of this fixture,
        // so they must be taken back before the fixture goes away.
        setRouterHooks(&router);
        ToastController::instance().setPresenter(&toasts);
    }
    // The body of a destructor runs before the members are destroyed, so the handlers and pointers
    // are cleared while the recorder, router and toasts still exist. Anything left set would point
    // to dead objects when the next test runs. The scheme list must match the one in the
    // constructor.
    ~MessageLinkOpening() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "veskchat", "javascript"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        setRouterHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
    }

    LinkRecorder recorder;
    testing::RecordingRouter router;
    testing::RecordingToasts toasts;
};

TEST_F(MessageLinkOpening, LaunchesOnlyTheAllowedSchemes)
{
    // The capital "HTTP" row passes because QUrl turns the scheme into lower case, so the check
    // need not care how the link was typed. The app's own scheme is refused too: it is handled
    // inside the app and not handed to the system.
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral("https://example.com/a"), true},  {QStringLiteral("HTTP://example.com"), true},
        {QStringLiteral("mailto:ann@example.com"), true}, {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},   {QStringLiteral("veskchat://g/ABCD1234"), false},
    };
    for (const auto& [text, allowed] : cases) {
        // The fixture lives for the whole test, so the list is emptied for each row; the count
        // below is then 0 or 1 for that row alone.
        recorder.opened.clear();
        EXPECT_EQ(launchExternalUrl(QUrl(text)), allowed) << text.toStdString();
        // Checked besides the return value, so that a call which reports a refusal but launches
        // anyway still fails.
        EXPECT_EQ(recorder.opened.size(), allowed ? 1 : 0) << text.toStdString();
    }
}

// Two forms of the same invite end in one route: the lower-case code is raised to capitals and the
// slash at the end is dropped, so both give "/g/ABCD1234".
TEST_F(MessageLinkOpening, InviteLinksGoToTheirRouteAndNeverOut)
{
    for (const QString& link : {QStringLiteral("veskchat://g/abcd1234"), QStringLiteral("/g/ABCD1234/")}) {
        openMessageLink(link, kEn);
    }
    EXPECT_EQ(router.goes, (QStringList{QStringLiteral("/g/ABCD1234"), QStringLiteral("/g/ABCD1234")}));
    EXPECT_TRUE(recorder.opened.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // An ordinary web address takes the other path and reaches the launcher unchanged.
    openMessageLink(QStringLiteral("https://www.example.com/x"), kEn);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl(QStringLiteral("https://www.example.com/x")));
}

// The optional last argument is asked whether the screen is still shown. When it is left out the
// toast appears; when it returns false the refusal stays silent, so the count remains 1.
TEST_F(MessageLinkOpening, ARefusedLinkToastsOnlyWhileShown)
{
    openMessageLink(QStringLiteral("ftp://files.example.com/a"), kZh);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("无法打开此链接")});
    openMessageLink(QStringLiteral("ftp://files.example.com/a"), kEn, [] { return false; });
    EXPECT_EQ(toasts.shown.size(), 1);
    openMessageLink(QStringLiteral("ftp://files.example.com/a"), kEn, [] { return true; });
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Couldn't open this link"));
    // Not a URI at all: nothing.
    openMessageLink(QStringLiteral("http://[::1"), kEn);
    // The address with the unclosed bracket does not parse, so it adds no third toast.
    EXPECT_EQ(toasts.shown.size(), 2);
    EXPECT_TRUE(router.goes.isEmpty());
}

// Takes the fields by value, so a test can go on changing its own copy and build the next message
// from it without touching the earlier one.
ChatMessage messageWith(ChatMessage::Fields fields)
{
    return ChatMessage(std::move(fields));
}

// A reaction with a count of 0 is dropped even though its last flag is true, and the others are
// sorted by count, highest first: 5 comes before 3 although it was added later.
TEST(BubbleFooterRules, VisibleReactionsAndTheChipsPlan)
{
    ChatMessage::Fields fields;
    fields.setReactions(
        {{QStringLiteral("👍"), 3, false}, {QStringLiteral("😂"), 0, true}, {QStringLiteral("❤"), 5, false}});
    const QList<ReactionSummary> shown = visibleReactions(messageWith(fields));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).emoji, QStringLiteral("❤"));
    EXPECT_EQ(shown.at(1).emoji, QStringLiteral("👍"));

    // Nine different letters with the counts 9 down to 1. Six get a chip and 9 - 6 = 3 go into
    // "+3"; a list of exactly six leaves nothing over.
    QList<ReactionSummary> nine;
    for (int i = 0; i < 9; ++i) {
        nine.append({QString(QChar(0x41 + i)), 9 - i, false});
    }
    const ReactionChipsPlan plan = reactionChipsPlan(nine);
    EXPECT_EQ(plan.chips.size(), 6);
    EXPECT_EQ(plan.moreCount, 3);
    EXPECT_EQ(moreReactionsText(plan.moreCount), QStringLiteral("+3"));
    EXPECT_EQ(reactionChipsPlan(nine.mid(0, 6)).moreCount, 0);

    // A count of 1 is not written out; the number appears only from a higher count on.
    EXPECT_EQ(reactionChipText({QStringLiteral("👍"), 1, false}), QStringLiteral("👍"));
    EXPECT_EQ(reactionChipText({QStringLiteral("👍"), 3, false}), QStringLiteral("👍 3"));

    // The reactions are still in the fields, so it is the deleted flag alone that hides the chips.
    fields.isDeleted = true;
    EXPECT_FALSE(showsReactionChips(messageWith(fields)));
    fields.isDeleted = false;
    EXPECT_TRUE(showsReactionChips(messageWith(fields)));
}

// Delivered and Sent share one look, so the user cannot tell them apart; Seen stands out by its
// double check and accent tint.
TEST(BubbleFooterRules, SendStatesTimesAndVariants)
{
    EXPECT_EQ(sendStateLook(MessageSendState::Delivered, kEn), sendStateLook(MessageSendState::Sent, kEn));
    EXPECT_EQ(sendStateLook(MessageSendState::Delivered, kZh).text, QStringLiteral("已发送"));
    EXPECT_EQ(sendStateLook(MessageSendState::Seen, kEn).symbol, SendStateSymbol::DoubleCheck);
    EXPECT_EQ(sendStateLook(MessageSendState::Seen, kEn).tint, SendStateTint::Accent);
    EXPECT_EQ(sendStateLook(MessageSendState::Failed, kZh).text, QStringLiteral("发送失败"));
    EXPECT_EQ(sendStateLook(MessageSendState::Sending, kEn).symbol, SendStateSymbol::Clock);

    ChatMessage::Fields fields;
    // Without a time zone a QDateTime is local time, so the expected clock text needs no offset.
    // The hour 9 also shows that hours are padded to two digits.
    fields.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
    fields.setEditedAt(QDateTime(QDate(2026, 3, 4), QTime(21, 40)));
    fields.isMine = true;
    const ChatMessage edited = messageWith(fields);
    EXPECT_EQ(footerTimeText(edited->createdAt, kEn), QStringLiteral("09:05"));
    EXPECT_EQ(editedMarkText(edited, kEn), QStringLiteral("Edited 21:40"));
    EXPECT_EQ(editedMarkText(edited, kZh), QStringLiteral("已编辑 21:40"));

    // A failed file shows no send state in the standard footer but does in the media one, so the
    // answer depends on the variant as well as on the state.
    fields.type = QStringLiteral("FILE");
    fields.sendState = MessageSendState::Failed;
    fields.setFileName(QStringLiteral("a.pdf"));
    const ChatMessage failedFile = messageWith(fields);
    EXPECT_FALSE(footerShowsSendState(failedFile, FooterVariant::Standard));
    EXPECT_TRUE(footerShowsSendState(failedFile, FooterVariant::Media));
    // Only the sender's own messages show a state: the same failed file from someone else has
    // none, even in the media footer.
    fields.isMine = false;
    EXPECT_FALSE(footerShowsSendState(messageWith(fields), FooterVariant::Media));
}

// The host must be the provider's own or end in a dot and that host. "media." in front passes,
// "evil" glued on without a dot does not, and neither does the provider's name followed by another
// domain. A scheme is required too.
TEST(ReplyQuoteRules, GifProviderLinks)
{
    const QString host = gifProviderHost();
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral(" https://") + host + QStringLiteral("/a.gif "), true},
        {QStringLiteral("https://media.") + host + QStringLiteral("/a.gif"), true},
        {QStringLiteral("https://evil") + host + QStringLiteral("/a.gif"), false},
        {QStringLiteral("https://") + host + QStringLiteral(".evil.io/a.gif"), false},
        {host + QStringLiteral("/a.gif"), false},
        {QString(), false},
    };
    for (const auto& [text, counts] : cases) {
        EXPECT_EQ(gifProviderUrl(text).has_value(), counts) << text.toStdString();
    }
    // The spaces around the link are removed from the result, not merely ignored in the check.
    EXPECT_EQ(gifProviderUrl(QStringLiteral(" https://") + host + QStringLiteral("/a.gif ")),
              QStringLiteral("https://") + host + QStringLiteral("/a.gif"));
}

// A sticker always shows its label and ignores its text "wave", while a video shows its text if it
// has one and falls back to the label only when that is empty. A text that is just a provider link
// becomes "GIF".
TEST(ReplyQuoteRules, SnippetsFileNamesAndIcons)
{
    const QString gif = QStringLiteral("https://") + gifProviderHost() + QStringLiteral("/x.gif");
    EXPECT_EQ(replySnippetText(QStringLiteral("STICKER"), QStringLiteral("wave"), kEn), QStringLiteral("Sticker"));
    EXPECT_EQ(replySnippetText(QStringLiteral("STICKER"), QStringLiteral("wave"), kZh), QStringLiteral("贴纸"));
    EXPECT_EQ(replySnippetText(QStringLiteral("TEXT"), gif, kEn), QStringLiteral("GIF"));
    EXPECT_EQ(replySnippetText(QStringLiteral("VIDEO"), QString(), kZh), QStringLiteral("[视频]"));
    EXPECT_EQ(replySnippetText(QStringLiteral("VIDEO"), QStringLiteral("look"), kEn), QStringLiteral("look"));
    EXPECT_EQ(replySnippetText(QStringLiteral("IMAGE"), QString(), kEn), QStringLiteral("Photo"));
    EXPECT_EQ(replySnippetText(QStringLiteral("VOICE"), QString(), kEn), QStringLiteral("[Voice]"));

    // The query is cut off before the last slash is looked for; otherwise "sig=1/2" would give the
    // name "2". The host is never taken as a name, a slash at the end is skipped, and a value
    // without any slash gives nothing.
    const QList<QPair<QString, std::optional<QString>>> names{
        {QStringLiteral("https://h.io/a/report.pdf?sig=1/2"), QStringLiteral("report.pdf")},
        {QStringLiteral("https://h.io"), std::nullopt},
        {QStringLiteral("https://h.io/"), std::nullopt},
        {QStringLiteral("/files/x/"), QStringLiteral("x")},
        {QStringLiteral("report.pdf"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [value, name] : names) {
        EXPECT_EQ(fileNameFromUrl(value), name) << value.toStdString();
    }
    EXPECT_EQ(replyFileName(QString(), std::nullopt, QStringLiteral("https://h.io/a/report.pdf?x=1"), kEn),
              QStringLiteral("report.pdf"));
    // The last part of this address is "blob", without an extension, and the general word for a
    // file is shown instead.
    EXPECT_EQ(replyFileName(QString(), std::nullopt, QStringLiteral("https://h.io/a/blob"), kZh),
              QStringLiteral("文件"));
    EXPECT_EQ(replyFileName(QStringLiteral("/d/n.txt"), QString(), std::nullopt, kEn), QStringLiteral("n.txt"));
    EXPECT_EQ(replyKindIcon(QStringLiteral("VOICE")), ReplyKindIcon::Microphone);
    // A text gets the picture icon, which is what a GIF link sent as a text needs in its quote.
    EXPECT_EQ(replyKindIcon(QStringLiteral("TEXT")), ReplyKindIcon::ImageOutline);
}

TEST(ReplyQuoteRules, QuoteContentByCase)
{
    const QString gif = QStringLiteral("https://cdn.") + gifProviderHost() + QStringLiteral("/x.gif");
    // Either a media URL or an attachment id can be set. The two fields are optional, so {} in a
    // row means not set, which is not the same as an empty string.
    struct Case {
        const char* name;
        QString type;
        QString text;
        std::optional<QString> mediaUrl;
        std::optional<QString> attachmentId;
        ReplyQuoteContent::Kind kind;
        QString shown;
    };
    // An image gets a thumbnail only when there is something to load: with "att-1" it does, with
    // neither id nor URL it falls back to the icon. The sticker row shows that a URL alone is
    // enough. The look-alike host has no dot before the provider's name, so its link stays plain
    // text.
    const QList<Case> cases{
        {"GIF link in a text",
         QStringLiteral("TEXT"),
         gif,
         {},
         {},
         ReplyQuoteContent::Kind::Icon,
         QStringLiteral("GIF")},
        {"look-alike host",
         QStringLiteral("TEXT"),
         QStringLiteral("https://x") + gifProviderHost(),
         {},
         {},
         ReplyQuoteContent::Kind::Text,
         QStringLiteral("https://x") + gifProviderHost()},
        {"image without id or URL",
         QStringLiteral("IMAGE"),
         QString(),
         {},
         {},
         ReplyQuoteContent::Kind::Icon,
         QStringLiteral("Photo")},
        {"image with an id",
         QStringLiteral("IMAGE"),
         QString(),
         {},
         QStringLiteral("att-1"),
         ReplyQuoteContent::Kind::Thumbnail,
         QStringLiteral("Photo")},
        {"sticker by URL",
         QStringLiteral("STICKER"),
         QStringLiteral("hi"),
         QStringLiteral("https://s.io/a.webp"),
         {},
         ReplyQuoteContent::Kind::Thumbnail,
         QStringLiteral("Sticker")},
        {"file name from the URL",
         QStringLiteral("FILE"),
         QString(),
         QStringLiteral("https://h.io/a/report.pdf?q=1"),
         {},
         ReplyQuoteContent::Kind::File,
         QStringLiteral("report.pdf")},
        {"plain text",
         QStringLiteral("TEXT"),
         QStringLiteral("hello"),
         {},
         {},
         ReplyQuoteContent::Kind::Text,
         QStringLiteral("hello")},
    };
    for (const Case& c : cases) {
        ChatMessage::Fields fields;
        fields.setReplyToId(QStringLiteral("m0"));
        fields.setReplyType(c.type);
        fields.setReplyContent(c.text);
        fields.setReplyMediaUrl(c.mediaUrl);
        fields.setReplyAttachmentId(c.attachmentId);
        const ReplyQuoteContent content = replyQuoteContent(ChatMessage(fields), kEn);
        EXPECT_EQ(content.kind, c.kind) << c.name;
        EXPECT_EQ(content.text, c.shown) << c.name;
        // The PDF icon has to come from the name "report.pdf", found in the URL although a query
        // follows it.
        if (c.type == QLatin1String("FILE")) {
            EXPECT_EQ(content.fileIcon, FileIcon::Pdf) << c.name;
        }
        if (c.kind == ReplyQuoteContent::Kind::Icon) {
            EXPECT_EQ(content.icon, ReplyKindIcon::ImageOutline) << c.name;
        }
    }
}

}  // namespace
}  // namespace quillo

#include "message_text_rules_test.moc"
