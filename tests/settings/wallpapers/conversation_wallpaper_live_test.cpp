// The conversation wallpaper controller of three real client instances (Ann,
// Ben and Cai in one group, Ann and Ben also in a direct chat) against the
// reference server: the organization background over binding and changes,
// the "conversation:wallpaper" events with the withdrawal rule, answers that
// an event overtakes, the library reader and the repairs of a refused
// change; and live, a change in the group reaching the other two, and an
// organization background reaching every open chat.
#include "tests/settings/wallpapers/wallpaper_clients.h"
#include "tests/transport/socket/realtime_server.h"

#include <QSignalSpy>

namespace quillo::testing {
namespace {

const QString kLibraryPath = QStringLiteral("/api/chat-wallpapers");

// The host-free form in which the tests expect URLs from the controller and look files up in the
// cache.
QString fileKey(const QString& fileId)
{
    return QStringLiteral("/api/files/") + fileId;
}

// A library item as the server is given it, naming a file id. The URL that clients then see is
// fileKey() of that id; canned answers further down have to spell out "url" themselves.
QJsonObject item(const QString& id, const QString& fileId)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("width"), 1080},
                       {QStringLiteral("height"), 1920},
                       {QStringLiteral("fileId"), fileId}};
}

// Keeps the library's order, so comparing with a list checks the order as well as the members.
QStringList idsOf(const QList<ChatWallpaper>& library)
{
    QStringList ids;
    for (const ChatWallpaper& wallpaper : library)
        ids << wallpaper.id;
    return ids;
}

class ConversationWallpaperLiveTest : public WallpaperClientsTest {
protected:
    // A member sets the chat's wallpaper through the server as another
    // client would.
    void setOnServer(int side, const QString& conversationId, std::optional<QString> wallpaperId)
    {
        // An empty id restores the default. This returns once the request is answered; the event
        // may still be on its way to other clients, so callers wait for its effect.
        runTask(sides[side].wallpapers->setConversationWallpaper(conversationId, std::move(wallpaperId)), kLong);
    }
    // A bound controller whose first fetch is done.
    std::shared_ptr<ConversationWallpaperController> boundTo(int side, const QString& conversationId)
    {
        // Binding already starts a fetch, and reload() joins it while it runs instead of sending
        // another. One bind through this helper therefore counts as one GET.
        auto controller = controllerOf(side);
        controller->bindConversation(conversationId);
        runTask(controller->reload(), kLong);
        return controller;
    }
    int fetches(const QString& conversationId)
    {
        // No side is given, so with several open controllers this is the sum of their fetches.
        // Tests compare against an earlier reading where other requests came first.
        return requestCount(QStringLiteral("GET"), conversationPath(conversationId));
    }
    int puts(const QString& conversationId)
    {
        // Counts the changes sent by any client, including those made through setOnServer().
        return requestCount(QStringLiteral("PUT"), conversationPath(conversationId) + QStringLiteral("/wallpaper"));
    }
};

TEST_F(ConversationWallpaperLiveTest, BindingTheSameIdTwiceDoesNothingTheSecondTime)
{
    auto controller = controllerOf(0);
    QSignalSpy changed(controller.get(), &ConversationWallpaperController::changed);
    controller->bindConversation(groupId);
    runTask(controller->reload(), kLong);
    // Read after the first fetch is done, so that its own notices are not mistaken for an effect
    // of the second bind.
    const int notices = changed.count();
    EXPECT_EQ(fetches(groupId), 1);
    EXPECT_TRUE(controller->isKnown());

    controller->bindConversation(groupId);
    // The id is trimmed before it is compared, so this is the same chat again. The blank id that
    // follows is ignored and does not unbind.
    controller->bindConversation(QStringLiteral("  ") + groupId);
    controller->bindConversation(QStringLiteral("   "));
    // Gives a wrongly started fetch time to reach the server; without the pause the unchanged
    // counts would prove little.
    settle();
    EXPECT_EQ(changed.count(), notices);
    EXPECT_EQ(fetches(groupId), 1);
    EXPECT_EQ(controller->boundConversationId(), groupId);
}

TEST_F(ConversationWallpaperLiveTest, WhileTheCachesIndexStillLoadsItsEntryIsShownWhenItArrives)
{
    // Remembered on disk by an earlier run.
    WallpaperSide& side = sides[0];
    // The entry has to be on disk before the second cache looks for it: load the index, remember
    // the entry, then write it out.
    runTask(side.cache->initialize(), kLong);
    side.cache->rememberConversationWallpaper(
        ConversationWallpaperItem{groupId, QStringLiteral("w-disk"), fileKey(QStringLiteral("disk"))});
    runTask(side.cache->persistIndex(), kLong);
    // A second cache over the same folder, store and endpoints stands for the restarted client. It
    // has read nothing yet, which is the state this test needs at the moment of binding.
    ChatWallpaperCacheServices services;
    services.uploads = side.uploads;
    services.secureStore = side.client->store;
    services.endpoints = side.endpoints;
    const QString path = side.folder->path();
    services.cacheFolder = [path] { return path; };
    const auto restarted = std::make_shared<ChatWallpaperCache>(services);
    ASSERT_FALSE(restarted->isReady());

    // The server's answer is delayed by 800 ms so that the entry from disk can show up first. If
    // the answer won, "w-disk" might never be seen.
    hold(QStringLiteral("GET"), conversationPath(groupId), 800);
    const auto controller =
        std::make_shared<ConversationWallpaperController>(restarted, side.wallpapers, nullptr, nullptr);
    controller->bindConversation(groupId);
    EXPECT_FALSE(controller->isKnown());
    EXPECT_EQ(controller->wallpaperId(), std::nullopt);
    // The test does not initialize the restarted cache itself; the entry has to arrive on its own
    // after the bind.
    ASSERT_TRUE(waitUntil([&] { return controller->wallpaperId() == QStringLiteral("w-disk"); }, kLong));
    EXPECT_EQ(controller->wallpaperUrl(), fileKey(QStringLiteral("disk")));
    EXPECT_FALSE(controller->isKnown()) << "a remembered entry is not what the server said";

    // The server's answer is what counts then: the group has no wallpaper.
    runTask(controller->reload(), kLong);
    EXPECT_TRUE(controller->isKnown());
    EXPECT_EQ(controller->wallpaperId(), std::nullopt);
    // The controller is disposed and queued work gets time to run before the folder is cleared, so
    // that nothing it began is still under way.
    controller->dispose();
    settle();
    runTask(restarted->clearOnce(), kLong);
}

TEST_F(ConversationWallpaperLiveTest, OnlyAReconnectAfterADropFetchesTheWallpaperAgain)
{
    // Bound before the socket connects, so the single fetch belongs to the bind and the connection
    // must not add one.
    auto controller = boundTo(0, groupId);
    connectSocket(0);
    settle();
    EXPECT_EQ(fetches(groupId), 1) << "the first connection is no reconnect";

    // The server drops the socket; changes made meanwhile are fetched.
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), QStringLiteral("green"))});
    RealtimeServer realtime;
    const auto& socket = sides[0].client->socket;
    realtime.admin(QStringLiteral("kick"), QJsonObject{{QStringLiteral("userId"), userIds[0]}});
    // The change below must be made while the socket is down. Otherwise its event could bring the
    // new wallpaper and the fetch after reconnecting would not be tested.
    ASSERT_TRUE(waitUntil([&] { return !socket->isConnected(); }, kLong));
    setOnServer(1, groupId, QStringLiteral("w-green"));
    // The client gets three seconds to reconnect by itself; after that the test connects it.
    // Either way it is a connection after a drop.
    if (!waitUntil([&] { return socket->isConnected(); }, std::chrono::seconds(3)))
        connectSocket(0);
    ASSERT_TRUE(waitUntil([&] { return controller->wallpaperId() == QStringLiteral("w-green"); }, kLong));
    settle();
    // One fetch from the bind and one from the reconnect.
    EXPECT_EQ(fetches(groupId), 2);
}

TEST_F(ConversationWallpaperLiveTest, AnOrganizationBackgroundIsAllThatIsDownloadedShownOrSettable)
{
    const QString wallpaperFile = uploadImage(1, Qt::darkGreen);
    const QString organizationFile = uploadImage(1, Qt::darkBlue);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), wallpaperFile)});
    setOnServer(1, groupId, QStringLiteral("w-green"));
    setBackground(fileKey(organizationFile));
    // The background is known before the controller is bound, so there is no moment in which the
    // chat's own wallpaper would be the one to download.
    runTask(sides[0].organization->start(), kLong);
    ASSERT_EQ(sides[0].organization->chatBackgroundUrl(), fileKey(organizationFile));

    auto controller = boundTo(0, groupId);
    settle();
    EXPECT_EQ(controller->wallpaperId(), QStringLiteral("w-green")) << "the chat's own wallpaper is still known";
    EXPECT_TRUE(controller->hasOrganizationBackground());
    // The organization's file wins over the chat's own, while wallpaperId() above still reports
    // the chat's own choice.
    EXPECT_EQ(controller->effectiveWallpaperUrl(), fileKey(organizationFile));
    EXPECT_EQ(downloadsBy(0, organizationFile), 1);
    EXPECT_EQ(downloadsBy(0, wallpaperFile), 0) << "nothing of the conversation is downloaded";

    // Not zero: side 1 has already sent a PUT to this path when it set the wallpaper.
    const int sent = puts(groupId);
    // Both choosing and restoring are refused on the client, so false comes back without a
    // request.
    EXPECT_FALSE(runTask(controller->setWallpaper(QStringLiteral("w-green")), kLong));
    EXPECT_FALSE(runTask(controller->setWallpaper(std::nullopt), kLong));
    EXPECT_EQ(puts(groupId), sent) << "no request while the organization's background is set";
    EXPECT_FALSE(controller->isBusy());

    // Cleared: the chat's own wallpaper comes back and only now is fetched.
    connectSocket(0);
    // The socket is connected first because the clearing is expected to arrive as an event;
    // nothing here reloads the organization's data.
    setBackground(QJsonValue::Null);
    ASSERT_TRUE(waitUntil([&] { return !controller->hasOrganizationBackground(); }, kLong));
    EXPECT_EQ(controller->effectiveWallpaperUrl(), fileKey(wallpaperFile));
    ASSERT_TRUE(waitUntil([&] { return downloadsBy(0, wallpaperFile) == 1; }, kLong));
}

TEST_F(ConversationWallpaperLiveTest, EventsFollowTheBoundChatAndAWithdrawalAlsoLeavesTheLibrary)
{
    const QString green = uploadImage(1, Qt::darkGreen);
    const QString red = uploadImage(1, Qt::darkRed);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green), item(QStringLiteral("w-red"), red)});
    for (int side = 0; side < 2; ++side)
        connectSocket(side);
    auto controller = boundTo(0, groupId);
    runTask(controller->loadLibrary(), kLong);
    ASSERT_EQ(idsOf(controller->library()), (QStringList{QStringLiteral("w-green"), QStringLiteral("w-red")}));
    // Created after the bind and the library load, so the count starts at zero for the events
    // below.
    QSignalSpy changed(controller.get(), &ConversationWallpaperController::changed);

    // Another conversation's change is not this controller's.
    setOnServer(1, directId, QStringLiteral("w-red"));
    // Waiting for the cache to record the direct chat proves that the event arrived. Only then
    // does a count of zero mean that the controller ignored it, rather than that it was too early
    // to tell.
    ASSERT_TRUE(waitUntil([&] { return sides[0].cache->entryFor(directId).has_value(); }, kLong));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(controller->wallpaperId(), std::nullopt);

    // A member's change, then a member's restore: the library stays.
    setOnServer(1, groupId, QStringLiteral("w-green"));
    ASSERT_TRUE(waitUntil([&] { return controller->wallpaperId() == QStringLiteral("w-green"); }, kLong));
    EXPECT_EQ(controller->wallpaperUrl(), fileKey(green));
    // A restore also leaves the chat without an id, just as a withdrawal does. The library must be
    // able to tell them apart: here "w-green" stays listed.
    setOnServer(1, groupId, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller->wallpaperId().has_value(); }, kLong));
    EXPECT_EQ(controller->wallpaperUrl(), std::nullopt);
    EXPECT_EQ(idsOf(controller->library()), (QStringList{QStringLiteral("w-green"), QStringLiteral("w-red")}));
    // An entry without an id differs from no entry: the first says that the chat uses the default,
    // the second that nothing is remembered.
    ASSERT_TRUE(sides[0].cache->entryFor(groupId));
    EXPECT_EQ(sides[0].cache->entryFor(groupId)->wallpaperId, std::nullopt) << "remembered as the default";

    // Withdrawn while a library load runs: the item leaves at once and the
    // load's answer (which still has it) is dropped.
    setOnServer(1, groupId, QStringLiteral("w-red"));
    ASSERT_TRUE(waitUntil([&] { return controller->wallpaperId() == QStringLiteral("w-red"); }, kLong));
    // The canned answer still lists both wallpapers. If it were applied after the withdrawal,
    // "w-red" would come back.
    hold(QStringLiteral("GET"), kLibraryPath, 800, 200,
         QJsonArray{
             QJsonObject{{QStringLiteral("id"), QStringLiteral("w-green")}, {QStringLiteral("url"), fileKey(green)}},
             QJsonObject{{QStringLiteral("id"), QStringLiteral("w-red")}, {QStringLiteral("url"), fileKey(red)}}});
    // Forced, because a ready library is not loaded again otherwise. The task is kept and not
    // waited for, so the withdrawal can happen while it is in flight.
    auto loading = controller->loadLibrary(true);
    ASSERT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::loading);
    withdraw(QStringLiteral("w-red"));
    ASSERT_TRUE(waitUntil([&] { return !controller->wallpaperId().has_value(); }, kLong));
    EXPECT_EQ(idsOf(controller->library()), QStringList{QStringLiteral("w-green")});
    // The event ends the loading state by itself, without waiting for the overtaken answer.
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::ready);
    // The late answer is awaited on purpose: only after it has come in does the unchanged list
    // show that it was dropped.
    runTask(std::move(loading), kLong);
    EXPECT_EQ(idsOf(controller->library()), QStringList{QStringLiteral("w-green")}) << "the load's answer is dropped";
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::ready);
}

TEST_F(ConversationWallpaperLiveTest, AFetchAndAChangeAnsweredAfterAnEventApplyNothing)
{
    const QString green = uploadImage(1, Qt::darkGreen);
    const QString red = uploadImage(1, Qt::darkRed);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), green), item(QStringLiteral("w-red"), red)});
    // The socket has to be up before the first held request, since the overtaking change reaches
    // this client as an event.
    connectSocket(0);

    // The fetch of the bind is overtaken by a member's change.
    hold(QStringLiteral("GET"), conversationPath(groupId), 800, 200,
         QJsonObject{{QStringLiteral("id"), groupId},
                     {QStringLiteral("type"), QStringLiteral("GROUP")},
                     {QStringLiteral("wallpaperId"), QStringLiteral("w-stale")},
                     {QStringLiteral("wallpaperUrl"), fileKey(QStringLiteral("stale"))}});
    // boundTo() would wait for the first fetch, which must still be open when the change is made,
    // so the binding is done by hand.
    auto controller = controllerOf(0);
    controller->bindConversation(groupId);
    // Joins the fetch that the bind started; the count of one GET below confirms it.
    auto fetching = controller->reload();
    // Made while the first answer is held. The held body says "w-stale", an id that appears
    // nowhere else, so applying it would be noticed.
    setOnServer(1, groupId, QStringLiteral("w-green"));
    ASSERT_TRUE(waitUntil([&] { return controller->wallpaperId() == QStringLiteral("w-green"); }, kLong));
    runTask(std::move(fetching), kLong);
    EXPECT_EQ(fetches(groupId), 1);
    EXPECT_EQ(controller->wallpaperId(), QStringLiteral("w-green")) << "the late fetch is dropped";

    // Ann's change is answered after an event reached her (the library
    // withdrew the chat's wallpaper): taken, yet not applied. Only Ann sends
    // that request, so the held answer is hers.
    hold(QStringLiteral("PUT"), conversationPath(groupId) + QStringLiteral("/wallpaper"), 800, 200,
         QJsonObject{{QStringLiteral("conversationId"), groupId},
                     {QStringLiteral("wallpaperId"), QStringLiteral("w-answered")},
                     {QStringLiteral("wallpaperUrl"), fileKey(QStringLiteral("answered"))}});
    // Not awaited yet: the change is in flight and the controller busy while the event comes in.
    auto changing = controller->setWallpaper(QStringLiteral("w-red"));
    EXPECT_TRUE(controller->isBusy());
    // Withdraws the wallpaper the chat has now, not the one being chosen, so the event clears the
    // id before the held answer arrives.
    withdraw(QStringLiteral("w-green"));
    ASSERT_TRUE(waitUntil([&] { return !controller->wallpaperId().has_value(); }, kLong));
    // True, since the server accepted the request; the return value tells about the request and
    // not about what is shown.
    EXPECT_TRUE(runTask(std::move(changing), kLong));
    EXPECT_FALSE(controller->isBusy());
    // Neither "w-red" nor the answer's "w-answered": the newer event decides.
    EXPECT_EQ(controller->wallpaperId(), std::nullopt);
    EXPECT_EQ(controller->wallpaperUrl(), std::nullopt);
    EXPECT_EQ(controller->changeError(), std::nullopt);
}

TEST_F(ConversationWallpaperLiveTest, TheLibraryKeepsCompleteItemsWithRealSizesAndRefetchesAWithdrawnOwnWallpaper)
{
    setLibrary(QJsonArray{item(QStringLiteral("w-gone"), QStringLiteral("gone"))});
    // Set while the item is still in the library, because choosing an unknown wallpaper is refused
    // with 404. The library is replaced only afterwards, which leaves the chat with an id that the
    // list lacks.
    setOnServer(1, groupId, QStringLiteral("w-gone"));
    // Two of the five items survive. "w-half" keeps its fractional width, and the numeric id 7
    // becomes the text "7" while its unusable sizes become absent. Items without an id, without a
    // URL or with a file: URL are left out one by one, without failing the load.
    setLibrary(QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("w-half")},
                    {QStringLiteral("url"), fileKey(QStringLiteral("half"))},
                    {QStringLiteral("width"), 1080.5},
                    {QStringLiteral("height"), 1920}},
        QJsonObject{{QStringLiteral("url"), fileKey(QStringLiteral("no-id"))}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("w-no-url")}},
        QJsonObject{{QStringLiteral("id"), 7},
                    {QStringLiteral("url"), fileKey(QStringLiteral("wide"))},
                    {QStringLiteral("width"), QStringLiteral("wide")},
                    {QStringLiteral("height"), QJsonValue::Null}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("w-local")},
                    {QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}},
    });
    auto controller = boundTo(0, groupId);
    ASSERT_EQ(controller->wallpaperId(), QStringLiteral("w-gone"));
    const int before = fetches(groupId);

    runTask(controller->loadLibrary(), kLong);
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::ready);
    ASSERT_EQ(idsOf(controller->library()), (QStringList{QStringLiteral("w-half"), QStringLiteral("7")}));
    EXPECT_EQ(controller->library()[0].width, 1080.5);
    EXPECT_EQ(controller->library()[0].height, 1920.0);
    EXPECT_EQ(controller->library()[1].width, std::nullopt);
    EXPECT_EQ(controller->library()[1].height, std::nullopt);
    // The repair fetch follows the library load and is not part of the awaited task's promise
    // here, so it gets time to reach the server before it is counted.
    settle();
    EXPECT_EQ(fetches(groupId), before + 1) << "its own wallpaper is not among them: fetched again";

    // Ready stays without force; an answer with an element that is no
    // object fails the load and keeps the library.
    const int lists = requestCount(QStringLiteral("GET"), kLibraryPath);
    runTask(controller->loadLibrary(), kLong);
    EXPECT_EQ(requestCount(QStringLiteral("GET"), kLibraryPath), lists);
    admin.respond(scope, "GET", kLibraryPath, 200,
                  QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}}, 5});
    // Must be forced, as the library is ready and a plain call has just been shown to send
    // nothing.
    runTask(controller->loadLibrary(true), kLong);
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::failed);
    // The old list survives whole; the valid item "a" from the failed answer is not taken over
    // either.
    EXPECT_EQ(idsOf(controller->library()), (QStringList{QStringLiteral("w-half"), QStringLiteral("7")}));
    EXPECT_EQ(toString(controller->libraryStatus()), QStringLiteral("ChatWallpaperLibraryStatus.failed"));
    // A refused load keeps the server's error for the picker to show.
    admin.respond(scope, "GET", kLibraryPath, 503,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("UNAVAILABLE")},
                              {QStringLiteral("message"), QStringLiteral("Try later")}});
    // A failed state does not block another attempt, and the earlier items are still there after a
    // second failure.
    runTask(controller->loadLibrary(true), kLong);
    EXPECT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::failed);
    ASSERT_TRUE(controller->libraryError().has_value());
    EXPECT_EQ(controller->libraryError()->statusCode(), 503);
    EXPECT_EQ(idsOf(controller->library()), (QStringList{QStringLiteral("w-half"), QStringLiteral("7")}));
}

TEST_F(ConversationWallpaperLiveTest, ABlankIdRestoresTheDefaultWithAnExplicitNull)
{
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), QStringLiteral("green"))});
    setOnServer(1, groupId, QStringLiteral("w-green"));
    auto controller = boundTo(0, groupId);
    ASSERT_EQ(controller->wallpaperId(), QStringLiteral("w-green"));

    EXPECT_TRUE(runTask(controller->setWallpaper(QStringLiteral("   ")), kLong));
    // The list begins with the PUT of side 1 from the preparation, so the request under test is
    // the last one.
    const QJsonArray sent = admin.requestsTo(scope, conversationPath(groupId) + QStringLiteral("/wallpaper"));
    ASSERT_FALSE(sent.isEmpty());
    // Compared as raw text: a missing key, an empty string or the three blanks would each differ
    // from an explicit null.
    EXPECT_EQ(sent.last().toObject().value(QStringLiteral("bodyText")).toString(),
              QStringLiteral("{\"wallpaperId\":null}"));
    EXPECT_EQ(controller->wallpaperId(), std::nullopt);
    EXPECT_EQ(controller->wallpaperUrl(), std::nullopt);
    // The default is remembered as an entry without an id instead of the entry being deleted.
    EXPECT_TRUE(sides[0].cache->entryFor(groupId).has_value());
    EXPECT_EQ(sides[0].cache->entryFor(groupId)->wallpaperId, std::nullopt);
}

TEST_F(ConversationWallpaperLiveTest, ARefusedChangeRepairsWhatItSays)
{
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), QStringLiteral("green"))});
    const QString organizationFile = uploadImage(0, Qt::darkBlue);
    // No socket is connected in this test, so the organization's state is only what this start
    // reads; a later background has to be discovered through the refusal.
    runTask(sides[0].organization->start(), kLong);
    auto controller = boundTo(0, groupId);
    runTask(controller->loadLibrary(), kLong);
    ASSERT_EQ(controller->libraryStatus(), ChatWallpaperLibraryStatus::ready);

    // 404: the chosen wallpaper left the library.
    int lists = requestCount(QStringLiteral("GET"), kLibraryPath);
    int before = fetches(groupId);
    // The 404 sets off two repairs, a new load of the library and a new fetch of the chat, each
    // counted once below.
    EXPECT_FALSE(runTask(controller->setWallpaper(QStringLiteral("w-missing")), kLong));
    ASSERT_TRUE(controller->changeError().has_value());
    EXPECT_EQ(controller->changeError()->statusCode(), 404);
    EXPECT_FALSE(controller->isBusy());
    // The repairs may outlast the change itself, so they get time to finish before the requests
    // are counted.
    settle();
    EXPECT_EQ(requestCount(QStringLiteral("GET"), kLibraryPath), lists + 1) << "the ready library is loaded again";
    EXPECT_EQ(fetches(groupId), before + 1);

    // 403: the organization set a background this client has not heard of.
    QJsonArray nobody;
    // Sent with an empty list of users, so that no client is told. The next change therefore still
    // goes out to the server and is refused there.
    admin.call("POST", QStringLiteral("/__admin/tenant/chat-background"),
               QJsonObject{{QStringLiteral("scope"), scope},
                           {QStringLiteral("chatBackgroundUrl"), fileKey(organizationFile)},
                           {QStringLiteral("userIds"), nobody}});
    // All three counts are read anew, because the repairs after the 404 have already raised two of
    // them.
    const int tenantFetches = requestCount(QStringLiteral("GET"), QStringLiteral("/api/tenants/me"));
    before = fetches(groupId);
    lists = requestCount(QStringLiteral("GET"), kLibraryPath);
    // "w-green" is in the library, so only the background can be the reason for the refusal.
    EXPECT_FALSE(runTask(controller->setWallpaper(QStringLiteral("w-green")), kLong));
    EXPECT_EQ(controller->changeError()->statusCode(), 403);
    // The background is learned by fetching the organization again, which is why that count must
    // rise by exactly one.
    ASSERT_TRUE(waitUntil([&] { return controller->hasOrganizationBackground(); }, kLong));
    settle();
    EXPECT_EQ(controller->effectiveWallpaperUrl(), fileKey(organizationFile));
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/tenants/me")), tenantFetches + 1);
    EXPECT_EQ(fetches(groupId), before + 1);
    EXPECT_EQ(requestCount(QStringLiteral("GET"), kLibraryPath), lists) << "a 403 leaves the library alone";
}

TEST_F(ConversationWallpaperLiveTest, LiveAWallpaperSetInTheGroupReachesTheOtherOpenChatsDownloadedOnceEach)
{
    const QString file = uploadImage(0, Qt::darkMagenta);
    setLibrary(QJsonArray{item(QStringLiteral("w-magenta"), file)});
    std::vector<std::shared_ptr<ConversationWallpaperController>> open;
    // Each client is connected before the change, so sides 1 and 2 can learn of it only through
    // the event: nothing reloads them afterwards.
    for (int side = 0; side < 3; ++side) {
        connectSocket(side);
        open.push_back(boundTo(side, groupId));
    }

    EXPECT_TRUE(runTask(open[0]->setWallpaper(QStringLiteral("w-magenta")), kLong));
    for (int side = 0; side < 3; ++side) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(waitUntil([&] { return open[side]->effectiveWallpaperUrl() == fileKey(file); }, kLong));
        // Waits for the file itself and not just its URL; counting earlier could miss a download
        // still running.
        ASSERT_TRUE(waitUntil([&] { return sides[side].cache->cachedFileFor(fileKey(file)).has_value(); }, kLong));
    }
    // Leaves time for a surplus second download to show up in the counts.
    settle();
    for (int side = 0; side < 3; ++side)
        EXPECT_EQ(downloadsBy(side, file), 1) << side;
}

TEST_F(ConversationWallpaperLiveTest, LiveAnOrganizationBackgroundSwitchesEveryOpenChatAtOnceWithoutWallpaperDownloads)
{
    const QString wallpaperFile = uploadImage(0, Qt::darkGreen);
    const QString organizationFile = uploadImage(0, Qt::darkBlue);
    setLibrary(QJsonArray{item(QStringLiteral("w-green"), wallpaperFile)});
    setOnServer(0, groupId, QStringLiteral("w-green"));
    std::vector<std::shared_ptr<ConversationWallpaperController>> open;
    // The organization's state and the socket come before the bind, so the controllers start with
    // no background and are ready for the live change.
    for (int side = 0; side < 3; ++side) {
        runTask(sides[side].organization->start(), kLong);
        connectSocket(side);
        open.push_back(boundTo(side, groupId));
    }
    // Only sides 0 and 1 belong to the direct chat. The list ends up with five controllers, of
    // which these two clients have two each.
    for (int side = 0; side < 2; ++side)
        open.push_back(boundTo(side, directId));
    // Downloads of the chat's own wallpaper may still be running; they must end before the
    // baseline is taken, or they would look like new ones.
    settle();
    // Summed over the clients and compared later as a difference, so the test does not depend on
    // how many had been made by now.
    const int wallpaperDownloads = [&] {
        int count = 0;
        for (int side = 0; side < 3; ++side)
            count += downloadsBy(side, wallpaperFile);
        return count;
    }();
    const int tenantFetches = requestCount(QStringLiteral("GET"), QStringLiteral("/api/tenants/me"));
    const int detailFetches = fetches(groupId) + fetches(directId);

    setBackground(fileKey(organizationFile));
    for (const auto& controller : open)
        ASSERT_TRUE(waitUntil([&] { return controller->effectiveWallpaperUrl() == fileKey(organizationFile); }, kLong));
    // One download per client, although two of them show the file in two chats: the controllers of
    // one client share its cache.
    for (int side = 0; side < 3; ++side)
        ASSERT_TRUE(waitUntil([&] { return downloadsBy(side, organizationFile) == 1; }, kLong)) << side;
    settle();
    int after = 0;
    for (int side = 0; side < 3; ++side)
        after += downloadsBy(side, wallpaperFile);
    EXPECT_EQ(after, wallpaperDownloads) << "no wallpaper is downloaded";
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/tenants/me")), tenantFetches);
    EXPECT_EQ(fetches(groupId) + fetches(directId), detailFetches) << "switched by the event alone";
    // The background changes only what is shown. The group keeps "w-green" and the direct chat
    // keeps none; the explicit optional gives both branches of the conditional a common type.
    for (const auto& controller : open)
        EXPECT_EQ(controller->wallpaperId(), controller->boundConversationId() == groupId
                                                 ? std::optional<QString>(QStringLiteral("w-green"))
                                                 : std::nullopt);
}

TEST(ChatWallpaperStates, PrintAsTheTypeNameADotAndTheMember)
{
    // The expected texts are written out in full, so renaming a member or changing the separator
    // in toString() makes a row fail.
    const std::vector<std::pair<QString, QString>> cases{
        {toString(ChatWallpaperLibraryStatus::idle), QStringLiteral("ChatWallpaperLibraryStatus.idle")},
        {toString(ChatWallpaperLibraryStatus::loading), QStringLiteral("ChatWallpaperLibraryStatus.loading")},
        {toString(ChatWallpaperLibraryStatus::ready), QStringLiteral("ChatWallpaperLibraryStatus.ready")},
        {toString(ChatWallpaperLibraryStatus::failed), QStringLiteral("ChatWallpaperLibraryStatus.failed")},
        {toString(ChatWallpaperChangeOutcome::wallpaper), QStringLiteral("ChatWallpaperChangeOutcome.wallpaper")},
        {toString(ChatWallpaperChangeOutcome::restoreDefault),
         QStringLiteral("ChatWallpaperChangeOutcome.restoreDefault")},
        {toString(ChatWallpaperChangeOutcome::accessChanged),
         QStringLiteral("ChatWallpaperChangeOutcome.accessChanged")},
        {toString(ChatWallpaperChangeOutcome::libraryChanged),
         QStringLiteral("ChatWallpaperChangeOutcome.libraryChanged")},
    };
    for (const auto& [printed, expected] : cases)
        EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace quillo::testing
