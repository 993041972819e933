// Opening a direct chat of 50 messages to its first painted frame with the
// messages, offscreen at 1280 x 720, against the reference server that the
// benchmark starts itself (sealed transport, a signed-in client of its own):
// from the page's construction through the conversation's latest page to the
// first paint of the list with its rows (bound 100 ms). Prints the median and
// the slowest open beside the bound and fails when the median misses it.
#include "benchmarks/support/benchmark_server.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "tests/chat/chat_clients.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;
using quillo::benchmarks::idleUntil;
using quillo::benchmarks::ReferenceServer;

namespace {

constexpr int kMessages = 50;
// An odd count leaves one middle value once the times are sorted: index 15 / 2 = 7, with seven
// opens on either side.
constexpr int kRounds = 15;
constexpr double kBoundMs = 100.0;

// Notes the first paint of the list's viewport once its rows are there.
class FirstPaint : public QObject {
public:
    // The timer must already be running, and the list must have its model by the first paint. Both
    // pointers are borrowed; the page takes the list with it before this object goes, and nothing
    // here follows list_ after that.
    FirstPaint(MessageListView* list, QElapsedTimer* timer) : list_(list), timer_(timer)
    {
        list->viewport()->installEventFilter(this);
    }
    // Negative until the rows have been painted. It doubles as the flag that run() polls and as
    // the guard that keeps the first figure.
    double elapsedMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A paint that comes while the model is still empty passes through uncounted, so a blank
        // list or a loading state doesn't end the measurement.
        if (event->type() == QEvent::Paint && elapsedMs < 0 && list_->model()->entryCount() > 0) {
            // Paints now, so that the time counts the paint itself.
            list_->viewport()->removeEventFilter(this);
            // QWidget declares event() protected while QObject has it public, so the cast permits
            // the call. It is virtual, so the widget's own handler still runs.
            static_cast<QObject*>(watched)->event(event);
            elapsedMs = double(timer_->nsecsElapsed()) / 1e6;
            // The event has been handled above; returning false would have Qt deliver it to the
            // viewport a second time.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MessageListView* list_;
    QElapsedTimer* timer_;
};

// Returns 0 when the median is within the bound, 1 when the setup or an open fails and 2 when the
// bound is missed, so a caller can tell a slow run from a broken one.
int run()
{
    ReferenceServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    quillo::testing::ServerAdmin admin{QUrl(server.url())};
    const QString scope = quillo::testing::ServerAdmin::newScope();
    QJsonArray users{QJsonObject{{"displayName", "Alice"}}, QJsonObject{{"displayName", "Bob"}}};
    // The ids are read by position, so the first belongs to Alice and the second to Bob, in the
    // order of the request.
    const QJsonArray ids = admin.seedChat(QJsonObject{{"users", users}}).value("users").toArray();
    const QString aliceId = ids.at(0).toString();
    const QString bobId = ids.at(1).toString();
    admin.seedChat(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", aliceId}, {"b", bobId}}}}});
    QJsonArray messages;
    // Every third message, starting with 0, is Alice's: 17 of the 50 are her own and 33 are Bob's,
    // so both kinds of row are laid out.
    for (int i = 0; i < kMessages; ++i)
        messages.append(QJsonObject{{"sender", i % 3 ? bobId : aliceId},
                                    {"content", QStringLiteral("Message %1 about the plan for tomorrow").arg(i)}});
    const QJsonObject seeded = admin.seedChat(QJsonObject{
        {"conversations", QJsonArray{QJsonObject{
                              {"type", "DIRECT"}, {"members", QJsonArray{aliceId, bobId}}, {"messages", messages}}}}});
    // Qt's JSON accessors give empty values for a missing key or index, so a failure anywhere
    // along this chain ends as an empty id and the one check below catches it.
    const QString conversationId = seeded.value("conversations").toArray().at(0).toObject().value("id").toString();
    if (conversationId.isEmpty()) {
        std::fprintf(stderr, "the conversation was not seeded\n");
        return 1;
    }

    // Locale and theme are set once ahead of the rounds, which keeps their cost out of the timed
    // opens.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    applyAppTheme(Brightness::Light);
    // One client serves all the opens and is declared before the window, so it outlives each page
    // that uses its repositories.
    quillo::testing::ChatClient alice(admin, scope, aliceId, &appClock());
    QWidget window;
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> times;
    // The first open warms the connection and the encryption session.
    for (int round = 0; round <= kRounds; ++round) {
        DirectConversation::Fields target;
        target.id = conversationId;
        UserSummary::Fields peer;
        peer.id = bobId;
        peer.displayName = QStringLiteral("Bob");
        target.peer = UserSummary(peer);
        target.relationship = QStringLiteral("FRIEND");
        DirectChatRouteArgs args;
        args.conversation = DirectConversation(target);
        args.conversationId = conversationId;
        DirectChatScreenServices services;
        quillo::testing::ChatClient* own = &alice;
        // The factory holds a bare pointer to the client, so the page has to be gone before alice
        // is.
        services.newViewModel = [own] { return own->newDirectChat(); };
        services.chatRepository = alice.chat;
        services.remarks = alice.remarks;

        QElapsedTimer timer;
        timer.start();
        auto* page = new DirectChatScreen(std::move(args), std::move(services), &window);
        // Installed before the page is shown and before the event loop runs again, so the first
        // paint with rows can't slip past the filter.
        FirstPaint painted(page->list(), &timer);
        layout->addWidget(page);
        page->show();
        if (!idleUntil([&] { return painted.elapsedMs >= 0; }, 10000)) {
            std::fprintf(stderr, "the chat did not paint its messages\n");
            return 1;
        }
        if (round > 0)
            times.push_back(painted.elapsedMs);
        // The page goes first and its leftover tasks are then waited for, so that work from this
        // open doesn't run into the next one's time.
        delete page;
        idleUntil([] { return runningDetachedTasks() == 0; }, 10000);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("open a %d-message direct chat to its first painted frame: median %.1f ms, slowest %.1f ms "
                "(bound %.0f ms, %d opens) %s\n",
                kMessages, median, times.back(), kBoundMs, kRounds, median <= kBoundMs ? "OK" : "OVER");
    return median <= kBoundMs ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The variable only has to exist; an empty value turns the log on as well.
    quillo::setLogToStderr(qEnvironmentVariableIsSet("QUILLO_BENCH_LOG"));
    return run();
}
