// The playback and viewer rules: media cache keys, voice keys, durations and
// audio sources, the double tap's target and the album's file ids.
#include "lib/media/media_cache_key.h"
#include "lib/media/views/zoomable_view.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/models/chat_message.h"

#include <gtest/gtest.h>

using namespace quillo;

// The key of a stored file is its path from /api/files/ through the id, whatever host, prefix,
// signature or trailing segment surrounds it. Other addresses keep all that stands before the
// query or fragment, host included.
TEST(MediaCacheKey, SignedUrlsOfOneFileShareAKeyAndOtherUrlsLoseQueryAndFragment)
{
    struct Case {
        std::optional<QString> url;
        std::optional<QString> key;
    };
    const QString file = QStringLiteral("/api/files/f-42");
    // Blanks around a URL are trimmed first, so one of blanks only has no key, like an empty or
    // absent one. The /v2 prefix and the /content suffix both fall away and leave /api/files/f-42.
    // With no id after /api/files/ the general rule applies and only the query goes.
    const Case cases[] = {
        {QStringLiteral("https://a.example/api/files/f-42?sig=1&exp=2"), file},
        {QStringLiteral("http://127.0.0.1:9000/api/files/f-42/content?token=zz#x"), file},
        {QStringLiteral("/api/files/f-42"), file},
        {QStringLiteral("  https://b.example/v2/api/files/f-42#top  "), file},
        {QStringLiteral("https://cdn.example/img/a.png?w=200#frag"), QStringLiteral("https://cdn.example/img/a.png")},
        {QStringLiteral("https://cdn.example/img/a.png"), QStringLiteral("https://cdn.example/img/a.png")},
        {QStringLiteral("data/pic.png?x=1#y"), QStringLiteral("data/pic.png")},
        {QStringLiteral("pic.png#y?x"), QStringLiteral("pic.png")},
        {QStringLiteral("https://h/api/files/?x=1"), QStringLiteral("https://h/api/files/")},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(mediaCacheKey(c.url), c.key);
    }
}

TEST(MediaCacheKey, OneUrlGivesTheSameKeyInEveryRun)
{
    // The wallpaper cache keeps the keys on disk: another process must agree.
    const QString url = QStringLiteral("https://cdn.example/wall/p%20q.jpg?sig=abc#f");
    const QString here = mediaCacheKey(url).value_or(QString());
    // Compared with a written-out value, since a key that varied from process to process could
    // still agree with itself within one run. The %20 stays encoded.
    EXPECT_EQ(here, QStringLiteral("https://cdn.example/wall/p%20q.jpg"));
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(mediaCacheKey(url), here);
}

// Two readings of the same URL. The segment reading takes whatever follows a "files" segment,
// skips empty segments and decodes percent signs. The API reading needs /api/files/ and returns
// the id as written.
TEST(MediaFileIds, TheAlbumTakesTheSegmentAfterFilesAndTheViewerTheFileApiPath)
{
    struct Case {
        QString url;
        std::optional<QString> segmentId;
        std::optional<QString> apiId;
    };
    // The second URL has doubled slashes and no /api, so only the segment reading finds f-2. In
    // the third nothing follows "files". In the last, %20 becomes a blank for one and stays %20
    // for the other.
    const Case cases[] = {
        {QStringLiteral("https://h/api/files/f-1?sig=2"), QStringLiteral("f-1"), QStringLiteral("f-1")},
        {QStringLiteral("https://h//files//f-2/content"), QStringLiteral("f-2"), std::nullopt},
        {QStringLiteral("https://h/media/files"), std::nullopt, std::nullopt},
        {QStringLiteral("https://h/img/a.png"), std::nullopt, std::nullopt},
        {QStringLiteral("/api/files/%20"), QStringLiteral(" "), QStringLiteral("%20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(fileIdOfPathSegments(c.url), c.segmentId);
        EXPECT_EQ(fileApiIdIn(c.url), c.apiId);
    }
}

TEST(VoiceRules, DurationsRoundToSecondsAndClampToADay)
{
    struct Case {
        std::optional<qint64> ms;
        const char* text;
    };
    // Halves round up: 59,499 ms gives 59 seconds, 59,500 ms gives 60 and so 1:00. Minutes do not
    // roll over into hours, so the upper limit of 86,400 seconds reads 1440:00, and 200,000,000 ms
    // stops there too. Negative and absent durations read 0:00.
    const Case cases[] = {
        {std::nullopt, "0:00"},   {0, "0:00"},      {499, "0:00"},    {500, "0:01"},           {59'499, "0:59"},
        {59'500, "1:00"},         {65'400, "1:05"}, {-5'000, "0:00"}, {86'399'499, "1439:59"}, {86'399'500, "1440:00"},
        {200'000'000, "1440:00"},
    };
    for (const Case& c : cases) {
        // The -1 only labels the absent duration in a failure message; the function gets the empty
        // value itself.
        SCOPED_TRACE(c.ms.value_or(-1));
        EXPECT_EQ(formatVoiceDuration(c.ms), QString::fromLatin1(c.text));
    }
}

TEST(VoiceRules, AudioSourcesAndVoiceKeys)
{
    struct Case {
        QString value;
        AudioSource::Kind kind;
    };
    const Case cases[] = {
        {QStringLiteral("HTTPS://h/a.m4a"), AudioSource::Kind::remote},
        {QStringLiteral("http://h/a.m4a"), AudioSource::Kind::remote},
        {QStringLiteral("blob:https://h/1"), AudioSource::Kind::remote},
        {QStringLiteral("C:\\Users\\me\\a.m4a"), AudioSource::Kind::local},
        {QStringLiteral("/tmp/chat_media/a.m4a"), AudioSource::Kind::local},
        {QStringLiteral("file:///tmp/a.m4a"), AudioSource::Kind::local},
        {QString(), AudioSource::Kind::local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const AudioSource source = audioSourceOf(c.value);
        EXPECT_EQ(source.kind, c.kind);
        // The location is handed on as given, so a file: URL keeps its scheme.
        EXPECT_EQ(source.location, c.value);
        EXPECT_EQ(source.mimeType, QStringLiteral("audio/mp4"));
    }

    // The fields are added from the weakest key to the strongest: the client id serves until there
    // is a message id, and a usable attachment id outranks both. Each step keeps the earlier
    // fields, so every check also proves the precedence.
    ChatMessage::Fields fields;
    EXPECT_EQ(voiceKeyOf(ChatMessage(fields)), std::nullopt);
    fields.clientId = QStringLiteral("c-1");
    EXPECT_EQ(voiceKeyOf(ChatMessage(fields)), QStringLiteral("c-1"));
    fields.id = QStringLiteral("m-1");
    EXPECT_EQ(voiceKeyOf(ChatMessage(fields)), QStringLiteral("m-1"));
    fields.setAttachmentId(QStringLiteral("  "));
    EXPECT_EQ(voiceKeyOf(ChatMessage(fields)), QStringLiteral("m-1")) << "a blank attachment id does not count";
    // The blanks are cut off, so the key equals the one from an unpadded id.
    fields.setAttachmentId(QStringLiteral(" f-1 "));
    EXPECT_EQ(voiceKeyOf(ChatMessage(fields)), QStringLiteral("f-1"));
    EXPECT_EQ(toString(VoicePlaybackOutcome::unchanged), QStringLiteral("VoicePlaybackOutcome.unchanged"));
    EXPECT_EQ(toString(VoicePlaybackOutcome::started), QStringLiteral("VoicePlaybackOutcome.started"));
}

TEST(ZoomRules, ADoubleTapZoomsAroundThePointAndBackAboveTheThreshold)
{
    // Scaling by 2.5 alone would carry (400, 300) to (1000, 750), so the target must also shift by
    // (-600, -450) to hold the point in place.
    const ZoomTransform zoomed = doubleTapTarget(ZoomTransform(), QPointF(400, 300));
    EXPECT_EQ(zoomed.scale, 2.5);
    EXPECT_EQ(zoomed.map(QPointF(400, 300)), QPointF(400, 300)) << "the tapped point stays where it is";
    // Without a point there is no shift, and the zoom grows from the top left corner.
    EXPECT_EQ(doubleTapTarget(ZoomTransform(), std::nullopt), (ZoomTransform{2.5, QPointF()}));
    EXPECT_EQ(doubleTapTarget(zoomed, QPointF(1, 1)), ZoomTransform());
    // The limit itself does not count as zoomed: 1.06 goes back to the identity, while exactly
    // 1.05 zooms in as from rest.
    EXPECT_EQ(doubleTapTarget(ZoomTransform{1.06, QPointF()}, QPointF(1, 1)), ZoomTransform());
    EXPECT_EQ(doubleTapTarget(ZoomTransform{1.05, QPointF()}, QPointF(2, 2)).scale, 2.5);
}
