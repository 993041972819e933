/*
 * Pins down the rules that turn a link into a page. Invite links are reduced to a code,
 * routerRedirect() combines a location with the consent and session state and a remembered code,
 * and the route table maps the resulting path to a named route. Most checks are tables in which an
 * empty optional means that there is no code, no redirect or no route. The remembered code is
 * passed by reference and changed by the redirect, so the tests follow it from call to call.
 */
#include "lib/app/invite_link.h"
#include "lib/app/route_table.h"
#include "lib/app/router_redirect.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

TEST(InviteLinkTest, ParseTable)
{
    struct Case {
        const char* link;
        std::optional<QString> code;
    };
    // A code is eight letters or digits and comes back in upper case. The scheme and host may be
    // in any case, but a web link must use https and one of the known hosts. One trailing slash is
    // allowed after a path, though not in the app's own scheme, and a further segment spoils the
    // link.
    const Case cases[] = {
        {"veskchat://g/abcd1234", QStringLiteral("ABCD1234")},
        {"VESKCHAT://G/abcd1234", QStringLiteral("ABCD1234")},
        {"/g/ab12cd34", QStringLiteral("AB12CD34")},
        {"/g/ab12cd34/", QStringLiteral("AB12CD34")},
        {"https://veskchat.com/g/ABCD1234", QStringLiteral("ABCD1234")},
        {"https://WWW.VeskChat.com/g/abcd1234/", QStringLiteral("ABCD1234")},
        {"https://api.veskchat.com/g/abcd1234", QStringLiteral("ABCD1234")},
        {"https://api-dev.veskchat.com/g/abcd1234?from=share", QStringLiteral("ABCD1234")},
        {"https://example.com/g/abcd1234", std::nullopt},
        {"http://veskchat.com/g/abcd1234", std::nullopt},
        {"/g/abcd123", std::nullopt},
        {"/g/abcd12345", std::nullopt},
        {"/g/abcd1234/extra", std::nullopt},
        {"/g/abcd-234", std::nullopt},
        {"/x/abcd1234", std::nullopt},
        {"veskchat://g/abcd1234/", std::nullopt},
        {"veskchat://g/", std::nullopt},
        {"veskchat://h/abcd1234", std::nullopt},
        {"veskchat://g/abcd1234/more", std::nullopt},
        {"/chats", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseInviteLink(QUrl(QString::fromLatin1(c.link))), c.code) << c.link;
}

// The shape is checked strictly: seven characters are too few, and a leading space is refused, not
// trimmed.
TEST(InviteLinkTest, NormalizeUpperCasesAndChecksTheShape)
{
    EXPECT_EQ(normalizeInviteCode(QStringLiteral("abCD12ef")), QStringLiteral("ABCD12EF"));
    EXPECT_EQ(normalizeInviteCode(QStringLiteral("ABCD12E")), std::nullopt);
    EXPECT_EQ(normalizeInviteCode(QStringLiteral(" ABCD12EF")), std::nullopt);
    EXPECT_EQ(normalizeInviteCode(QString()), std::nullopt);
}

// One call of the redirect. An empty target means that the user stays on the page; the pending
// fields hold the remembered invite code before and after the call.
struct RedirectCase {
    const char* name;
    RedirectState state;
    const char* location;
    std::optional<const char*> pendingBefore;
    std::optional<const char*> target;
    std::optional<const char*> pendingAfter;
};

TEST(RouterRedirectTest, Table)
{
    // The flags are, in order, consent given, session check finished and signed in. The four
    // states follow a user from first launch to signed in.
    constexpr RedirectState noConsent{false, false, false};
    constexpr RedirectState unresolved{true, false, false};
    constexpr RedirectState signedOut{true, true, false};
    constexpr RedirectState signedIn{true, true, true};
    const char* invite = "ABCD1234";
    // Missing consent comes first, then the unfinished session check, then sign-in. An invite that
    // cannot be opened yet is remembered, a newer one replaces it, and it is cleared when the
    // signed-in user is sent to its page. Signed-out users may stay on the splash and sign-in
    // pages, while signed-in users are moved off them to the chats, except from the splash.
    const RedirectCase cases[] = {
        {"no consent: consent page", noConsent, "/chats", {}, "/first-launch-privacy", {}},
        {"no consent on the consent page: stay", noConsent, "/first-launch-privacy", {}, {}, {}},
        {"no consent with an invite: remembered",
         noConsent,
         "veskchat://g/abcd1234",
         {},
         "/first-launch-privacy",
         invite},
        {"consent on the consent page: splash", unresolved, "/first-launch-privacy", {}, "/", {}},
        {"unresolved invite: remembered, splash", unresolved, "/g/abcd1234", {}, "/", invite},
        {"signed-out invite: company code",
         signedOut,
         "https://veskchat.com/g/abcd1234",
         {},
         "/organization-code?hideBackButton=true",
         invite},
        {"signed-in app-scheme invite: its page", signedIn, "veskchat://g/abcd1234", {}, "/g/ABCD1234", {}},
        {"signed-in relative invite: stay", signedIn, "/g/abcd1234", {}, {}, {}},
        {"signed-in https invite: stay", signedIn, "https://www.veskchat.com/g/abcd1234", {}, {}, {}},
        {"unresolved without code: stay", unresolved, "/wallet", {}, {}, {}},
        {"unresolved keeps the remembered code", unresolved, "/", invite, {}, invite},
        {"signed in with a remembered code: opened once", signedIn, "/chats", invite, "/g/ABCD1234", {}},
        {"signed out keeps the remembered code", signedOut, "/organization-code", invite, {}, invite},
        {"signed out on the splash: stay", signedOut, "/", {}, {}, {}},
        {"signed out on login: stay", signedOut, "/login?tenantCode=x", {}, {}, {}},
        {"signed out on otp: stay", signedOut, "/otp-verification", {}, {}, {}},
        {"signed out on reset: stay", signedOut, "/reset-password", {}, {}, {}},
        {"signed out on the wallet: company code",
         signedOut,
         "/wallet",
         {},
         "/organization-code?hideBackButton=true",
         {}},
        {"signed out on an unknown page: company code",
         signedOut,
         "/nowhere",
         {},
         "/organization-code?hideBackButton=true",
         {}},
        {"signed in on login: chats", signedIn, "/login", {}, "/chats", {}},
        {"signed in on register: chats", signedIn, "/register", {}, "/chats", {}},
        {"signed in on company code: chats", signedIn, "/organization-code?hideBackButton=true", {}, "/chats", {}},
        {"signed in on the splash: stay", signedIn, "/", {}, {}, {}},
        {"signed in on the wallet: stay", signedIn, "/wallet", {}, {}, {}},
        {"newer invite replaces the remembered one", signedOut, "/g/zzzz9999", invite,
         "/organization-code?hideBackButton=true", "ZZZZ9999"},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so a code remembered in one case cannot reach the next.
        std::optional<QString> pending;
        if (c.pendingBefore)
            pending = QString::fromLatin1(*c.pendingBefore);
        const auto target = routerRedirect(QUrl(QString::fromLatin1(c.location)), c.state, pending);
        // Building an optional on both sides lets "stay" be compared as a value of its own,
        // distinct from a redirect to some path.
        EXPECT_EQ(target, c.target ? std::optional<QString>(QString::fromLatin1(*c.target)) : std::nullopt);
        EXPECT_EQ(pending,
                  c.pendingAfter ? std::optional<QString>(QString::fromLatin1(*c.pendingAfter)) : std::nullopt);
    }
}

// Follows redirects the way the router does, up to its limit.
QString settle(const QString& location, const RedirectState& state, std::optional<QString>& pending)
{
    QString current = location;
    // Five redirects without coming to rest count as a loop. The text returned then matches none
    // of the expected locations, so the comparison fails and shows it.
    for (int i = 0; i < 5; ++i) {
        // The state stays fixed while pending may change, so a code used up in one step is already
        // gone in the next.
        const auto target = routerRedirect(QUrl(current), state, pending);
        if (!target)
            return current;
        current = *target;
    }
    return QStringLiteral("<loop>");
}

TEST(RouterRedirectTest, InviteBeforeConsentOpensOnceAfterSignIn)
{
    // Carried through the whole test, as it would be between the stages of a real start.
    std::optional<QString> pending;
    // Two calls: the first stores the code and leads to the consent page, the second finds the
    // user there and stays.
    EXPECT_EQ(settle(QStringLiteral("veskchat://g/abcd1234"), {false, false, false}, pending), "/first-launch-privacy");
    EXPECT_EQ(pending, QStringLiteral("ABCD1234"));
    // Consent given: the splash waits for the session check.
    EXPECT_EQ(settle(QStringLiteral("/first-launch-privacy"), {true, false, false}, pending), "/");
    // Signed out: the company-code page without a back button.
    EXPECT_EQ(settle(QStringLiteral("/chats"), {true, true, false}, pending), "/organization-code?hideBackButton=true");
    // Being sent to the company-code page must not use up the invite.
    EXPECT_EQ(pending, QStringLiteral("ABCD1234"));
    // Signed in: the invite once, then the chat list stays.
    EXPECT_EQ(settle(QStringLiteral("/organization-code?hideBackButton=true"), {true, true, true}, pending),
              "/g/ABCD1234");
    // The code was cleared when the redirect to the invite was given. If it stayed, the chat list
    // below would lead back to the invite each time.
    EXPECT_EQ(pending, std::nullopt);
    EXPECT_EQ(settle(QStringLiteral("/chats"), {true, true, true}, pending), "/chats");
}

TEST(RouteTableTest, FortyThreeRoutesInOrder)
{
    const auto routes = appRoutes();
    // Stops the test on a wrong count, before the fixed index below is used.
    ASSERT_EQ(routes.size(), 43u);
    EXPECT_STREQ(routes.front().name, "splash");
    // A position in the middle catches routes that were moved while the first and last stayed in
    // place.
    EXPECT_STREQ(routes[7].name, "input-code-organization");
    EXPECT_STREQ(routes.back().name, "incoming-call");
    EXPECT_TRUE(routes.back().fullscreenDialog);
    // Ten of the 43 routes are of this kind; changing the kind of a route means changing this
    // number too.
    int pages = 0;
    for (const RouteSpec& route : routes)
        pages += route.kind == RouteKind::Page ? 1 : 0;
    EXPECT_EQ(pages, 10);
}

TEST(RouteTableTest, MatchesPathsParametersAndQueries)
{
    struct Case {
        const char* location;
        const char* name;  // nullptr: no route
        const char* parameter;
        const char* value;
    };
    // A trailing slash is ignored, but the case of a path counts, so "/Chats" finds nothing. The
    // fixed path "/red-packets/send" must win over the route that would take "send" as an id.
    // Parameters are percent-decoded, so "rp%2042" gives "rp 42". The host of a web link plays no
    // part, and the code keeps its lower case because matching does not normalise it.
    const Case cases[] = {
        {"/", "splash", nullptr, nullptr},
        {"/chats", "chats", nullptr, nullptr},
        {"/chats/", "chats", nullptr, nullptr},
        {"/g/ABCD1234", "join-group-by-link", "code", "ABCD1234"},
        {"https://veskchat.com/g/abcd1234", "join-group-by-link", "code", "abcd1234"},
        {"/red-packets/send", "red-packet-send", nullptr, nullptr},
        {"/red-packets/rp%2042", "red-packet", "id", "rp 42"},
        {"/wallet/transfer/amount", "wallet-transfer-amount", nullptr, nullptr},
        {"/call", "call", nullptr, nullptr},
        {"/direct-chat-info", "direct-chat-info", nullptr, nullptr},
        {"/group-chat-info", "group-chat-info", nullptr, nullptr},
        {"/common-groups", "common-groups", nullptr, nullptr},
        {"/remark-name", "remark-name", nullptr, nullptr},
        {"/group-members", "group-members", nullptr, nullptr},
        {"/group-add-members", "group-add-members", nullptr, nullptr},
        {"/group-member-profile", "group-member-profile", nullptr, nullptr},
        {"/group-join-requests", "group-join-requests", nullptr, nullptr},
        {"/group-transfer-ownership", "group-transfer-ownership", nullptr, nullptr},
        {"/group-settings", "group-settings", nullptr, nullptr},
        {"/voice-meeting-room", "voice-meeting-room", nullptr, nullptr},
        {"/start-voice-meeting", "start-voice-meeting", nullptr, nullptr},
        {"/shared-content", "shared-content", nullptr, nullptr},
        {"/my-groups", "my-groups", nullptr, nullptr},
        {"/organization-code?hideBackButton=true", "input-code-organization", nullptr, nullptr},
        {"/Chats", nullptr, nullptr, nullptr},
        {"/g", nullptr, nullptr, nullptr},
        {"/wallet/unknown", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const auto match = matchRoute(QUrl(QString::fromLatin1(c.location)));
        // Rows without a name expect no match and must leave here, before the match is
        // dereferenced.
        if (!c.name) {
            EXPECT_FALSE(match);
            continue;
        }
        // A failed match ends the whole test, since the lines below read through it.
        ASSERT_TRUE(match);
        EXPECT_EQ(match->name(), c.name);
        if (c.parameter) {
            EXPECT_EQ(match->pathParameter(QString::fromLatin1(c.parameter)), c.value);
        }
    }
    // "%2B" must become a plus sign and "%20" a space. A key with nothing after the equals sign
    // gives an empty text, while a key that is absent gives no value at all, so callers can tell
    // the two apart.
    const auto reset = matchRoute(QUrl(QStringLiteral("/reset-password?phone=%2B86%20138&country=")));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->queryValue(QStringLiteral("phone")), QStringLiteral("+86 138"));
    EXPECT_EQ(reset->queryValue(QStringLiteral("country")), QString());
    EXPECT_EQ(reset->queryValue(QStringLiteral("number")), std::nullopt);
}

TEST(RouteTableTest, NamedLocations)
{
    EXPECT_EQ(namedLocation(QStringLiteral("chats")), QStringLiteral("/chats"));
    // The slash inside the value is encoded. Left as it is, it would split the id into two
    // segments and the path would no longer match its route.
    EXPECT_EQ(namedLocation(QStringLiteral("red-packet"), {{QStringLiteral("id"), QStringLiteral("a/b")}}),
              QStringLiteral("/red-packets/a%2Fb"));
    // A route with a parameter has no location without it, so the result is empty instead of a
    // path with a gap.
    EXPECT_EQ(namedLocation(QStringLiteral("red-packet")), std::nullopt);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("hideBackButton"), QStringLiteral("true"));
    // The query is added after the path, which gives the same location the redirect uses for
    // signed-out users.
    EXPECT_EQ(namedLocation(QStringLiteral("input-code-organization"), {}, query),
              QStringLiteral("/organization-code?hideBackButton=true"));
    EXPECT_EQ(namedLocation(QStringLiteral("nope")), std::nullopt);
}

}  // namespace
}  // namespace quillo
