// The media-address rules: the general media rule, sender avatars, and what
// server data may name.
#include "lib/base/service_locator.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Runs tables of input text against exact output for three rules that treat the same text
// differently. The general rule trims and puts a base before text that starts with a slash; the
// avatar rule yields a full web address or nullopt; the server rule filters text but joins no
// base. Most inputs are plain values passed straight to a function. The exception is
// resolveMediaUrl, which takes its base from the HttpClient registered in the shared
// ServiceLocator, so its test clears that registration before and after.
struct MediaCase {
    const char* name;
    QString base;
    QString text;
    // QString's == treats null and empty as equal, so the empty and blank rows pass for either.
    QString expected;
};

TEST(MediaUrls, ResolveMediaUrlTable)
{
    const QString base = QStringLiteral("https://org.test//");
    const std::vector<MediaCase> cases{
        {"empty", base, QString(), QString()},
        {"blank", base, QStringLiteral("   "), QString()},
        {"a path with blanks around, base with two slashes", base, QStringLiteral("  /media/a.png  "),
         QStringLiteral("https://org.test/media/a.png")},
        {"a base that carries a path keeps it", QStringLiteral("https://org.test/api/v2/"), QStringLiteral("/a.png"),
         QStringLiteral("https://org.test/api/v2/a.png")},
        {"http kept", base, QStringLiteral(" http://cdn.test/a.png "), QStringLiteral("http://cdn.test/a.png")},
        {"https kept", base, QStringLiteral("https://cdn.test/a.png"), QStringLiteral("https://cdn.test/a.png")},
        {"data kept", base, QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("data:image/png;base64,AAAA")},
        {"blob kept", base, QStringLiteral("blob:abc"), QStringLiteral("blob:abc")},
        {"capital scheme kept by the no-slash rule", base, QStringLiteral("HTTPS://cdn.test/a.png"),
         QStringLiteral("HTTPS://cdn.test/a.png")},
        {"a relative path without slash stays", base, QStringLiteral("avatars/a.png"), QStringLiteral("avatars/a.png")},
        {"a local path stays", base, QStringLiteral("C:\\\\Users\\\\me\\\\a.png"),
         QStringLiteral("C:\\\\Users\\\\me\\\\a.png")},
        {"an id stays", base, QStringLiteral("f-123"), QStringLiteral("f-123")},
        {"mixed-case http kept", base, QStringLiteral(" HtTp://cdn.test/a.png "),
         QStringLiteral("HtTp://cdn.test/a.png")},
        {"upper-case data kept", base, QStringLiteral("DATA:image/png;base64,AAAA"),
         QStringLiteral("DATA:image/png;base64,AAAA")},
        {"mixed-case blob kept", base, QStringLiteral("Blob:abc"), QStringLiteral("Blob:abc")},
    };
    for (const MediaCase& c : cases) {
        // The trace adds the row's name to a failure, and EXPECT_EQ lets the later rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveMediaUrlOnBase(c.base, c.text), c.expected);
    }
}

TEST(MediaUrls, ResolveMediaUrlFollowsTheSharedClientsBaseUrl)
{
    auto& locator = ServiceLocator::instance();
    // A client left in the shared locator would supply its own base and hide the fallback checked
    // next.
    locator.unregister<HttpClient>();
    // The expected value is a plain concatenation, so it holds while the default base does not end
    // in a slash.
    EXPECT_EQ(resolveMediaUrl(QStringLiteral("/a.png")), HttpBaseOptions().baseUrl + QStringLiteral("/a.png"))
        << "before any client: the client's own default base";
    auto client = std::make_shared<HttpClient>(HttpBaseOptions{QStringLiteral("https://directory.test/"), {}});
    locator.registerSingleton<HttpClient>(client);
    EXPECT_EQ(resolveMediaUrl(QStringLiteral("/a.png")), QStringLiteral("https://directory.test/a.png"));
    // The registration stays as it is and only the client's base changes. The new result therefore
    // shows that the base is read at each call; a copy kept from the first lookup would still give
    // directory.test.
    client->setBaseUrl(QStringLiteral("https://org.test/api"));
    EXPECT_EQ(resolveMediaUrl(QStringLiteral("/a.png")), QStringLiteral("https://org.test/api/a.png"))
        << "the organization's, once chosen";
    // Later tests in this process would otherwise resolve against this client.
    locator.unregister<HttpClient>();
}

TEST(MediaUrls, AbsoluteAvatarUrlTable)
{
    // Both optionals matter: nullopt as input is a missing avatar, and nullopt as result means
    // there is no usable address. An empty string in its place would fail the comparison.
    struct Case {
        const char* name;
        std::optional<QString> text;
        QString base;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"none", std::nullopt, QStringLiteral("https://org.test"), std::nullopt},
        {"blank", QStringLiteral("  "), QStringLiteral("https://org.test"), std::nullopt},
        {"a path under a base with a slash", QStringLiteral("/avatars/a.png"), QStringLiteral("https://org.test/"),
         QStringLiteral("https://org.test/avatars/a.png")},
        {"many slashes on both sides", QStringLiteral("//avatars/a.png"), QStringLiteral("https://org.test//"),
         QStringLiteral("https://org.test/avatars/a.png")},
        {"a path without slash", QStringLiteral("avatars/a.png"), QStringLiteral("https://org.test"),
         QStringLiteral("https://org.test/avatars/a.png")},
        {"an absolute URL unchanged", QStringLiteral(" https://cdn.test/a.png "), QStringLiteral("https://org.test"),
         QStringLiteral("https://cdn.test/a.png")},
        {"capital scheme is a scheme", QStringLiteral("HTTP://cdn.test/a.png"), QStringLiteral("https://org.test"),
         QStringLiteral("HTTP://cdn.test/a.png")},
        {"no base", QStringLiteral("/a.png"), QString(), std::nullopt},
        {"a base of slashes only", QStringLiteral("/a.png"), QStringLiteral("///"), std::nullopt},
        {"a file URL from the server is dropped", QStringLiteral("file:///etc/passwd"),
         QStringLiteral("https://org.test"), std::nullopt},
        {"another scheme is dropped", QStringLiteral("javascript:alert(1)"), QStringLiteral("https://org.test"),
         std::nullopt},
        {"a drive path reads as a scheme and is dropped", QStringLiteral("C:/Users/me/a.png"),
         QStringLiteral("https://org.test"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(absoluteAvatarUrl(c.text, c.base), c.expected);
    }
}

TEST(MediaUrls, ServerMediaIsNetworkMediaOnly)
{
    struct Case {
        const char* name;
        std::optional<QString> text;
        // Lets data:image addresses through; the data:text/html row sets it as well and still gets
        // nullopt.
        bool inlineImages;
        std::optional<QString> expected;
    };
    // A path such as /static/w.jpg is returned as it came, still without a host. Two leading
    // slashes are refused because in a URL reference they name another host, not a path. Schemes
    // match in any letter case and keep it, and http must be followed by two slashes, so
    // http:relative is dropped.
    const std::vector<Case> cases{
        {"none", std::nullopt, false, std::nullopt},
        {"https", QStringLiteral(" https://cdn.test/w.jpg "), false, QStringLiteral("https://cdn.test/w.jpg")},
        {"http", QStringLiteral("http://cdn.test/w.jpg"), false, QStringLiteral("http://cdn.test/w.jpg")},
        {"a path on the API host", QStringLiteral("/static/w.jpg"), false, QStringLiteral("/static/w.jpg")},
        {"a host-relative reference is not a path", QStringLiteral("//evil.test/w.jpg"), false, std::nullopt},
        {"file", QStringLiteral("file:///home/me/.ssh/id_rsa"), false, std::nullopt},
        {"a local path", QStringLiteral("C:\\\\secret.png"), false, std::nullopt},
        {"a bare word", QStringLiteral("wallpaper.jpg"), false, std::nullopt},
        {"blob", QStringLiteral("blob:abc"), false, std::nullopt},
        {"an inline image where not shown", QStringLiteral("data:image/png;base64,AA"), false, std::nullopt},
        {"an inline image where shown", QStringLiteral("data:image/png;base64,AA"), true,
         QStringLiteral("data:image/png;base64,AA")},
        {"other data never", QStringLiteral("data:text/html,<b>x</b>"), true, std::nullopt},
        {"http without a host", QStringLiteral("http:relative"), false, std::nullopt},
        {"upper-case https", QStringLiteral("HTTPS://cdn.test/w.jpg"), false, QStringLiteral("HTTPS://cdn.test/w.jpg")},
        {"mixed-case http", QStringLiteral(" hTTp://cdn.test/w.jpg"), false, QStringLiteral("hTTp://cdn.test/w.jpg")},
        {"an upper-case inline image where shown", QStringLiteral("DATA:IMAGE/png;base64,AA"), true,
         QStringLiteral("DATA:IMAGE/png;base64,AA")},
        {"upper-case file", QStringLiteral("FILE:///home/me/.ssh/id_rsa"), false, std::nullopt},
        {"upper-case http without a host", QStringLiteral("HTTP:relative"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptServerMediaUrl(c.text, c.inlineImages), c.expected);
    }
}

}  // namespace
