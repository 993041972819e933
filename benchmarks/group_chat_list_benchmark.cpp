// One incoming message in an open group of 100,000 messages and 2,000
// members, offscreen at 1280 x 720: the realtime merge into the view model's
// window, the shown list without check-in events, the members' mention names
// index, the list's rows (with the real group bubbles' view) and the group's
// rule for following the newest message, measured from the arrival to the
// end of the page's listener (bound 2 ms). It holds only while the index is
// kept (no member changed), the shown list and the album runs are updated at
// the tail on the window's word that it only grew (no walk of the window),
// and the merge finds the newcomer's keys absent through the window's key
// filter (no walk either); the cost of building all of them afresh, and of an
// arrival right after another change of the window (which walks it), are
// reported beside it.
// Prints each figure beside its bound and fails when one is missed.
//   build/bin/group_chat_list_benchmark
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMessages = 100'000;
constexpr int kMembers = 2'000;
const int kRounds = qEnvironmentVariableIntValue("GLIST_ROUNDS") > 0 ? qEnvironmentVariableIntValue("GLIST_ROUNDS")
                                                                     : 25;
constexpr double kBoundMs = 2.0;
const QString kGroupId = QStringLiteral("g1");
const QString kMe = QStringLiteral("u0");
const qint64 kStartMs = 1'700'000'000'000LL;

UserSummary memberUser(int i)
{
    UserSummary::Fields f;
    f.id = QStringLiteral("u%1").arg(i);
    f.displayName = QStringLiteral("Member %1").arg(i);
    if (i % 3 == 0)
        f.nickname = QStringLiteral("m%1").arg(i);
    f.avatarUrl = QStringLiteral("https://example.com/a/%1.png").arg(i);
    f.online = i % 5 == 0;
    return UserSummary(f);
}

GroupConversation bigGroup()
{
    GroupConversation::Fields f;
    f.id = kGroupId;
    f.name = QStringLiteral("Everyone");
    f.myUserId = kMe;
    f.ownerId = kMe;
    for (int i = 0; i < kMembers; ++i) {
        const UserSummary user = memberUser(i);
        f.memberUsers << user;
        GroupMember member;
        member.user = user;
        f.members << member;
    }
    return GroupConversation(f);
}

ChatMessage groupMessage(int i)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(i);
    f.seq = i + 1;
    const int sender = (i * 7919) % kMembers;
    f.senderId = QStringLiteral("u%1").arg(sender);
    f.isMine = sender == 0;
    f.senderName = QStringLiteral("Member %1").arg(sender);
    f.createdAt = QDateTime::fromMSecsSinceEpoch(kStartMs + i * 30'000LL);
    if (i % 101 == 0) {
        f.type = QStringLiteral("SYSTEM");
        f.isCheckIn = true;
        f.setMetadata(QJsonObject{{QStringLiteral("kind"), QStringLiteral("checkin")}});
    } else if (i % 997 == 0) {
        f.type = QStringLiteral("SYSTEM");
        f.setMetadata(QJsonObject{{QStringLiteral("kind"), QStringLiteral("pin")},
                                  {QStringLiteral("messageId"), QStringLiteral("m%1").arg(i - 5)}});
    } else if (i % 50 < 3) {
        f.type = QStringLiteral("IMAGE");
        f.senderId = QStringLiteral("u7");
        f.setAttachmentId(QStringLiteral("f%1").arg(i));
        f.setWidth(1200);
        f.setHeight(900);
        f.setMetadata(QJsonObject{{QStringLiteral("albumId"), QStringLiteral("album%1").arg(i / 50)}});
    } else {
        f.type = QStringLiteral("TEXT");
        f.content = QStringLiteral("Message %1 for @Member %2 about the plan").arg(i).arg((i * 31) % kMembers);
        if (i % 13 == 0)
            f.setReplyToId(QStringLiteral("m%1").arg(i - 3));
    }
    return ChatMessage(f);
}

QJsonObject arrival(int i)
{
    const int sender = 1 + (i % (kMembers - 1));
    return QJsonObject{{QStringLiteral("conversationId"), kGroupId},
                       {QStringLiteral("id"), QStringLiteral("new%1").arg(i)},
                       {QStringLiteral("clientId"), QStringLiteral("k%1").arg(i)},
                       {QStringLiteral("senderId"), QStringLiteral("u%1").arg(sender)},
                       {QStringLiteral("content"), QStringLiteral("live message %1 for @Member 12").arg(i)},
                       {QStringLiteral("type"), QStringLiteral("TEXT")},
                       {QStringLiteral("seq"), kMessages + 10 + i},
                       {QStringLiteral("createdAt"),
                        QDateTime::fromMSecsSinceEpoch(kStartMs + (kMessages + i) * 30'000LL).toString(Qt::ISODate)}};
}

// The group's window with the 100,000 messages in it, and the realtime merge
// of "message:new" as the view model runs it (without the read mark, which
// would need a server).
class SeededGroupChat : public GroupChatViewModel {
public:
    using GroupChatViewModel::GroupChatViewModel;

    void seed(QList<ChatMessage> messages)
    {
        messages_ = std::move(messages);
        myUserId_ = kMe;
    }
    void arrive(const QJsonObject& payload, const QDateTime& now)
    {
        QElapsedTimer t;
        t.start();
        messages_.mergeIncoming(conversationId(), payload, kMe, now);
        mergeMs = t.nsecsElapsed() / 1e6;
        notifyIfActive();
    }
    // Stores the window anew, as any change other than an arrival does.
    void storeWindowAgain() { messages_ = messages_.list(); }
    int keyFilterBuilds() const { return messages_.keyFilterBuilds(); }
    double mergeMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setReducedMotionOverride(true);
    ManualClock clock;
    auto frames = std::make_shared<ManualAnimationClock>();

    const GroupConversation group = bigGroup();
    QList<ChatMessage> seeded;
    seeded.reserve(kMessages + kRounds + 1);
    for (int i = 0; i < kMessages; ++i)
        seeded << groupMessage(i);
    ChatSessionServices services;
    services.clock = &clock;
    auto viewModel = std::make_shared<SeededGroupChat>(group, services);
    viewModel->seed(std::move(seeded));

    MessageListModel model;
    MessageListView view(&model, groupMessageBubbleRow, frames);
    view.resize(1280, 720);
    view.show();
    GroupChatMessageList list;
    const QList<UserSummary> directory;

    ChatScrollerConfig scrolling;
    scrolling.list = &view;
    scrolling.viewModel = viewModel;
    scrolling.rules = ChatScrollRules::group();
    scrolling.shownMessages = [&] { return list.visibleMessages(*viewModel, false); };
    scrolling.composerHasFocus = [] { return false; };
    scrolling.signedInUserId = [] { return std::optional<QString>(kMe); };
    scrolling.frames = frames;
    scrolling.clock = &clock;
    scrolling.isSearching = [] { return false; };
    scrolling.rebuild = [] {};
    ChatScroller scroller(scrolling);

    // The page's listener: the list's inputs, the rows, the follow rule.
    double fillMs = 0;
    double rowsMs = 0;
    double followMs = 0;
    auto onChanged = [&] {
        const GroupChatMessageList::ChangePass pass(list);
        QElapsedTimer t;
        t.start();
        MessageListInputs inputs;
        list.fill(inputs, *viewModel, false, group, directory, kMe);
        fillMs = msSince(t);
        t.restart();
        model.setInputs(std::move(inputs));
        model.flush();
        rowsMs = msSince(t);
        t.restart();
        scroller.onViewModelChanged();
        followMs = msSince(t);
    };
    QObject::connect(viewModel.get(), &ViewModelBase::changed, &view, onChanged);

    QElapsedTimer firstBuild;
    firstBuild.start();
    onChanged();
    const double firstBuildMs = msSince(firstBuild);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
    const int indexBuilds = list.mentionIndex().buildCount();
    const int rebuilds = list.window().rebuildCount();
    model.resetChangeCounts();

    std::vector<double> totals;
    std::vector<double> fills;
    std::vector<double> rows;
    std::vector<double> follows;
    std::vector<double> merges;
    for (int round = 0; round < kRounds; ++round) {
        const QJsonObject payload = arrival(round);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(kStartMs + (kMessages + round) * 30'000LL + 1'000);
        QElapsedTimer t;
        t.start();
        viewModel->arrive(payload, now);
        totals.push_back(msSince(t));
        fills.push_back(fillMs);
        rows.push_back(rowsMs);
        follows.push_back(followMs);
        merges.push_back(viewModel->mergeMs);
        // The follow's animation runs to its end between arrivals.
        for (int k = 0; k < 30; ++k)
            frames->advance(16);
        QCoreApplication::processEvents();
    }
    const MessageListModel::Changes changes = model.changes();
    const bool kept = list.mentionIndex().buildCount() == indexBuilds && list.window().rebuildCount() == rebuilds &&
                      changes.fullBuilds == 0 && changes.tailBuilds == kRounds && changes.inserted == kRounds &&
                      changes.removed == 0 && changes.resets == 0 && viewModel->keyFilterBuilds() == 1;
    const int filterBuilds = viewModel->keyFilterBuilds();

    // An arrival right after another change of the window: the merge, the
    // shown list and the rows each walk the window once (the key filter is
    // built by the arrival after it).
    std::vector<double> afterChange;
    std::vector<double> afterChangeMerges;
    for (int round = 0; round < 5; ++round) {
        viewModel->storeWindowAgain();
        const QJsonObject payload = arrival(kRounds + round);
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(kStartMs + (kMessages + kRounds + round) * 30'000LL + 1'000);
        QElapsedTimer t;
        t.start();
        viewModel->arrive(payload, now);
        afterChange.push_back(msSince(t));
        afterChangeMerges.push_back(viewModel->mergeMs);
        for (int k = 0; k < 30; ++k)
            frames->advance(16);
        QCoreApplication::processEvents();
    }

    // The same state built afresh: the shown list, the index and every row.
    QElapsedTimer full;
    full.start();
    GroupChatMessageList fresh;
    MessageListInputs freshInputs;
    fresh.fill(freshInputs, *viewModel, false, group, directory, kMe);
    const double freshFillMs = msSince(full);
    MessageListModel freshModel;
    freshModel.setInputs(std::move(freshInputs));
    freshModel.flush();
    const double fullMs = msSince(full);
    QElapsedTimer indexTimer;
    indexTimer.start();
    const MentionNamesIndex names = groupMentionNames(group, directory);
    const double indexMs = msSince(indexTimer);
    scroller.dispose();

    // What one copy-on-write of the shown list costs: a held copy makes the
    // next append copy every handle (and the old buffer is freed later).
    std::vector<double> copies;
    for (int round = 0; round < 9; ++round) {
        QList<ChatMessage> shown = list.window().messages();
        const QList<ChatMessage> held = shown;
        QElapsedTimer t;
        t.start();
        shown.append(held.constFirst());
        copies.push_back(msSince(t));
    }

    const double total = median(totals);
    const bool ok = total < kBoundMs && kept;
    std::printf("Group of %d messages and %d members, first build: %.1f ms\n", kMessages, kMembers, firstBuildMs);
    std::printf("One incoming message, arrival to the end of the listener: %.3f ms (bound: %.1f ms; %.2f of it) %s\n",
                total, kBoundMs, total / kBoundMs, total < kBoundMs ? "OK" : "FAILED");
    std::printf("  of it: the merge %.3f ms, list inputs (shown list, names index) %.3f ms, rows %.3f ms, "
                "follow rule %.3f ms\n",
                median(merges), median(fills), median(rows), median(follows));
    std::printf("Kept across %d arrivals: names index built %d time(s), shown list filtered whole %d time(s), "
                "rows %d tail / %d full builds, %d inserted, %d removed, %d resets, key filter built %d time(s) %s\n",
                kRounds, list.mentionIndex().buildCount(), list.window().rebuildCount(), changes.tailBuilds,
                changes.fullBuilds, changes.inserted, changes.removed, changes.resets, filterBuilds,
                kept ? "OK" : "FAILED");
    std::printf("One incoming message right after another change of the window (reported only): %.3f ms, "
                "of it the merge, which walks the window, %.3f ms\n",
                median(afterChange), median(afterChangeMerges));
    std::printf("Full rebuild (reported only): %.1f ms, of it the shown list and the names index %.1f ms; "
                "the names index alone (%lld users) %.2f ms\n",
                fullMs, freshFillMs, static_cast<long long>(names.size()), indexMs);
    std::printf("One copy-on-write of the shown list (reported only; each holder of the list that an append "
                "finds costs one): %.3f ms\n",
                median(copies));
    return ok ? 0 : 1;
}
