// One live message against a list of 10,000 conversations: the view model
// applies it and the row model follows, as the list screen would see it.
// Prints the time per event beside its bound and fails when the row model
// resets instead of moving the row.
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>

#include <cstdio>

using namespace quillo;

namespace {

constexpr int kRows = 10'000;
constexpr int kEvents = 200;
constexpr double kBoundMs = 2.0;

QList<DirectConversation> seededRows()
{
    QList<DirectConversation> rows;
    rows.reserve(kRows);
    const qint64 base = 1'700'000'000'000LL;
    for (int i = 0; i < kRows; ++i) {
        DirectConversation::Fields f;
        f.id = QStringLiteral("c%1").arg(i);
        UserSummary::Fields peer;
        peer.id = QStringLiteral("u%1").arg(i);
        peer.displayName = QStringLiteral("User %1").arg(i);
        f.peer = UserSummary(peer);
        ChatMessage::Fields m;
        m.id = QStringLiteral("m%1").arg(i);
        m.senderId = peer.id;
        m.content = QStringLiteral("hello");
        m.createdAt = QDateTime::fromMSecsSinceEpoch(base - i * 1000LL);
        f.lastMessages = {ChatMessage(m)};
        rows.append(DirectConversation(f));
    }
    return rows;
}

QJsonObject liveMessage(int i)
{
    // Each event lands on an old row near the end, which moves to the top.
    const int target = kRows - 1 - i;
    const QString sentAt =
        QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + i * 1000LL, Qt::UTC).toString(Qt::ISODateWithMs);
    return QJsonObject{{"conversationId", QStringLiteral("c%1").arg(target)},
                       {"message", QJsonObject{{"id", QStringLiteral("live%1").arg(i)},
                                               {"senderId", QStringLiteral("u%1").arg(target)},
                                               {"content", QStringLiteral("live")},
                                               {"createdAt", sentAt}}}};
}

// The view model's own share, without a model behind it.
double viewModelAloneMs()
{
    ChatListServices services;
    ChatListViewModel vm(services);
    vm.seedRows(seededRows(), {});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i)
        vm.onMessage(liveMessage(i));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / kEvents;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double viewModelMs = viewModelAloneMs();
    ChatListServices services;
    ChatListViewModel vm(services);
    vm.seedRows(seededRows(), {});
    ConversationRowModel model(&vm);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i)
        vm.onMessage(liveMessage(i));
    const double perEventMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kEvents;
    const bool onTop = model.rows().first().id() == QStringLiteral("c%1").arg(kRows - kEvents);
    std::printf("Time per \"message:new\" with %d rows: %.3f ms (bound: %.1f ms; %.2f of it) %s\n", kRows, perEventMs,
                kBoundMs, perEventMs / kBoundMs, perEventMs <= kBoundMs ? "OK" : "OVER");
    std::printf("  of it the view model alone: %.3f ms\n", viewModelMs);
    std::printf("Model resets: %d %s\n", resets, resets == 0 ? "OK" : "FAILED");
    if (resets != 0 || !onTop) {
        std::printf("The row model did not follow the event incrementally\n");
        return 1;
    }
    return perEventMs <= kBoundMs ? 0 : 1;
}
