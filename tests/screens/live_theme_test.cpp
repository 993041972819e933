// A theme switch while the app runs: every page of the route table, the home
// tabs and the main sheets, opened in the light theme with text typed into
// a field and a list scrolled, switched to dark and back. The grabbed pixels
// show the new theme's ground, field and text colours (and the page looks
// as one built in that theme), while the page, its typed text, its scroll
// position and an open sheet stay as they were.
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/route_table.h"
#include "lib/app/widgets/avatar_source_sheet.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/direct_chat_info_args.h"
#include "lib/contacts/remark_name_view_model.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_join_requests_args.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/group_settings_args.h"
#include "lib/groups/views/check_in_success_dialog.h"
#include "lib/groups/views/new_group_args.h"
#include "lib/messages/views/wallet_bubbles.h"
#include "lib/models/chat_session_records.h"
#include "lib/screens/auth/country_picker_sheet.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/wallet/gift_records.h"
#include "lib/wallet/wallet_store.h"
#include "tests/screens/running_app_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QUuid>

#include <map>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// The number of friends seeded. The last of them gets the long chat, and the group has 15 members:
// these 14 and the signed-in user.
constexpr int kPeers = 14;

// The sheets answer with different types. This wraps such a task in one without a result, so
// openSheet can start any of them detached. The task is taken by value and thereby lives in the
// coroutine until it has ended.
template <typename T> QCoro::Task<void> ignoreAnswer(QCoro::Task<T> task)
{
    co_await std::move(task);
}
// The same text goes into the page under test and into its freshly built copy, so their pictures
// can be compared.
const QString kTyped = QStringLiteral("Mq7");

// A field the user can type into: the focusable, editable text widget.
QWidget* firstField(QWidget* area)
{
    // The first match in the widget tree wins. Hidden, disabled and very small widgets (below 24 x
    // 12) are passed over.
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->width() < 24 || widget->height() < 12)
            continue;
        // Only line edits that draw the characters as typed qualify, which leaves password fields
        // out.
        if (auto* line = qobject_cast<QLineEdit*>(widget);
            line && !line->isReadOnly() && line->echoMode() == QLineEdit::Normal)
            return line;
        if (auto* text = qobject_cast<QTextEdit*>(widget); text && !text->isReadOnly())
            return text;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly())
            return plain;
    }
    // A page without a field is fine; the callers then skip the typing and the field checks.
    return nullptr;
}

QString fieldText(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* text = qobject_cast<const QTextEdit*>(field))
        return text->toPlainText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    // A null field ends here too, as each cast of a null pointer gives null.
    return QString();
}

// The largest shown list or scroll area that has something to scroll.
QAbstractScrollArea* scrollableIn(QWidget* area)
{
    QAbstractScrollArea* best = nullptr;
    for (auto* scroll : area->findChildren<QAbstractScrollArea*>()) {
        // With a range below 8, half of it would be hardly any movement, so such an area counts as
        // not scrollable.
        if (!scroll->isVisible() || scroll->verticalScrollBar()->maximum() < 8)
            continue;
        // Size is measured as width times height. Among equals the first one found stays.
        if (!best || scroll->width() * scroll->height() > best->width() * best->height())
            best = scroll;
    }
    return best;
}

// The colour that covers most of the rectangle of the image, the brand blue
// (the same in both themes) left aside.
QColor dominantColor(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRgb brand = appThemeColors(Brightness::Light).primary.rgb();
    const QRect inside = area.intersected(image.rect());
    // Every second pixel in both directions is enough to find the colour that prevails, at a
    // quarter of the work.
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            // The alpha byte is set to opaque, so one colour cannot be split over several counts
            // and the comparison with the brand colour holds.
            const QRgb rgb = image.pixel(x, y) | 0xFF000000u;
            if (rgb != brand)
                ++counts[rgb];
        }
    }
    // If no pixel is counted, because the rectangle lies outside the image or is brand blue
    // throughout, the result is black, which looksDark takes as dark.
    QRgb best = 0;
    int bestCount = -1;
    for (const auto& [rgb, count] : counts) {
        if (count > bestCount) {
            best = rgb;
            bestCount = count;
        }
    }
    return QColor::fromRgb(best);
}

// Whether some pixel of the rectangle is as light (dark theme) or as dark
// (light theme) as the theme's text.
bool hasTextPixel(const QImage& image, const QRect& area, Brightness brightness)
{
    // Here no pixel is skipped, unlike in dominantColor, since the strokes of letters can be one
    // pixel thin.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            // Lightness runs from 0 to 255. The two limits leave a gap: a grey of 120 counts as
            // text in neither theme.
            if (brightness == Brightness::Dark ? lightness > 170 : lightness < 90)
                return true;
        }
    }
    return false;
}

bool looksDark(const QColor& color)
{
    // The limit is 100 of 255: a ground of #1e1e1e has lightness 30 and is dark, one of #f0f0f0
    // has 240 and is light.
    return color.lightness() < 100;
}

// The largest difference in any one of red, green and blue; alpha is ignored. For (10, 20, 30) and
// (12, 60, 30) the result is 40, from the green.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The share of the rectangle's pixels that differ between the two images,
// and the widgets under most of them (class and object name) for the report.
struct Difference {
    // From 0.0 for no differing pixel to 1.0 for all of them.
    double share = 0.0;
    QString where;
};

// Compares the two images pixel by pixel within the area, clipped to the image. The root serves
// only to name the widgets for the report and has no influence on the share.
Difference differenceOf(const QImage& a, const QImage& b, const QRect& area, const QWidget* root)
{
    Difference difference;
    // Images of different sizes cannot be compared point by point, so they count as wholly
    // different.
    if (a.size() != b.size()) {
        difference.share = 1.0;
        difference.where = QStringLiteral("sizes differ");
        return difference;
    }
    const QRect inside = area.intersected(a.rect());
    int differing = 0;
    int total = 0;
    QHash<QString, int> places;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++total;
            // Differences of up to 24 in a channel pass as equal, so slightly different shades at
            // smoothed edges do not count.
            if (channelDistance(a.pixel(x, y), b.pixel(x, y)) <= 24)
                continue;
            ++differing;
            // The widget is looked up in the window as it is now, not as it was when the images
            // were taken. Where no child lies under the pixel, it still counts in the share but
            // gets no name.
            if (const QWidget* child = root->childAt(x, y)) {
                places[QString::fromLatin1(child->metaObject()->className()) + u'#' + child->objectName()]++;
            }
        }
    }
    // An empty area has no pixels and gives 0, which avoids a division by zero.
    difference.share = total ? static_cast<double>(differing) / total : 0.0;
    QList<QPair<int, QString>> sorted;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    // The six places with the most differing pixels are named, largest first.
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), 6); ++i)
        difference.where += QStringLiteral("%1 (%2) ").arg(sorted[i].second).arg(sorted[i].first);
    return difference;
}

// SetUp seeds the server and the store before the app is shown. startHome then shows it and
// collects the chat rows, the group and its detail, which extraFor hands to the routes.
// checkSwitch does the actual comparing and gets its page or sheet from openRoute or openSheet.
// The members openSheets, clockRuns and themedGround steer quiet and expectTheme, so whoever
// changes them for one page has to set them back.
class LiveThemeTest : public testing::RunningAppTest {
protected:
    LiveThemeTest() : RunningAppTest(QStringLiteral("live_theme")) {}

    void SetUp() override
    {
        RunningAppTest::SetUp();
        QApplication::setCursorFlashTime(0);  // a caret that does not blink
        wireToServer();
        // The account comes first because seedWorld makes the friendships and conversations with
        // its id.
        account = admin.createSession(QJsonObject{{"displayName", "Me"}});
        me = account.value("user").toObject().value("id").toString();
        seedWorld();
        // With these keys in the store the app starts signed in, so startHome needs no sign-in
        // page.
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, me);
    }
    void TearDown() override
    {
        for (auto& detail : details)
            detail->dispose();
        details.clear();
        // There is no root if the test failed before the app was shown.
        if (root) {
            while (root->router()->canPop()) {
                root->router()->pop();
                drainEvents();
            }
        }
        // The pages are popped and the app has settled before pending is cleared, so no push task
        // is destroyed while its page is still open.
        settled(0, std::chrono::seconds(10));
        pending.clear();
        // The flash time belongs to the whole application. 1000 ms is Qt's default, so tests that
        // follow have a blinking caret again.
        QApplication::setCursorFlashTime(1000);
        RunningAppTest::TearDown();
    }

    // Friends enough to scroll the contacts and the chats, a direct chat
    // long enough to scroll, and a group of all of them that I own.
    void seedWorld()
    {
        QJsonArray users;
        QJsonArray friends;
        QJsonArray conversations;
        QJsonArray groupMembers{me};
        for (int i = 0; i < kPeers; ++i) {
            // The random part keeps the ids apart from those of other tests on the same server.
            const QString id = QStringLiteral("peer-") + QUuid::createUuid().toString(QUuid::Id128);
            peers << id;
            users.append(
                QJsonObject{{"id", id}, {"displayName", QStringLiteral("Peer %1").arg(i, 2, 10, QLatin1Char('0'))}});
            friends.append(QJsonObject{{"a", me}, {"b", id}});
            groupMembers.append(id);
            QJsonArray messages;
            const int count = i == kPeers - 1 ? 40 : 1;  // the newest chat is the long one
            // The senders alternate, beginning with the friend: even lines are theirs, odd ones
            // mine. A chat of one message therefore holds a received one.
            for (int m = 0; m < count; ++m)
                messages.append(
                    QJsonObject{{"sender", m % 2 ? me : id}, {"content", QStringLiteral("line %1").arg(m)}});
            conversations.append(
                QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{me, id}}, {"messages", messages}});
        }
        QJsonArray groupMessages;
        // The friends take turns as senders; message 14 is from the first friend again, as 14 % 14
        // is 0.
        for (int m = 0; m < 30; ++m)
            groupMessages.append(
                QJsonObject{{"sender", peers[m % kPeers]}, {"content", QStringLiteral("group %1").arg(m)}});
        conversations.append(QJsonObject{{"type", "GROUP"},
                                         {"name", "Team"},
                                         {"members", groupMembers},
                                         {"owner", me},
                                         {"messages", groupMessages}});
        admin.seedChat(QJsonObject{{"users", users}, {"friends", friends}, {"conversations", conversations}});
        QJsonArray bills;
        // Twenty credits of 10 to 29 points give the wallet's history some length.
        for (int i = 0; i < 20; ++i)
            bills.append(QJsonObject{{"kind", "ADMIN_CREDIT"}, {"direction", "IN"}, {"amount", 10 + i}});
        // The balance covers the one point that the page test gives away, and both wallet features
        // are switched on for this user.
        admin.call("POST", QStringLiteral("/__admin/wallet"),
                   QJsonObject{{"userId", me},
                               {"balance", 500},
                               {"features", QJsonObject{{"wallet", true}, {"wallet.transfer", true}}},
                               {"transactions", bills}});
    }

    // Home with the chats loaded; the router's redirect is lifted so that
    // the sign-in pages open for the signed-in user too.
    void startHome()
    {
        showRoot(true);
        ASSERT_TRUE(waitUntil([&] { return root->router()->topRouteName() == QLatin1String("chats"); },
                              std::chrono::seconds(10)));
        auto* home = qobject_cast<ChatListScreen*>(root->router()->topPage());
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] {
                // Eight direct chats and one group are enough to go on; the wait does not insist
                // on all the seeded friends. If it fails, the message tells how many had arrived.
                return home->viewModel()->directConversations().size() >= 8 &&
                       !home->viewModel()->groupConversations().isEmpty();
            },
            std::chrono::seconds(15)))
            << home->viewModel()->directConversations().size() << " direct, "
            << home->viewModel()->groupConversations().size() << " groups";
        // The row of the last friend is picked because its chat has 40 messages and so something
        // to scroll.
        for (const DirectConversation& row : home->viewModel()->directConversations()) {
            if (row->peer->id == peers.last())
                direct = row;
        }
        directRows = home->viewModel()->directConversations();
        groupRows = home->viewModel()->groupConversations();
        group = groupRows.first();
        ASSERT_FALSE(direct->id.isEmpty());
        // The group pages share this one view model. It is also put into details, so that TearDown
        // disposes of it.
        detail = ServiceLocator::instance().get<GroupDetailViewModel>(group);
        details << detail;
        // The members have to be loaded before a route is opened, since extraFor picks one from
        // the detail for the member's profile.
        runTask(detail->refresh(), std::chrono::seconds(15));
        ASSERT_TRUE(settled());
        // An empty optional means no redirect for any location. It is set last, so the start
        // itself still went through the app's own redirect.
        root->router()->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    }

    // Gives each route the argument type its page expects, chosen by the name in the route table.
    // A name that is not listed gets an invalid QVariant, so a new route that needs an argument
    // has to be added here.
    QVariant extraFor(const QString& name)
    {
        const UserSummary peer = direct->peer;
        if (name == QLatin1String("new-group-info")) {
            NewGroupInfoArgs args;
            args.members = {peer};
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("search-chats"))
            return QVariant::fromValue(SearchRouteArgs{directRows, groupRows, {}});
        if (name == QLatin1String("chat-detail")) {
            DirectChatRouteArgs args;
            args.conversation = direct;
            args.directRows = directRows;
            args.groupRows = groupRows;
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("group-chat")) {
            GroupChatRouteArgs args;
            args.group = group;
            args.directRows = directRows;
            args.groupRows = groupRows;
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("wallet-transfer-amount"))
            return QVariant::fromValue(giftTargetOfPeer(peer, direct->id));
        if (name == QLatin1String("wallet-transfer-detail"))
            return QVariant::fromValue(PointsTransferRouteArgs{direct->lastMessages.value(0), false});
        if (name == QLatin1String("wallet-transfer-group"))
            return QVariant::fromValue(group);
        if (name == QLatin1String("red-packet-send"))
            return QVariant::fromValue(SendRedPacketArgs{direct->id, false, std::nullopt});
        if (name == QLatin1String("direct-chat-info")) {
            DirectChatInfoArgs args;
            args.conversation = direct;
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("group-chat-info")) {
            GroupChatInfoArgs args;
            args.detail = detail;
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("common-groups"))
            return QVariant::fromValue(peer);
        if (name == QLatin1String("remark-name"))
            return QVariant::fromValue(RemarkNameArgs{peer->id, std::nullopt});
        if (name == QLatin1String("group-members"))
            return QVariant::fromValue(GroupMembersArgs{detail});
        if (name == QLatin1String("group-add-members"))
            return QVariant::fromValue(AddMembersArgs{group});
        if (name == QLatin1String("group-member-profile")) {
            GroupMemberProfileArgs args;
            args.detail = detail;
            // The loop does not stop at a match, so the last member other than me is shown. If
            // there were none, the argument would keep its default member.
            for (const GroupMember& member : detail->group()->members) {
                if (member.user->id != me)
                    args.member = member;
            }
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("group-join-requests"))
            return QVariant::fromValue(GroupJoinRequestsArgs{group, detail});
        if (name == QLatin1String("group-transfer-ownership"))
            return QVariant::fromValue(GroupTransferOwnershipArgs{detail});
        if (name == QLatin1String("group-settings"))
            return QVariant::fromValue(GroupSettingsArgs{detail});
        if (name == QLatin1String("shared-content"))
            return QVariant(direct->id);
        if (name == QLatin1String("call")) {
            CallStartArgs args;
            args.peer = peer;
            args.conversationId = direct->id;
            return QVariant::fromValue(args);
        }
        if (name == QLatin1String("start-voice-meeting"))
            return QVariant::fromValue(StartVoiceMeetingArgs{detail});
        return {};
    }

    // Fills the two placeholders with fixed values, so a path that ends in /:id is opened with
    // /rp-1 in its place.
    QString locationOf(const RouteSpec& route) const
    {
        QString path = QString::fromLatin1(route.path);
        path.replace(QStringLiteral(":code"), QStringLiteral("ABCD1234"));
        path.replace(QStringLiteral(":id"), QStringLiteral("rp-1"));
        return path;
    }

    // Pushes the route and waits until it is on top and the app is quiet.
    QWidget* openRoute(const RouteSpec& route)
    {
        const QString name = QString::fromLatin1(route.name);
        // The task of the push is kept instead of awaited: the page has to stay open while it is
        // checked.
        pending.push_back(root->router()->push(locationOf(route), extraFor(name)));
        const bool onTop = waitUntil([&] { return root->router()->topRouteName() == name; }, std::chrono::seconds(10));
        // A fatal assertion cannot be used in a function that returns a value, so a miss is
        // recorded and the page on top is returned all the same.
        EXPECT_TRUE(onTop) << root->router()->topRouteName().toStdString();
        quiet();
        return root->router()->topPage();
    }

    // Brings the app to a state in which two pictures taken one after the other can be compared:
    // work ended, closed widgets deleted, animations run out.
    void quiet()
    {
        // Each open sheet has a task that waits for its answer, so that many may remain. Asking
        // for none would use up the whole time limit.
        settled(openSheets, std::chrono::seconds(5));
        // Popped pages and closed sheets go as they would in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The group chat's automatic check-in shows its result over the app.
        for (auto* dialog : root->window()->findChildren<CheckInSuccessDialog*>()) {
            if (dialog->isVisible())
                dialog->close();
        }
        drainEvents();
        // Three steps of 300 ms move both the clock and the animations on by 900 ms. Events are
        // handled after each step, so what one step starts can go on in the next. With clockRuns
        // false nothing moves, which keeps the splash from leaving.
        for (int i = 0; i < 3 && clockRuns; ++i) {
            clock->advance(std::chrono::milliseconds(300));
            animations->advance(300);
            drainEvents();
        }
        // What the timers started (a lookup of what was typed) ends too.
        settled(openSheets, std::chrono::seconds(5));
    }

    void switchTo(ThemeMode mode)
    {
        // Only the notifier is set, as when a user changes the theme; the pages have to follow by
        // themselves.
        themeModeNotifier().setValue(mode);
        drainEvents();
        // Past the theme change animation.
        clock->advance(std::chrono::milliseconds(250));
        // The animations have a clock of their own, so moving the test clock alone would leave the
        // pictures in the middle of the change.
        animations->advance(250);
        drainEvents();
    }

    // What a page or sheet shows at one moment.
    struct Look {
        QImage shot;
        QRect area;  // of the page or sheet, in the root's coordinates
        // Stays null if there is no field, and expectTheme then skips the field checks.
        QRect field;
        QString text;
        // The value -1 stands for a page with nothing to scroll, so comparing two such looks still
        // passes.
        int scroll = -1;
    };

    Look look(QWidget* area, QWidget* field, QAbstractScrollArea* scroll)
    {
        drainEvents();
        Look seen;
        // The whole root is grabbed, not just the area, so all pictures share one coordinate
        // system and can be compared directly. The conversion drops the alpha channel.
        seen.shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
        seen.area = QRect(area->mapTo(root.get(), QPoint(0, 0)), area->size());
        if (field) {
            // Three pixels are cut from each side, so the frame of a focused field counts neither
            // as its fill nor as its text.
            seen.field = QRect(field->mapTo(root.get(), QPoint(0, 0)), field->size()).adjusted(3, 3, -3, -3);
            seen.text = fieldText(field);
        }
        if (scroll)
            seen.scroll = scroll->verticalScrollBar()->value();
        return seen;
    }

    // The named points of one look in one theme.
    void expectTheme(const Look& seen, Brightness brightness, const std::string& name, const char* when)
    {
        const bool dark = brightness == Brightness::Dark;
        const QColor ground = dominantColor(seen.shot, seen.area);
        // Pages with the same ground in both themes would fail in one of them, so the caller can
        // switch this check off.
        if (themedGround) {
            EXPECT_EQ(looksDark(ground), dark) << name << " " << when << ": background " << ground.name().toStdString();
        }
        if (!seen.field.isNull()) {
            const QColor fill = dominantColor(seen.shot, seen.field);
            EXPECT_EQ(looksDark(fill), dark) << name << " " << when << ": field " << fill.name().toStdString();
            // The fill alone is not enough: a field whose text kept the old theme's colour would
            // show dark letters on a dark ground, and this check finds it.
            EXPECT_TRUE(hasTextPixel(seen.shot, seen.field, brightness)) << name << " " << when << ": field text";
        }
    }

    // Opens the page (and maybe a sheet over it) in light, types, scrolls,
    // switches to dark and back, and checks each look.
    void checkSwitch(const std::string& name, const std::function<QWidget*()>& open,
                     const std::function<QWidget*()>& reopen = {})
    {
        SCOPED_TRACE(name);
        // The check before may have ended early in the dark theme, so the light one is set first.
        switchTo(ThemeMode::Light);
        // A QPointer turns null when its widget is deleted. That is how a page rebuilt by the
        // switch is noticed below, instead of being used after its end.
        QPointer<QWidget> area = open();
        ASSERT_TRUE(area) << name;
        // For a sheet this is the page beneath it, which has to survive the switch too; for a page
        // it is the page on top of the router.
        QPointer<QWidget> page = root->router()->topPage();
        QPointer<QWidget> field = firstField(area);
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, kTyped);
            quiet();
        }
        QPointer<QAbstractScrollArea> scroll = scrollableIn(area);
        if (scroll) {
            // The middle of the range is used so that a jump to the top or to the end would show:
            // with a maximum of 300 the position is 150.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            quiet();
        }
        ASSERT_TRUE(area) << name << ": the page left by itself";
        const Look before = look(area, field, scroll);
        expectTheme(before, Brightness::Light, name, "light");

        switchTo(ThemeMode::Dark);
        ASSERT_TRUE(area && page) << name << ": the page was built again";
        EXPECT_EQ(root->router()->topPage(), page.data()) << name;
        EXPECT_TRUE(area->isVisible()) << name;
        const Look dark = look(area, field, scroll);
        expectTheme(dark, Brightness::Dark, name, "dark");
        EXPECT_EQ(dark.text, before.text) << name;
        EXPECT_EQ(dark.scroll, before.scroll) << name;

        // The same page built in the dark theme looks the same.
        if (reopen) {
            // Remembers the sheets that are already open, so only those that the second copy
            // brings are closed later.
            const QList<BottomSheetOverlay*> sheetsBefore = root->window()->findChildren<BottomSheetOverlay*>();
            // The second copy is opened on top of the first, which stays alive beneath it and is
            // looked at again after the pop.
            QPointer<QWidget> fresh = reopen();
            if (fresh) {
                if (QWidget* freshField = firstField(fresh)) {
                    freshField->setFocus(Qt::OtherFocusReason);
                    QTest::keyClicks(freshField, kTyped);
                }
                bool sameContent = true;
                if (QAbstractScrollArea* freshScroll = scrollableIn(fresh)) {
                    freshScroll->verticalScrollBar()->setValue(before.scroll);
                    // Equal ranges are taken to mean equal content. A different maximum means that
                    // one of the lists holds more rows, and the list is then left out of the
                    // comparison.
                    sameContent =
                        scroll && freshScroll->verticalScrollBar()->maximum() == scroll->verticalScrollBar()->maximum();
                }
                quiet();
                // Only the picture of the copy is needed, so neither its text nor its position is
                // read.
                const Look built = look(fresh, nullptr, nullptr);
                root->router()->pop();
                // A sheet the second copy opened over the window.
                for (auto* overlay : root->window()->findChildren<BottomSheetOverlay*>()) {
                    if (!sheetsBefore.contains(overlay))
                        overlay->close(QVariant());
                }
                quiet();
                // The copy took the focus. Giving it back restores the caret and the focus frame,
                // which the copy's picture shows as well.
                if (field)
                    field->setFocus(Qt::OtherFocusReason);
                // The page is looked at again instead of using the earlier dark look, so that both
                // pictures come from about the same time.
                const Look again = look(area, field, scroll);
                // A list that loaded more in one of the two shows other rows:
                // only the rest of the page is compared.
                QImage switched = again.shot;
                QImage freshShot = built.shot;
                if (!sameContent && scroll) {
                    const QRect list(scroll->mapTo(root.get(), QPoint(0, 0)), scroll->size());
                    // The list's rectangle is painted black in both pictures and so cannot differ,
                    // but its pixels still count in the total.
                    QPainter(&switched).fillRect(list, Qt::black);
                    QPainter(&freshShot).fillRect(list, Qt::black);
                }
                const Difference difference = differenceOf(switched, freshShot, again.area, root.get());
                // Less than a thousandth may differ. For an area of 1280 x 720, which is 921600
                // pixels, 921 differing pixels still pass.
                EXPECT_LT(difference.share, 0.001)
                    << name << ": switched and freshly built dark pages differ at " << difference.where.toStdString();
                // The pictures are written only for a failure, as a pair to be laid side by side.
                if (difference.share >= 0.001) {
                    again.shot.save(screenshotFolder() +
                                    QStringLiteral("/%1_switched.png").arg(QString::fromStdString(name)));
                    built.shot.save(screenshotFolder() +
                                    QStringLiteral("/%1_built.png").arg(QString::fromStdString(name)));
                }
            }
        }

        switchTo(ThemeMode::Light);
        ASSERT_TRUE(area && page) << name;
        const Look back = look(area, field, scroll);
        expectTheme(back, Brightness::Light, name, "light again");
        EXPECT_EQ(back.text, before.text) << name;
        EXPECT_EQ(back.scroll, before.scroll) << name;
        // This compares with the very first look, so it also finds dark colours left behind by the
        // switch back. The limit is one hundredth here, ten times that of the dark comparison.
        const Difference difference = differenceOf(back.shot, before.shot, before.area, root.get());
        EXPECT_LT(difference.share, 0.01) << name << ": light again differs at " << difference.where.toStdString();
        if (difference.share >= 0.01) {
            before.shot.save(screenshotFolder() + QStringLiteral("/%1_before.png").arg(QString::fromStdString(name)));
            back.shot.save(screenshotFolder() + QStringLiteral("/%1_back.png").arg(QString::fromStdString(name)));
        }
    }

    // Shows the sheet over the top page; the sheet once it is up.
    template <typename Sheet> QWidget* openSheet(QCoro::Task<Sheet> showing)
    {
        // Counted before the sheet is started, so the quiet call below already allows for its
        // waiting task.
        ++openSheets;
        startDetached(ignoreAnswer(std::move(showing)), QStringLiteral("LiveThemeTest"), QStringLiteral("sheet"));
        QWidget* sheet = nullptr;
        // The sheet appears only after events have run. If it is not up within five seconds the
        // result is null, and the assertion on the area in checkSwitch reports it.
        waitUntil(
            [&] {
                for (auto* overlay : root->window()->findChildren<BottomSheetOverlay*>()) {
                    if (overlay->isVisible())
                        sheet = overlay->sheet();
                }
                return sheet != nullptr;
            },
            std::chrono::seconds(5));
        quiet();
        return sheet;
    }

    void closeSheets()
    {
        for (auto* overlay : root->window()->findChildren<BottomSheetOverlay*>())
            overlay->close(QVariant());
        // Closing the sheets ends the tasks that waited for their answers, so quiet has to find
        // none left.
        openSheets = 0;
        quiet();
    }

    QJsonObject account;
    QString me;
    QStringList peers;
    // The chat with the last friend, used by the routes that need a direct conversation or a peer.
    DirectConversation direct;
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    GroupConversation group;
    std::shared_ptr<GroupDetailViewModel> detail;
    QList<std::shared_ptr<GroupDetailViewModel>> details;
    // The tasks of the pushed routes, kept until TearDown has popped the pages.
    std::vector<QCoro::Task<QVariant>> pending;
    int openSheets = 0;
    bool clockRuns = true;
    // False for the pages that keep their own ground in both themes.
    bool themedGround = true;
};

TEST_F(LiveThemeTest, EveryPageFollowsASwitchWithoutLosingItsState)
{
    ASSERT_NO_FATAL_FAILURE(startHome());
    // Pages that start something a second copy would not repeat (a call,
    // the splash's way home, the invite link's sheet that leaves the page
    // when it closes) are compared with their own light look only.
    const QStringList notRebuilt{QStringLiteral("call"), QStringLiteral("splash"),
                                 QStringLiteral("join-group-by-link")};
    // The splash is brand blue in both themes.
    const QStringList fixedGround{QStringLiteral("splash")};
    for (const RouteSpec& route : appRoutes()) {
        // The lambdas below copy this pointer. It stays valid because the route list lives until
        // the loop has ended.
        const RouteSpec* spec = &route;
        const std::string name = route.name;
        // Left empty, it makes checkSwitch skip the comparison with a freshly built dark page.
        std::function<QWidget*()> reopen;
        if (!notRebuilt.contains(QString::fromLatin1(route.name)))
            reopen = [this, spec] { return openRoute(*spec); };
        // The sent page shows the last gift.
        if (name == "wallet-transfer-sent") {
            runTask(ServiceLocator::instance().get<WalletStore>()->giftPoints(
                        giftPointsRequestFor(giftTargetOfPeer(direct->peer, direct->id), 1, QString())),
                    std::chrono::seconds(15));
        }
        // The splash goes home once its time is up.
        clockRuns = name != "splash";
        themedGround = !fixedGround.contains(QString::fromLatin1(route.name));
        checkSwitch(
            name, [this, spec] { return openRoute(*spec); }, reopen);
        closeSheets();  // the invite link's sheet
        // Without a microphone the call page asks for one at once; the
        // dialog's Cancel ends that wait and closes the page, which would
        // otherwise keep every later page from settling.
        if (name == "call") {
            if (auto* cancel = root->window()->findChild<QAbstractButton*>(QStringLiteral("microphoneDialogCancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
            quiet();
        }
        // Some pages are gone by now, such as a call closed by its Cancel. Popping without this
        // check would then take away a different page.
        if (root->router()->topRouteName() == QLatin1String(route.name))
            root->router()->pop();
        // Both flags are set back before quiet, so the clock moves again and the next route starts
        // with the usual checks.
        clockRuns = true;
        themedGround = true;
        quiet();
    }
}

TEST_F(LiveThemeTest, HomeTabsAndSheetsFollowASwitch)
{
    ASSERT_NO_FATAL_FAILURE(startHome());
    auto* home = qobject_cast<ChatListScreen*>(root->router()->topPage());
    ASSERT_NE(home, nullptr);
    for (int tab = 0; tab < 3; ++tab) {
        // The three tabs belong to one page, so no reopen is given and the page is compared with
        // its own light look.
        checkSwitch("home tab " + std::to_string(tab), [&] {
            home->selectTab(tab);
            quiet();
            return static_cast<QWidget*>(home);
        });
    }
    // The sheets below are opened over the first tab.
    home->selectTab(0);
    quiet();

    // Thirty made-up entries, from C0 with +100 to C29 with +129, give the picker a list of some
    // length.
    QList<CountryOption> countries;
    for (int i = 0; i < 30; ++i)
        countries << CountryOption{QStringLiteral("C%1").arg(i), QStringLiteral("Country %1").arg(i),
                                   QStringLiteral("+%1").arg(100 + i), QString()};
    // The sheet is kept as a function, not as an open widget, because checkSwitch sets the light
    // theme first and opens it afterwards.
    struct SheetCase {
        const char* name;
        std::function<QWidget*()> open;
    };
    const SheetCase sheets[] = {
        {"country picker", [&] { return openSheet(showCountryPicker(home, countries)); }},
        {"mute duration", [&] { return openSheet(showMuteDurationSheet(home)); }},
        {"avatar source", [&] { return openSheet(showAvatarSourceSheet(home, true)); }},
        {"report", [&] { return openSheet(showReportSheet(home, QStringLiteral("Report"))); }},
    };
    for (const SheetCase& sheet : sheets) {
        checkSwitch(sheet.name, sheet.open);
        // Closed after each case, or the next search for a visible overlay could find the old
        // sheet.
        closeSheets();
    }
}

}  // namespace
}  // namespace quillo
