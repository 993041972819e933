// The voice meeting pages on their routes, offscreen at 1280 x 720 in both
// languages against the reference server: the start page starts the owner's
// meeting with the modes chosen on it and closes with its controller, a
// refused start toasts and stays, and the room opens on its route for the
// controller; screenshots of both pages.
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/views/start_voice_meeting_page.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = std::chrono::seconds(15);

class VoiceMeetingPagesTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installMeetingsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        ToastController::instance().setPresenter(&toasts);
        window->show();
    }
    void TearDown() override
    {
        while (router->canPop())
            router->pop();
        settle();
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        settle();
        setRouterHooks(nullptr);
        setVoiceMeetingRoomOpener({});
        setVoiceMeetingScreenOpener({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        inCallNotifier().setValue(false);
        appLocaleNotifier().setValue(std::nullopt);
        TwoClientChatTest::TearDown();
    }
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId)
    {
        GroupConversation::Fields f;
        f.id = groupId;
        GroupDetailServices services;
        services.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        services.meetings = std::make_shared<MeetingRepository>(client.api);
        services.socket = client.socket;
        auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(f), std::move(services));
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return detail;
    }
    QString addGroup()
    {
        return world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Book club"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    }
    template <typename Page> Page* topPage()
    {
        Page* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(router->topPage())) != nullptr; }, kLong));
        return page;
    }
    void save(QWidget* page, const QString& name)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->grab().save(QDir(screenshotFolder()).filePath(name)));
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
};

TEST_F(VoiceMeetingPagesTest, TheStartPageStartsTheMeetingAndTheRoomOpensOnItsRoute)
{
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        const QString groupId = addGroup();
        auto detail = detailOf(*alice, groupId);
        auto opened = openStartVoiceMeeting(detail);
        StartVoiceMeetingPage* page = topPage<StartVoiceMeetingPage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->size(), QSize(1280, 720));
        page->approvalBox()->setChecked(true);
        save(page, QStringLiteral("start_voice_meeting_%1.png").arg(QString::fromLatin1(language)));
        QTest::mouseClick(page->startButton(), Qt::LeftButton);
        const std::shared_ptr<VoiceMeeting> controller = runTask(std::move(opened), kLong);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller, detail->liveMeeting());
        EXPECT_EQ(controller->meeting().joinMode, MeetingJoinMode::approval);
        EXPECT_EQ(controller->meeting().speakMode, MeetingSpeakMode::free);
        EXPECT_EQ(requestCount("POST", "/api/meetings"), language == QLatin1String("zh") ? 1 : 2);

        openVoiceMeetingRoom(controller);
        VoiceMeetingRoomScreen* room = topPage<VoiceMeetingRoomScreen>();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->meeting(), controller);
        save(room, QStringLiteral("voice_meeting_room_%1.png").arg(QString::fromLatin1(language)));
        QTest::mouseClick(room->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router->topPage() != room; }, kLong));
        detail->dispose();
        settle();
    }
}

TEST_F(VoiceMeetingPagesTest, ARefusedStartToastsAndThePageStays)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    admin.call("POST", "/__admin/calls-meetings/seed",
               QJsonObject{{"calls", QJsonArray{QJsonObject{{"conversationId", groupId}}}}});
    auto opened = openStartVoiceMeeting(detail);
    StartVoiceMeetingPage* page = topPage<StartVoiceMeetingPage>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(router->topPage(), page);
    EXPECT_TRUE(page->startButton()->isEnabled());
    EXPECT_FALSE(toasts.shown.first().isEmpty());
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), nullptr) << "closed without a meeting";
}

}  // namespace
