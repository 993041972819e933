// The group call's views offscreen over real calls: the tile's content,
// marks, ring and name; the overflow cell; the not-joined strip; the
// header's status line; the controls; the body's tile list, layout,
// strip, badge and empty states; renders in both themes and languages.

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/calls/views/call_control_button.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/group_calls/views/group_call_body.h"
#include "lib/group_calls/views/group_call_header.h"
#include "lib/group_calls/views/group_call_marks.h"
#include "lib/group_calls/views/group_video_tile.h"
#include "lib/group_calls/views/not_joined_strip.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/group_calls/views/group_call_view_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

using Mark = GroupVideoTile::Mark;
using Content = GroupVideoTile::Content;
using Q = ParticipantNetworkQuality;

// The other fields keep their defaults, so each case sets only what it is about.
GroupVideoTileArgs tileArgs(const UserSummary& user)
{
    GroupVideoTileArgs args;
    args.user = user;
    return args;
}

// Compares channel by channel, since scaling and gradients shift a colour a little. With the
// default of 8, a red of 32 matches anything from 24 to 40; alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Counts columns as the distinct left edges. This also holds the last row to the grid: five tiles
// in three columns leave two in the second row, and if those were centred on their own, they would
// add new edges and the count would be wrong.
QSet<int> columnsOf(const QList<GroupVideoTile*>& tiles)
{
    QSet<int> xs;
    for (const GroupVideoTile* tile : tiles)
        xs.insert(tile->x());
    return xs;
}

QStringList tileIds(const GroupCallBody& body)
{
    QStringList ids;
    for (const GroupCallTileEntry& entry : body.entries())
        ids << entry.user->id;
    return ids;
}

// The call's record: the people who joined, then those still being rung.
CallRecord invitedRecord(const QList<UserSummary>& joined, const QStringList& invited)
{
    // Mode and status describe a running call, so that applying the record to an ongoing call
    // leaves it ongoing.
    CallRecord record;
    record.id = QStringLiteral("call-1");
    record.mode = QStringLiteral("SFU");
    record.status = QStringLiteral("ONGOING");
    const auto add = [&record](const QString& id, const char* status, std::optional<UserBriefDto> user) {
        CallParticipant entry;
        entry.userId = id;
        entry.status = QString::fromLatin1(status);
        entry.user = std::move(user);
        record.participants << entry;
    };
    for (const UserSummary& user : joined) {
        UserBriefDto brief;
        brief.id = user->id;
        brief.displayName = user->displayName;
        add(user->id, "JOINED", brief);
    }
    // The invited carry no user data, so their id is the only thing a view can show for them. The
    // strip's test depends on this.
    for (const QString& id : invited)
        add(id, "INVITED", std::nullopt);
    return record;
}

// ---- The tile

TEST_F(GroupCallViewTest, TheTilesMarkShowsMuteOverTheNetworkAndMovesLeftOfTheFlipButton)
{
    struct Case {
        bool muted;
        Q quality;
        Mark mark;
    };
    // Mute hides any network mark, even for a lost link. Without mute, only poor and lost have a
    // mark; good and unknown both show none, so a quality not yet measured does not look like a
    // problem.
    const Case cases[] = {
        {true, Q::poor, Mark::muted},       {true, Q::lost, Mark::muted}, {false, Q::lost, Mark::signalLost},
        {false, Q::poor, Mark::signalPoor}, {false, Q::good, Mark::none}, {false, Q::unknown, Mark::none},
        {true, Q::good, Mark::muted},
    };
    for (const Case& c : cases) {
        GroupVideoTileArgs args = tileArgs(person("u-bob", "Bob"));
        args.muted = c.muted;
        args.quality = c.quality;
        GroupVideoTile tile(args);
        // 160 by 232 is close to the 0.69 ratio that the grid gives its cells (160 / 232 =
        // 0.6897), so the tile is tested in its usual shape.
        tile.resize(160, 232);
        tile.show();
        EXPECT_EQ(tile.mark(), c.mark) << c.muted << int(c.quality);
    }
    GroupVideoTileArgs args = tileArgs(person("u-bob", "Bob"));
    args.muted = true;
    GroupVideoTile tile(args);
    tile.resize(160, 232);
    tile.show();
    EXPECT_EQ(tile.flipButton(), nullptr);
    // The mark is 20 px wide and 6 from the edge, so its left side is at 160 - 6 - 20 = 134.
    EXPECT_EQ(tile.markRect(), QRect(160 - 6 - 20, 6, 20, 20)) << "top right without a flip button";

    int flips = 0;
    // There is no separate switch for the button: setting the handler makes it appear on the
    // existing tile, and the mark has to give up the right-hand corner.
    args.onFlip = [&flips] { ++flips; };
    tile.setArgs(args);
    ASSERT_NE(tile.flipButton(), nullptr);
    // 30 px wide and 8 from the edge: x is 160 - 8 - 30 = 122, where the mark at 134 would have
    // lain on top of it.
    EXPECT_EQ(tile.flipButton()->geometry(), QRect(160 - 8 - 30, 8, 30, 30));
    EXPECT_EQ(tile.markRect(), QRect(6, 6, 20, 20)) << "top left beside a flip button";
    EXPECT_EQ(tile.flipButton()->toolTip(), "Flip");
    tile.flipButton()->click();
    EXPECT_EQ(flips, 1);
    // The tile gets no new args here; the tooltip has to follow the language by itself.
    setLanguage("zh");
    EXPECT_EQ(tile.flipButton()->toolTip(), "翻转");
}

TEST_F(GroupCallViewTest, TheTilesContentRingAndName)
{
    VideoRenderer* video = camera(QColor(0x20, 0x80, 0x40));
    struct Case {
        const char* name;
        UserSummary user;
        bool withVideo;
        Content content;
    };
    // Listed by precedence. Ann has an avatar in both of her cases, so the first shows that a
    // video beats it and the third that the avatar comes back without one. Bob has neither and
    // gets the placeholder.
    const Case cases[] = {
        {"video wins", person("u-a", "Ann", "https://a/ann.png"), true, Content::video},
        {"deleted", person("u-d", "", {}, true), false, Content::deletedAvatar},
        {"avatar", person("u-a", "Ann", "https://a/ann.png"), false, Content::avatarImage},
        {"placeholder", person("u-b", "Bob"), false, Content::placeholder},
    };
    for (const Case& c : cases) {
        GroupVideoTileArgs args = tileArgs(c.user);
        if (c.withVideo)
            args.video = video;
        GroupVideoTile tile(args);
        tile.resize(160, 232);
        tile.show();
        EXPECT_EQ(tile.content(), c.content) << c.name;
        // The accessors double as a check that the unused widgets are absent: each gives null
        // unless its own kind of content is the one shown.
        EXPECT_EQ(tile.placeholder() != nullptr, c.content == Content::placeholder) << c.name;
        EXPECT_EQ(tile.image() != nullptr, c.content == Content::avatarImage) << c.name;
        if (c.content == Content::deletedAvatar) {
            ASSERT_NE(tile.deletedAvatar(), nullptr);
            EXPECT_EQ(tile.deletedAvatar()->look(), UserAvatar::Look::Deleted);
            EXPECT_EQ(tile.deletedAvatar()->size(), QSize(48, 48));
        }
    }

    // The video covers the tile: its colour in the middle and at the sides.
    GroupVideoTileArgs withVideo = tileArgs(person("u-a", "Ann"));
    withVideo.video = video;
    GroupVideoTile videoTile(withVideo);
    videoTile.resize(160, 232);
    videoTile.show();
    const QImage shown = videoTile.grab().toImage();
    // To cover 160 x 232, the 320 x 180 frame is scaled by 232 / 180 to about 412 px wide and cut
    // at the sides. Fitted inside instead, it would be only 90 px high, from about y = 71 to 161,
    // and the rows at 40 and 4 would miss it. Both points also lie clear of the circle in the
    // middle.
    EXPECT_TRUE(near(shown.pixelColor(2, 40), QColor(0x20, 0x80, 0x40))) << "cover fills the width";
    EXPECT_TRUE(near(shown.pixelColor(80, 4), QColor(0x20, 0x80, 0x40)));
    // The frame has its plain colour down here too, so a lower lightness can come only from the
    // shade laid over it.
    EXPECT_LT(shown.pixelColor(80, 228).lightness(), QColor(0x20, 0x80, 0x40).lightness()) << "the shade at the bottom";

    // The renderer goes with its room: the placeholder takes its place.
    auto passing = std::make_unique<VideoRenderer>();
    // This renderer is made by hand and not by camera(), because the test must be able to destroy
    // it while the tile is still using it.
    GroupVideoTileArgs fleeting = tileArgs(person("u-f", "Fay"));
    fleeting.video = passing.get();
    GroupVideoTile gone(fleeting);
    gone.resize(160, 232);
    gone.show();
    EXPECT_EQ(gone.content(), Content::video);
    EXPECT_EQ(gone.placeholder(), nullptr);
    passing.reset();
    // Waits with the event loop running, as the tile need not swap its content within the
    // renderer's destructor. Without the ASSERT a failure would lead to a null placeholder being
    // used below.
    ASSERT_TRUE(waitUntil([&] { return gone.placeholder() != nullptr; }));
    EXPECT_EQ(gone.content(), Content::placeholder);
    EXPECT_EQ(gone.placeholder()->geometry(), gone.rect());

    // Speaking: the blue ring inside the edge, the content inset by 3.
    GroupVideoTileArgs speaking = tileArgs(person("u-b", "Bob"));
    speaking.speaking = true;
    GroupVideoTile ringed(speaking);
    ringed.resize(160, 232);
    ringed.show();
    EXPECT_TRUE(ringed.hasRing());
    // 3 px off each side: 160 - 6 = 154 wide and 232 - 6 = 226 high.
    EXPECT_EQ(ringed.contentRect(), QRect(3, 3, 154, 226));
    EXPECT_EQ(ringed.placeholder()->geometry(), QRect(3, 3, 154, 226));
    const QImage ring = ringed.grab().toImage();
    // One pixel in from the left and halfway down (232 / 2 = 116) lies inside the 3 px ring and
    // away from the corners, so the colour can be compared exactly, without a tolerance.
    EXPECT_EQ(ring.pixelColor(1, 116).rgb(), callAccentColor(&ringed).rgb());
    speaking.speaking = false;
    ringed.setArgs(speaking);
    EXPECT_EQ(ringed.contentRect(), ringed.rect());
    // The same pixel again: once the ring is gone, the content grows back over it.
    EXPECT_NE(ringed.grab().toImage().pixelColor(1, 116).rgb(), callAccentColor(&ringed).rgb());

    // The name: "You" / "你" for me, the display name else, at most 142 wide.
    GroupVideoTileArgs mine = tileArgs(person("u-me", "Zed"));
    // The record says "Zed", so "You" below shows that isMe wins over the display name.
    mine.isMe = true;
    GroupVideoTile me(mine);
    // Wide enough at 300 that the name's own limit of 142 cuts the text and not the tile's edge.
    me.resize(300, 400);
    me.show();
    EXPECT_EQ(me.nameText(), "You");
    EXPECT_EQ(me.nameRect().topLeft(), QPoint(6, 400 - 6 - 18));
    GroupVideoTile longName(tileArgs(person("u-l", QString(60, QLatin1Char('W')))));
    longName.resize(300, 400);
    longName.show();
    EXPECT_LE(longName.nameRect().width(), GroupVideoTile::kNameMaxWidth);
    // The lower bound makes sure the text uses the room it has. The cut falls between letters, so
    // the width may stop a little short of 142, but by less than 20.
    EXPECT_GT(longName.nameRect().width(), GroupVideoTile::kNameMaxWidth - 20);
    EXPECT_TRUE(longName.shownName().endsWith(QChar(0x2026))) << "one line, cut short";
    EXPECT_EQ(me.shownName(), "You");
    setLanguage("zh");
    EXPECT_EQ(me.nameText(), "你");
}

TEST_F(GroupCallViewTest, ThePlaceholderIsOneHueForOneNameAndCentresTheAvatar)
{
    // Two people with different ids and one name: the equal colours below show that the hue comes
    // from the name and not from the id.
    const UserSummary bob = person("u-1", "Bob");
    const UserSummary otherBob = person("u-2", "Bob");
    const UserSummary alice = person("u-3", "Alice");
    EXPECT_EQ(GroupTilePlaceholder::firstColour(bob), GroupTilePlaceholder::firstColour(otherBob))
        << "the same display name, the same hue";
    EXPECT_NE(GroupTilePlaceholder::firstColour(bob), GroupTilePlaceholder::firstColour(alice));
    const QColor first = GroupTilePlaceholder::firstColour(bob);
    const QColor second = GroupTilePlaceholder::secondColour(bob);
    // Both colours share the hue that groupPlaceholderHue gives for the name. For the second, the
    // lightness drops from 0.38 to 0.18, which makes a gradient within one hue.
    EXPECT_EQ(first.hslHue(), groupPlaceholderHue(QStringLiteral("Bob")));
    EXPECT_NEAR(first.hslSaturationF(), 0.26, 0.01);
    EXPECT_NEAR(first.lightnessF(), 0.38, 0.01);
    EXPECT_EQ(second.hslHue(), first.hslHue());
    EXPECT_NEAR(second.lightnessF(), 0.18, 0.01);

    GroupTilePlaceholder placeholder(bob);
    placeholder.resize(200, 290);
    placeholder.show();
    // Centred in 200 x 290: (200 - 48) / 2 = 76 and (290 - 48) / 2 = 121.
    EXPECT_EQ(placeholder.avatar()->geometry(), QRect(76, 121, 48, 48));
    EXPECT_EQ(placeholder.avatar()->config().name, "Bob");
    const QImage image = placeholder.grab().toImage();
    // Sampled one pixel in from opposite corners, where a diagonal gradient has hardly left its
    // end colours and stays within the tolerance.
    EXPECT_TRUE(near(image.pixelColor(1, 1), first)) << "the first colour at the top left";
    EXPECT_TRUE(near(image.pixelColor(198, 288), second)) << "the second at the bottom right";
}

TEST_F(GroupCallViewTest, TheOverflowCellShowsTwoAvatarsAndItsText)
{
    // Three people but room for two avatars: the third is counted in the text only. The tile shows
    // the text as given and does not work out the number.
    MoreParticipantsTile more(others(3), QStringLiteral("+3 more"));
    more.resize(160, 232);
    more.show();
    const QList<UserAvatar*> avatars = more.avatars();
    ASSERT_EQ(avatars.size(), 2) << "the first two hidden people";
    EXPECT_EQ(avatars.at(0)->size(), QSize(36, 36));
    // Avatars of 36 px placed 24 apart overlap by 12. Both positions are mapped to the tile, since
    // an avatar's own x() is relative to its direct parent.
    EXPECT_EQ(avatars.at(1)->mapTo(&more, QPoint()).x() - avatars.at(0)->mapTo(&more, QPoint()).x(), 24);
    EXPECT_EQ(avatars.at(0)->config().name, "Bob");
    EXPECT_EQ(more.text(), "+3 more");
    // findChild returns the first label it meets, so this relies on the text being the tile's only
    // QLabel, or at least the first.
    const QLabel* label = more.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->font().bold());
    // The avatar's top plus its 36 px plus 2 px of ring gives the ring's lower edge, and the gap
    // is measured from there.
    EXPECT_EQ(label->y() - (avatars.at(0)->mapTo(&more, QPoint()).y() + 36 + 2), 10) << "10 below the ring";
}

// ---- The strip

TEST_F(GroupCallViewTest, TheStripShowsAChipPerPersonAndItsLabelInBothLanguages)
{
    NotJoinedStrip strip({person("u-1", "Bob"), person("u-2", "Carol", {}, false)});
    strip.resize(360, 48);
    strip.show();
    EXPECT_EQ(strip.height(), 48);
    ASSERT_EQ(strip.chips().size(), 2);
    EXPECT_EQ(strip.chips().at(0)->nameLabel()->text(), "Bob");
    EXPECT_TRUE(strip.chips().at(0)->nameLabel()->font().bold());
    EXPECT_EQ(strip.chips().at(0)->height(), 32);
    EXPECT_EQ(strip.chips().at(0)->avatar()->size(), QSize(24, 24));
    EXPECT_EQ(strip.label()->text(), "Not joined");
    // The strip is already built; its label has to change in place.
    setLanguage("zh");
    EXPECT_EQ(strip.label()->text(), "尚未加入");
    EXPECT_GE(strip.label()->x(), strip.scrollArea()->geometry().right() + 10) << "10 after the chips";
}

// ---- The header and the controls

TEST_F(GroupCallViewTest, TheHeadersStatusLineButtonsAndDot)
{
    struct Case {
        int count;
        const char* status;
        GroupConnectionQuality quality;
        bool chinese;
        const char* line;
    };
    // Reconnecting replaces the whole line, count and time included. Disconnected does not: it
    // keeps the normal line, and only the dot tells of it. An empty status drops the separator as
    // well, so no " · " is left hanging.
    const Case cases[] = {
        {3, "02:15", GroupConnectionQuality::excellent, false, "3 participants · 02:15"},
        {3, "", GroupConnectionQuality::excellent, false, "3 participants"},
        {3, "02:15", GroupConnectionQuality::excellent, true, "3 人参与 · 02:15"},
        {3, "02:15", GroupConnectionQuality::reconnecting, false, "Reconnecting…"},
        {3, "02:15", GroupConnectionQuality::reconnecting, true, "正在重连…"},
        {0, "Calling…", GroupConnectionQuality::disconnected, false, "0 participants · Calling…"},
    };
    // Decoded as UTF-8 because the texts hold characters outside Latin-1, such as "…" and the
    // Chinese ones.
    for (const Case& c : cases)
        EXPECT_EQ(groupCallHeaderStatusLine(c.count, QString::fromUtf8(c.status), c.quality, c.chinese),
                  QString::fromUtf8(c.line));

    int minimised = 0;
    int added = 0;
    GroupCallHeaderArgs args;
    args.title = QStringLiteral("Team");
    args.count = 4;
    args.statusText = QStringLiteral("00:07");
    args.onMinimize = [&minimised] { ++minimised; };
    args.onAddPeople = [&added] { ++added; };
    GroupCallHeader header(args);
    header.resize(400, 90);
    header.show();
    EXPECT_EQ(header.titleLabel()->text(), "Team");
    EXPECT_EQ(header.statusLabel()->text(), "4 participants · 00:07");
    EXPECT_EQ(header.minimizeButton()->size(), QSize(40, 40));
    EXPECT_EQ(header.minimizeButton()->geometry().topLeft().x(), 12);
    EXPECT_EQ(header.minimizeButton()->toolTip(), "Minimize call");
    EXPECT_EQ(header.addPeopleButton()->toolTip(), "Add people");
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a margin of 20 in
    // a width of 400 gives 379.
    EXPECT_EQ(header.addPeopleButton()->geometry().right(), 400 - 20 - 1);
    EXPECT_EQ(header.dot()->colour(), kCallGreen);
    header.minimizeButton()->click();
    header.addPeopleButton()->click();
    EXPECT_EQ(minimised, 1);
    EXPECT_EQ(added, 1);

    args.quality = GroupConnectionQuality::reconnecting;
    header.setArgs(args);
    // Count and status text are still in the args; they are only covered by the message and come
    // back below, once the quality is no longer reconnecting.
    EXPECT_EQ(header.statusLabel()->text(), "Reconnecting…");
    EXPECT_EQ(header.dot()->colour(), kCallAmber);
    args.quality = GroupConnectionQuality::disconnected;
    header.setArgs(args);
    EXPECT_EQ(header.dot()->colour(), kCallRed);
    setLanguage("zh");
    EXPECT_EQ(header.minimizeButton()->toolTip(), "最小化通话");
    EXPECT_EQ(header.addPeopleButton()->toolTip(), "添加成员");
    EXPECT_EQ(header.statusLabel()->text(), "4 人参与 · 00:07");

    // A long title is cut short on one line.
    args.title = QString(80, QLatin1Char('T'));
    // The full title stays in the args, and the label holds the shortened text, so the label's
    // text depends on the width of 400 set above.
    header.setArgs(args);
    EXPECT_TRUE(header.titleLabel()->text().endsWith(QChar(0x2026)));
}

TEST_F(GroupCallViewTest, TheControlsByCallTypeAndTheirTaps)
{
    auto voice = makeCall(others(2));
    int ended = 0;
    int added = 0;
    // The view does not end the call or add people itself; it only passes those taps to the two
    // callbacks. Mute, further down, acts on the call directly.
    GroupCallControls voiceControls(
        voice, [&added] { ++added; }, [&ended] { ++ended; });
    EXPECT_EQ(voiceControls.videoButton(), nullptr) << "no Video button in a voice call";
    QStringList labels;
    for (const CallControlButton* button : voiceControls.buttons()) {
        labels << button->fields().label;
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(labels, (QStringList{"Mute", "Speaker", "End call", "Add people"}));
    const CallControlButton::Fields& end = voiceControls.endButton()->fields();
    EXPECT_EQ(end.diameter, 66);
    EXPECT_EQ(end.iconSize, 30);
    // Negative moves up: the larger End call button, 66 against 58, sits 4 px higher than its
    // neighbours.
    EXPECT_EQ(end.offsetY, -4);
    EXPECT_EQ(end.background, kCallRed);
    EXPECT_FALSE(end.active);
    EXPECT_EQ(voiceControls.muteButton()->fields().diameter, 58);
    // Active means that the microphone is on, so the highlight goes out when muted; the speaker
    // starts without it.
    EXPECT_TRUE(voiceControls.muteButton()->fields().active) << "highlighted while not muted";
    EXPECT_EQ(voiceControls.muteButton()->fields().icon, CallIcon::microphone);
    EXPECT_FALSE(voiceControls.speakerButton()->fields().active);
    EXPECT_EQ(voiceControls.layout()->contentsMargins(), QMargins(8, 4, 8, 46));

    voiceControls.endButton()->click();
    voiceControls.addPeopleButton()->click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(added, 1);
    voiceControls.muteButton()->click();
    // The tap starts a coroutine on the call, so the state changes some turns of the event loop
    // later. The button's icon and highlight are read only once the call reports that it is muted.
    ASSERT_TRUE(waitUntil([&] { return voice->muted(); }));
    EXPECT_EQ(voiceControls.muteButton()->fields().icon, CallIcon::microphoneOff);
    EXPECT_FALSE(voiceControls.muteButton()->fields().active);
    EXPECT_EQ(voiceControls.muteButton()->fields().label, "Mute") << "the same label in both states";
    voiceControls.muteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !voice->muted(); }));

    auto video = makeCall(others(2), QStringLiteral("VIDEO"));
    // Empty callbacks do not remove their buttons: End call and Add people are still in the list
    // checked below.
    GroupCallControls videoControls(video, {}, {});
    ASSERT_NE(videoControls.videoButton(), nullptr);
    // Counted from zero: Mute 0, Speaker 1, End call 2, Video 3, and Add people moves to 4.
    EXPECT_EQ(videoControls.buttons().indexOf(videoControls.videoButton()), 3) << "after End call";
    EXPECT_EQ(videoControls.videoButton()->fields().icon, CallIcon::cameraOff);
    EXPECT_FALSE(videoControls.videoButton()->fields().active);
    setLanguage("zh");
    labels.clear();
    for (const CallControlButton* button : videoControls.buttons())
        labels << button->fields().label;
    EXPECT_EQ(labels, (QStringList{"静音", "扬声器", "结束通话", "视频", "添加成员"}));
}

// ---- The body

TEST_F(GroupCallViewTest, TheBodysTilesFollowTheCall)
{
    // Ringing, nobody joined: the spinner and no tile, not even mine.
    auto ringing = makeCall({});
    ringing->setStatus(GroupCallStatus::ringing);
    // The status is set before the body is built, so this checks the body's first look and not a
    // change of it.
    GroupCallBody empty(ringing);
    empty.resize(360, 520);
    empty.show();
    EXPECT_EQ(empty.look(), GroupCallBody::Look::spinner);
    EXPECT_TRUE(empty.tiles().isEmpty());
    EXPECT_TRUE(empty.spinner()->isVisible());
    EXPECT_EQ(empty.spinner()->strokeWidth(), 2);

    // One participant listed: theirs, then mine "You", centred at 0.69.
    auto one = makeCall({person("u-bob", "Bob")});
    GroupCallBody single(one);
    single.resize(360, 520);
    single.show();
    EXPECT_EQ(tileIds(single), (QStringList{"u-bob", "u-me"}));
    ASSERT_EQ(single.tiles().size(), 2);
    EXPECT_EQ(single.tiles().last()->nameText(), "You");
    // Two tiles share one column and take the full width, without the 0.69 ratio: (520 - 8) / 2 =
    // 256 each, and the second starts at 256 + 8 = 264.
    EXPECT_EQ(single.tiles().at(0)->geometry(), QRect(0, 0, 360, 256)) << "two stacked, half the height less 8";
    EXPECT_EQ(single.tiles().at(1)->geometry(), QRect(0, 264, 360, 256));

    // Ongoing alone: my tile only, centred with the ratio.
    auto alone = makeCall({});
    alone->setStatus(GroupCallStatus::ongoing);
    GroupCallBody mine(alone);
    mine.resize(360, 520);
    mine.show();
    ASSERT_EQ(mine.tiles().size(), 1);
    const QRect cell = mine.tiles().first()->geometry();
    EXPECT_EQ(cell.height(), 520);
    // The height sets the limit: 520 * 0.69 = 358.8, cut to 358, which just fits in 360. The rest
    // of the width is split between the two sides.
    EXPECT_EQ(cell.width(), int(520 * 0.69));
    EXPECT_EQ(cell.center().x(), QRect(0, 0, 360, 520).center().x());

    // Ongoing with the server listing me: me once, last.
    auto listed = makeCall({person("u-me", "Me myself"), person("u-bob", "Bob")});
    listed->setStatus(GroupCallStatus::ongoing);
    GroupCallBody body(listed);
    // This body is neither sized nor shown. Entries, names and marks have to be right without a
    // layout pass.
    EXPECT_EQ(tileIds(body), (QStringList{"u-bob", "u-me"}));
    EXPECT_EQ(body.tiles().last()->nameText(), "You");
    setLanguage("zh");
    EXPECT_EQ(body.tiles().last()->nameText(), "你");

    // My own marks: muted, and a lost link while reconnecting.
    setLanguage("en");
    // runTask returns when the toggle is done, and the body must have followed the call's change
    // by then; nothing refreshes it by hand.
    runTask(listed->toggleMicrophone(true));
    EXPECT_EQ(body.tiles().last()->mark(), Mark::muted);
    runTask(listed->toggleMicrophone(false));
    EXPECT_EQ(body.tiles().last()->mark(), Mark::none);
    listed->onConnectionChanged(false);
    ASSERT_EQ(listed->connectionQuality(), GroupConnectionQuality::reconnecting);
    // My link to the room is the one that dropped, so the body gives my tile the quality "lost"
    // while the call is reconnecting and leaves Bob's alone.
    EXPECT_EQ(body.tiles().last()->args().quality, Q::lost);
    EXPECT_EQ(body.tiles().last()->mark(), Mark::signalLost);
    EXPECT_EQ(body.tiles().first()->mark(), Mark::none) << "the others keep their own quality";
}

TEST_F(GroupCallViewTest, TheBodysGridStripAndBadgeByTheNumberOfPeople)
{
    struct Case {
        int others;  // plus me
        int tiles;
        int columns;
        bool more;
        int badge;  // 0: none
    };
    // Add me to the first number. Eight others make nine people: all get a tile, and the badge
    // says 9. Nine others make ten: the ninth cell turns into the overflow cell, so there are
    // fewer tiles, 8, while the badge says 10.
    const Case cases[] = {
        {3, 4, 2, false, 0}, {4, 5, 3, false, 0}, {7, 8, 3, false, 0}, {8, 9, 3, false, 9}, {9, 8, 3, true, 10},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since the checks in the loop do not say which
        // one they belong to.
        SCOPED_TRACE(c.others);
        auto call = makeCall(others(c.others));
        call->setStatus(GroupCallStatus::ongoing);
        GroupCallBody body(call);
        body.resize(420, 760);
        body.show();
        EXPECT_EQ(body.tiles().size(), c.tiles);
        EXPECT_EQ(columnsOf(body.tiles()).size(), c.columns);
        EXPECT_EQ(body.moreTile() != nullptr, c.more);
        EXPECT_EQ(body.badge() ? body.badge()->count() : 0, c.badge);
        // 8 px between the cells.
        EXPECT_EQ(body.tiles().at(1)->x() - body.tiles().at(0)->geometry().right() - 1, 8);
        // The sides are whole pixels, so the ratio can only be met to within a small tolerance.
        EXPECT_NEAR(double(body.tiles().first()->width()) / body.tiles().first()->height(), 0.69, 0.01);
        if (c.more) {
            EXPECT_EQ(body.moreTile()->text(), "+2 more");
            ASSERT_EQ(body.moreTile()->avatars().size(), 2);
            EXPECT_EQ(body.moreTile()->avatars().at(1)->config().name, "You") << "me among the hidden";
            EXPECT_EQ(body.moreTile()->geometry().size(), body.tiles().first()->size()) << "the ninth cell";
            EXPECT_EQ(body.badge()->text(), "Call full · 10/9");
        }
        if (c.badge) {
            EXPECT_EQ(body.badge()->geometry().bottom(), body.height() - 1) << "the badge at the bottom";
        }
    }

    setLanguage("zh");
    // Ten others and me make 11; eight are shown, so 11 - 8 = 3 are left for the overflow cell.
    auto full = makeCall(others(10));
    full->setStatus(GroupCallStatus::ongoing);
    GroupCallBody body(full);
    ASSERT_NE(body.moreTile(), nullptr);
    EXPECT_EQ(body.moreTile()->text(), "另外 3 人");

    // The invited who have not joined: the strip above the badge.
    setLanguage("en");
    // Neither in alphabetical order nor in its reverse, so a view that sorted the chips would fail
    // the comparison.
    const QStringList late{"u-z", "u-late", "u-a", "u-m"};
    full->applyCallRecord(invitedRecord(others(10), late));
    // The record lists 14 people, but the four invited must not become participants, or they would
    // get tiles as well as chips.
    ASSERT_EQ(full->participants().size(), 10);
    // This body has not had a size until now, and the positions checked below need a layout.
    body.resize(420, 760);
    body.show();
    ASSERT_NE(body.strip(), nullptr);
    QStringList chips;
    for (const NotJoinedChip* chip : body.strip()->chips())
        chips << chip->nameLabel()->text();
    EXPECT_EQ(chips, late) << "unknown users by their ids, in the order they were invited";
    ASSERT_NE(body.badge(), nullptr);
    // bottom() is the last pixel inside, so + 1 gives the edge and + 8 the gap down to the badge.
    EXPECT_EQ(body.strip()->geometry().bottom() + 1 + 8, body.badge()->y());
    // At most, not exactly: the tiles keep their ratio and may leave more room than the 8 px above
    // the strip.
    for (const GroupVideoTile* tile : body.tiles())
        EXPECT_LE(tile->geometry().bottom() + 1 + 8, body.strip()->y());
}

TEST_F(GroupCallViewTest, TheBodyWithNobodyToShow)
{
    struct Case {
        const char* key;
        const char* en;
        const char* zh;
    };
    // The last key stands for those without a text of their own, which fall back to the general
    // "Failed to start call".
    const Case cases[] = {
        {"callConnectionFailed", "Connection failed", "连接失败"},
        {"callEnded", "This call has ended", "通话已结束"},
        {"callFull", "The call is full with 9 people; you can't add anyone now.", "通话已满9人，暂时无法添加成员"},
        {"callTypeConflict", "An active call already uses a different call type. End it before starting a video call.",
         "当前通话类型不同，请先结束当前通话后再发起视频通话。"},
        {"callNoAnswer", "No answer", "无人接听"},
        {"microphonePermissionRequired", "Failed to start call", "发起通话失败"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groupCallFailureText(QString::fromLatin1(c.key), false), QString::fromUtf8(c.en));
        EXPECT_EQ(groupCallFailureText(QString::fromLatin1(c.key), true), QString::fromUtf8(c.zh));
    }

    // Idle and asking for permissions: the spinner.
    auto starting = makeCall({});
    // One body goes through all the states below, so each check also shows that it follows a
    // change of status.
    GroupCallBody body(starting);
    body.resize(360, 520);
    body.show();
    EXPECT_EQ(body.look(), GroupCallBody::Look::spinner);
    starting->setStatus(GroupCallStatus::requestingPermission);
    EXPECT_EQ(body.look(), GroupCallBody::Look::spinner);
    // Ended, and failed without a key: no participants.
    for (const GroupCallStatus status : {GroupCallStatus::ended, GroupCallStatus::failed}) {
        starting->setStatus(status);
        EXPECT_EQ(body.look(), GroupCallBody::Look::message);
        // Setting the status directly leaves no error key, and a failed call without one reads
        // just like an ended call.
        EXPECT_EQ(body.messageLabel()->text(), "No participants in call");
        EXPECT_TRUE(body.tiles().isEmpty());
    }
    setLanguage("zh");
    EXPECT_EQ(body.messageLabel()->text(), "暂无参与者");
    // The label fills the body less 16 px on each side, 328 x 488, whatever the length of its
    // text.
    EXPECT_EQ(body.messageLabel()->geometry(), QRect(16, 16, 360 - 32, 520 - 32)) << "16 px of padding";

    // A call that failed with a key: the key's text, here any other key's.
    setLanguage("en");
    const auto platform = std::make_shared<ScriptedPermissionBackend>();
    platform->setStatus(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    // Has to be in place before makeCall, which copies the member into the call's dependencies.
    permissions = std::make_shared<PermissionService>(platform);
    auto refused = makeCall({});
    GroupCallBody refusedBody(refused);
    refusedBody.resize(360, 520);
    refusedBody.show();
    // The refusal is part of the result: false comes back, and the call has moved itself to failed
    // with a key. Both are asserted before the body is looked at.
    EXPECT_FALSE(runTask(refused->checkPermissions()));
    ASSERT_EQ(refused->status(), GroupCallStatus::failed);
    // This key is not in the table above; it shows that the general text also reaches the label.
    ASSERT_EQ(refused->errorKey(), QStringLiteral("microphonePermanentlyDenied"));
    EXPECT_EQ(refusedBody.look(), GroupCallBody::Look::message);
    EXPECT_EQ(refusedBody.messageLabel()->text(), "Failed to start call");
    setLanguage("zh");
    EXPECT_EQ(refusedBody.messageLabel()->text(), "发起通话失败");

    // Nobody answered: the call ends with the no-answer key and shows nobody.
    setLanguage("en");
    auto unanswered = makeCall({});
    unanswered->setStatus(GroupCallStatus::ringing);
    GroupCallBody waiting(unanswered);
    // The timer runs on the manual clock, so advancing by the timeout fires it at once and the
    // test does not really wait.
    unanswered->startNoAnswerTimer();
    clock->advance(GroupCall::kNoAnswerTimeout);
    EXPECT_EQ(unanswered->errorKey(), QStringLiteral("callNoAnswer"));
    EXPECT_EQ(unanswered->status(), GroupCallStatus::ended) << "the call leaves when nobody answers";
    EXPECT_EQ(waiting.look(), GroupCallBody::Look::message);
    // The call has a key, yet the body shows the plain text: the key's own text is for a failed
    // call, and this one has ended. "No answer" is therefore not expected here.
    EXPECT_EQ(waiting.messageLabel()->text(), "No participants in call");
    EXPECT_TRUE(waiting.tiles().isEmpty());
}

TEST_F(GroupCallViewTest, VideoOnlyInAVideoCallAndTheFlipOnlyOnMine)
{
    VideoRenderer* mine = camera(QColor(0x40, 0x40, 0xC0));
    VideoRenderer* bobs = camera(QColor(0xC0, 0x40, 0x40));
    cameras->local = mine;
    // "u-0" is Bob, the first of others(); Carol, "u-1", is left out on purpose and must get no
    // video.
    cameras->remote.insert(QStringLiteral("u-0"), bobs);

    auto voice = makeCall(others(2));
    GroupCallBody voiceBody(voice);
    voiceBody.resize(360, 520);
    voiceBody.show();
    ASSERT_EQ(voiceBody.tiles().size(), 3);
    for (const GroupVideoTile* tile : voiceBody.tiles()) {
        // The cameras are already in the script, so the call type alone must keep the pictures
        // away.
        EXPECT_NE(tile->content(), Content::video) << "no video in a voice call, though the room holds tracks";
        EXPECT_EQ(tile->flipButton(), nullptr);
    }

    auto video = makeCall(others(2), QStringLiteral("VIDEO"));
    GroupCallBody videoBody(video);
    videoBody.resize(360, 520);
    videoBody.show();
    ASSERT_EQ(videoBody.tiles().size(), 3);
    // The very renderer from the script reaches the tile, which shows that participants are
    // matched to tracks by their user id.
    EXPECT_EQ(videoBody.tiles().at(0)->args().video, bobs);
    EXPECT_EQ(videoBody.tiles().at(0)->content(), Content::video);
    EXPECT_EQ(videoBody.tiles().at(1)->content(), Content::placeholder) << "Carol sends no video";
    EXPECT_EQ(videoBody.tiles().at(2)->args().video, mine);
    EXPECT_EQ(videoBody.tiles().at(0)->flipButton(), nullptr);
    EXPECT_NE(videoBody.tiles().at(2)->flipButton(), nullptr) << "my own tile flips my camera";

    // The camera going off (the room no longer has it) on the next change.
    cameras->local = nullptr;
    // Changing the script tells nobody. Toggling the microphone makes the call report a change,
    // and the body then looks up its renderers again.
    runTask(video->toggleMicrophone(true));
    EXPECT_EQ(videoBody.tiles().at(2)->content(), Content::placeholder);
    // The button depends on this being my tile in a video call, not on a picture being there, so
    // it stays while the camera is off.
    EXPECT_NE(videoBody.tiles().at(2)->flipButton(), nullptr);
}

// ---- Renders

// The page's dark background behind a render, for that widget alone.
void paintBackground(QWidget& widget, const QColor& colour)
{
    // Starts from the widget's own palette, so that only the background colour changes and the
    // text colours of the theme remain.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Setting the colour is not enough for a widget that does not paint its own background; this
    // makes Qt fill it first.
    widget.setAutoFillBackground(true);
}

// The renders are for looking at: the test checks only that each picture could be saved and
// compares none of them. Files of one name are kept apart by the theme and language in shotName.
TEST_F(GroupCallViewTest, RendersInBothThemesAndLanguages)
{
    VideoRenderer* mine = camera(QColor(0x30, 0x50, 0x90));
    cameras->local = mine;
    // Every second person sends video: u-0, u-2, u-4, u-6 and u-8, each in a hue of its own (0,
    // 74, 148, 222, 296). A video call therefore shows pictures and placeholders side by side.
    for (int i = 0; i < 9; i += 2)
        cameras->remote.insert(QStringLiteral("u-%1").arg(i), camera(QColor::fromHsv(i * 37, 120, 150)));
    const QColor background(0x12, 0x18, 0x2B);
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        // Set before any widget of this round is built, so each picture is drawn in one theme from
        // the start.
        applyAppTheme(theme);
        for (const char* language : {"en", "zh"}) {
            setLanguage(language);
            for (const char* type : {"AUDIO", "VIDEO"}) {
                // The counts include me and cover each shape of the grid: one tile, two stacked,
                // two columns, three columns, nine with the badge, and ten with overflow and
                // badge.
                for (const int count : {1, 2, 4, 5, 9, 10}) {
                    QList<UserSummary> people = others(count - 1);
                    // These calls stay in the fixture's list until TearDown: twelve here and one
                    // for the controls, so 13 for each theme and language and 52 in all.
                    auto call = makeCall(people, QString::fromLatin1(type));
                    call->setStatus(GroupCallStatus::ongoing);
                    // One of the sizes also gets two invited people, so that the strip appears
                    // together with a grid.
                    if (count == 4)
                        call->applyCallRecord(
                            invitedRecord(people, {QStringLiteral("u-late"), QStringLiteral("u-later")}));
                    QWidget frame;
                    paintBackground(frame, background);
                    auto* column = new QVBoxLayout(&frame);
                    column->setContentsMargins(12, 12, 12, 12);
                    // The frame owns the body and the layout and deletes them at the end of the
                    // round, while the call lives on in the fixture.
                    auto* body = new GroupCallBody(call, &frame);
                    column->addWidget(body);
                    frame.resize(390, 700);
                    frame.show();
                    const QString what =
                        QStringLiteral("group_call_body_%1_%2").arg(QString::fromLatin1(type).toLower()).arg(count);
                    EXPECT_TRUE(frame.grab().toImage().save(shotName(what, theme, language))) << what.toStdString();
                }
            }

            GroupVideoTileArgs marked = tileArgs(person("u-b", "Bob"));
            marked.speaking = true;
            // Ring and network mark together on one tile; mute is left off, as it would cover the
            // network mark.
            marked.quality = Q::poor;
            GroupVideoTile tile(marked);
            tile.resize(160, 232);
            tile.show();
            EXPECT_TRUE(tile.grab().toImage().save(shotName(QStringLiteral("group_video_tile"), theme, language)));

            NotJoinedStrip strip({person("u-1", "Bob"), person("u-2", "Carol"), person("u-3", "Dan")});
            paintBackground(strip, background);
            strip.resize(390, 48);
            strip.show();
            EXPECT_TRUE(
                strip.grab().toImage().save(shotName(QStringLiteral("group_call_not_joined"), theme, language)));

            GroupCallFullBadge badge(10);
            // Shown on its own without a layout, so it has to be given its preferred size by hand.
            badge.resize(badge.sizeHint());
            badge.show();
            EXPECT_TRUE(badge.grab().toImage().save(shotName(QStringLiteral("group_call_badge"), theme, language)));

            const std::pair<const char*, GroupConnectionQuality> states[] = {
                {"ongoing", GroupConnectionQuality::excellent},
                {"reconnecting", GroupConnectionQuality::reconnecting},
                {"disconnected", GroupConnectionQuality::disconnected},
            };
            for (const auto& [name, quality] : states) {
                GroupCallHeaderArgs args;
                args.title = QStringLiteral("Team weekly sync");
                args.count = 4;
                // Only the connected header has a running time; the other two show what remains
                // when the status text is empty.
                args.statusText = quality == GroupConnectionQuality::excellent ? QStringLiteral("12:04") : QString();
                args.quality = quality;
                QWidget frame;
                paintBackground(frame, background);
                auto* column = new QVBoxLayout(&frame);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new GroupCallHeader(args, &frame));
                frame.resize(390, 90);
                frame.show();
                const QString what = QStringLiteral("group_call_header_%1").arg(QString::fromLatin1(name));
                EXPECT_TRUE(frame.grab().toImage().save(shotName(what, theme, language)));
            }

            // A video call, so that the row holds all five buttons.
            auto call = makeCall(others(3), QStringLiteral("VIDEO"));
            QWidget controlsFrame;
            paintBackground(controlsFrame, background);
            auto* column = new QVBoxLayout(&controlsFrame);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new GroupCallControls(call, {}, {}, &controlsFrame));
            controlsFrame.resize(420, 170);
            controlsFrame.show();
            EXPECT_TRUE(
                controlsFrame.grab().toImage().save(shotName(QStringLiteral("group_call_controls"), theme, language)));
        }
    }
}

}  // namespace
}  // namespace quillo::testing
