/*
 * Builds real group calls for widget tests and replaces only their surroundings: the room
 * connection, the clock and, on request, the permissions. The fixture connects one room service in
 * SetUp, and the calls from makeCall share it. Tests change the pictures through the camera
 * script, which the fixture and the room both hold, so a change shows at the next lookup but
 * notifies nobody by itself. TearDown disposes the calls, waits for background work and puts the
 * application-wide language and theme back.
 */
#pragma once

// What the group call view tests share: real group calls without a server,
// their room service connected to a room whose cameras the test chooses
// (real renderers over real tracks), and the manual clock.

#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/media/media_stream.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/sfu_room_service.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quillo::testing {

// The cameras of the room: mine while it is live, and the others' by
// identity.
struct CameraScript {
    // Plain pointers that own nothing: the renderers belong to the fixture's list. Null, or an
    // identity missing from the map, means no picture.
    VideoRenderer* local = nullptr;
    QMap<QString, VideoRenderer*> remote;
};

class CameraRoom final : public SfuRoomConnection {
public:
    explicit CameraRoom(std::shared_ptr<CameraScript> script) : script_(std::move(script)) {}
    QCoro::Task<void> connect(QString, QString) override { co_return; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<void> setListener(Listener) override { co_return; }
    SfuParticipant localParticipant() const override { return {}; }
    QList<SfuParticipant> remoteParticipants() const override { return {}; }
    QCoro::Task<void> setMicrophoneEnabled(bool) override { co_return; }
    QCoro::Task<void> setCameraEnabled(bool, CameraCaptureOptions) override { co_return; }
    QCoro::Task<void> restartCamera(bool) override { co_return; }
    void stopTracks() override {}
    VideoRenderer* localCameraTrack() const override { return script_->local; }
    VideoRenderer* remoteVideoTrack(const QString& identity) const override
    {
        // Looked up afresh on each call, so a test may add or remove cameras after the room is
        // connected. An unknown identity gives null.
        return script_->remote.value(identity, nullptr);
    }

private:
    std::shared_ptr<CameraScript> script_;
};

inline QCoro::Task<std::optional<QString>> myTestId()
{
    co_return QStringLiteral("u-me");
}

inline UserSummary person(const QString& id, const QString& name, const QString& avatarUrl = {}, bool deleted = false)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    fields.avatarUrl = avatarUrl;
    fields.deleted = deleted;
    return UserSummary(fields);
}

// Bob, Carol, ... : n people other than me.
inline QList<UserSummary> others(int n)
{
    static const char* names[] = {"Bob", "Carol", "Dan", "Erin", "Frank", "Grace", "Heidi", "Ivan", "Judy", "Ken"};
    QList<UserSummary> people;
    // Ids count from u-0, so Bob is "u-0" and Carol "u-1", and camera scripts rely on that. Past
    // ten people the names repeat, but the ids stay distinct.
    for (int i = 0; i < n; ++i)
        people << person(QStringLiteral("u-%1").arg(i), QString::fromLatin1(names[i % 10]));
    return people;
}

class GroupCallViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed wall time, 50 years of 365 days, keeps the tests independent of the machine's
        // date.
        clock->setWallNow(std::chrono::hours(24 * 365 * 50));
        runTask(sfu->connect(QStringLiteral("wss://sfu"), QStringLiteral("token"), QStringLiteral("room")));
    }

    void TearDown() override
    {
        for (const auto& call : calls)
            call->dispose();
        calls.clear();
        // Tasks left running could touch objects of this test while the next one runs. The wait
        // comes after the calls are disposed, so that nothing keeps new work coming from them.
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
        // Language and theme belong to the whole application, so a test that switched to Chinese
        // or dark would otherwise change the ones after it.
        setLanguage("en");
        applyAppTheme(Brightness::Light);
    }

    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
    }

    std::shared_ptr<GroupCall> makeCall(QList<UserSummary> people, const QString& type = QStringLiteral("AUDIO"),
                                        bool knowMe = true)
    {
        GroupCallDependencies deps;
        deps.sfu = sfu;
        deps.clock = clock;
        deps.audio = audio;
        // Read at this moment: a test that wants permissions must set the member before it makes
        // the call.
        deps.permissions = permissions;
        if (knowMe)
            deps.currentUserId = [] { return myTestId(); };
        GroupCallArgs args;
        args.conversationId = QStringLiteral("g-1");
        args.title = QStringLiteral("Team");
        args.callType = type;
        args.initialParticipants = std::move(people);
        auto call = GroupCall::create(deps, args);
        for (int i = 0; i < 10 && knowMe && !call->myUserId(); ++i)
            QCoreApplication::processEvents();
        calls.push_back(call);
        return call;
    }

    // A renderer showing a real track's frame of one colour.
    VideoRenderer* camera(const QColor& colour)
    {
        // The number is the list's size before this renderer joins it, so the first camera gets
        // v-0 and s-0, the next v-1 and s-1.
        auto track =
            std::make_shared<MediaTrack>(QStringLiteral("v-%1").arg(renderers.size()), QStringLiteral("video"));
        auto stream = std::make_shared<MediaStream>(QStringLiteral("s-%1").arg(renderers.size()));
        stream->addTrack(track);
        auto renderer = std::make_unique<VideoRenderer>();
        renderer->setStream(stream);
        QImage frame(320, 180, QImage::Format_RGB32);
        frame.fill(colour);
        {
            // The inner block ends the painter before the frame is handed on. The circle is
            // centred at (160, 90), the middle of the frame, and leaves the edges in the plain
            // colour that pixel checks look for.
            QPainter painter(&frame);
            painter.setBrush(colour.lighter(160));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(130, 60, 60, 60));
        }
        // Pushed only once the renderer holds the stream, so that it is there to receive the
        // frame.
        track->pushFrame(frame);
        tracks.push_back(track);
        renderers.push_back(std::move(renderer));
        return renderers.back().get();
    }

    // For example "group_video_tile", Light and "en" give group_video_tile_light_en.png in the
    // screenshot folder.
    static QString shotName(const QString& what, Brightness theme, const char* language)
    {
        return screenshotFolder() + QStringLiteral("/") +
               QStringLiteral("%1_%2_%3.png")
                   .arg(what, theme == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark"),
                        QString::fromLatin1(language));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    // Has to stay above sfu, like audio: members are initialised in the order of declaration, and
    // sfu's initialiser reads both.
    std::shared_ptr<CameraScript> cameras = std::make_shared<CameraScript>();
    std::shared_ptr<SfuRoomService> sfu =
        std::make_shared<SfuRoomService>([script = cameras] { return std::make_unique<CameraRoom>(script); }, audio);
    // None unless a test asks for permissions.
    std::shared_ptr<PermissionService> permissions;
    std::vector<std::shared_ptr<GroupCall>> calls;
    std::vector<MediaTrackPtr> tracks;
    // Held by unique_ptr so that the raw pointers camera() returned stay valid when the list
    // grows.
    std::vector<std::unique_ptr<VideoRenderer>> renderers;
};

}  // namespace quillo::testing
