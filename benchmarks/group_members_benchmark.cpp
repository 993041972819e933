// The members page of a group with 2,000 loaded members, offscreen at
// 1280 x 720: one change of the busy member and one appended page of 20,
// each from the view model's notification to the painted frame (the rows
// rebuilt, the list told of the changed or added lines only, its layout done
// and the page repainted; bound 16 ms each). Prints each figure beside its
// bound and fails when one is missed or the list was reset.
//   build/bin/group_members_benchmark
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_members_screen.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMembers = 2'000;
constexpr int kPage = 20;
constexpr int kRounds = 15;
constexpr double kBoundMs = 16.0;

GroupMember memberNumber(int i)
{
    UserSummary::Fields f;
    f.id = QStringLiteral("u%1").arg(i);
    f.displayName = QStringLiteral("Member %1").arg(i);
    f.online = i % 3 == 0;
    GroupMember member;
    member.user = UserSummary(f);
    member.role = i == 0 ? GroupRole::Owner : (i < 6 ? GroupRole::Admin : GroupRole::Member);
    return member;
}

GroupConversation groupOf(int count)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.name = QStringLiteral("Crew");
    f.myUserId = QStringLiteral("u0");
    for (int i = 0; i < count; ++i) {
        f.members << memberNumber(i);
        f.memberUsers << f.members.last().user;
    }
    return GroupConversation(std::move(f));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> busy;
    std::vector<double> appended;
    int resets = 0;
    int changedOnBusy = 0;
    int addedOnPage = 0;
    for (int round = 0; round < kRounds; ++round) {
        // No repository: the busy member is set, shown, and cleared at once.
        auto detail = std::make_shared<GroupDetailViewModel>(groupOf(kMembers));
        GroupMembersScreen screen(detail);
        screen.resize(1280, 720);
        screen.show();
        QCoreApplication::processEvents();
        QObject::connect(screen.list()->membersModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });

        // The busy change: timed from the notification that sets it to the
        // repainted page (measured inside that notification, after the page's
        // own handler ran).
        QElapsedTimer timer;
        bool measured = false;
        auto connection = QObject::connect(detail.get(), &ViewModelBase::changed, [&] {
            if (measured || !detail->busyMemberId())
                return;
            measured = true;
            QCoreApplication::sendPostedEvents();
            screen.repaint();
            busy.push_back(timer.nsecsElapsed() / 1e6);
            changedOnBusy = screen.list()->membersModel()->lastChangedRows();
        });
        timer.start();
        auto removal = detail->removeMember(QStringLiteral("u10"));
        QObject::disconnect(connection);
        (void)removal;
        QCoreApplication::processEvents();

        // One appended page of 20, as the paging answer hands it over.
        GroupConversation more = groupOf(kMembers + kPage);
        timer.start();
        detail->setGroup(more);
        QCoreApplication::processEvents();
        screen.repaint();
        appended.push_back(timer.nsecsElapsed() / 1e6);
        addedOnPage = screen.list()->membersModel()->lastChangedRows();
        detail->dispose();
    }
    const double busyMs = median(busy);
    const double pageMs = median(appended);
    const bool busyOk = busyMs < kBoundMs;
    const bool pageOk = pageMs < kBoundMs;
    std::printf("Members page, %d members: one busy-member change to the painted frame: %.2f ms (bound: %.0f ms) %s\n",
                kMembers, busyMs, kBoundMs, busyOk ? "ok" : "MISSED");
    std::printf("One appended page of %d to the painted frame: %.2f ms (bound: %.0f ms) %s\n", kPage, pageMs, kBoundMs,
                pageOk ? "ok" : "MISSED");
    std::printf("  model resets %d, lines changed by the busy change %d, lines added by the page %d\n", resets,
                changedOnBusy, addedOnPage);
    return busyOk && pageOk && resets == 0 ? 0 : 1;
}
