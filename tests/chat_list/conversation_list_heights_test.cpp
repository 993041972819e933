// The conversation list keeps each item's height: after every kind of change
// the heights it lays out equal the tile's fresh measure of each item, and
// only the items the change touched are measured again.
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace quillo {
namespace {

// Minutes count from one fixed instant in UTC, so a larger number is a newer message and the order
// of the rows doesn't depend on the machine's clock or time zone.
QDateTime at(int minutes)
{
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + minutes * 60'000LL, Qt::UTC);
}

ChatMessage messageAt(const QString& id, int minutes)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = QStringLiteral("peer");
    f.content = QStringLiteral("hello");
    f.createdAt = at(minutes);
    return ChatMessage(f);
}

// 30 direct rows d0 … d29 and 10 groups g0 … g9, newest first by number.
QList<DirectConversation> directs()
{
    QList<DirectConversation> rows;
    for (int i = 0; i < 30; ++i) {
        DirectConversation::Fields f;
        f.id = QStringLiteral("d%1").arg(i);
        UserSummary::Fields peer;
        peer.id = QStringLiteral("u%1").arg(i);
        peer.displayName = QStringLiteral("User %1").arg(i);
        f.peer = UserSummary(peer);
        // Direct rows take the even minutes from 1000 down to 942 and groups odd ones from 999
        // down to 945, so no two rows tie: d0 (1000), g0 (999), d1 (998). A tie would bring in
        // further ordering rules and blur which row a step moves.
        f.lastMessages = {messageAt(QStringLiteral("dm%1").arg(i), 1000 - 2 * i)};
        rows << DirectConversation(f);
    }
    return rows;
}

QList<GroupConversation> groups()
{
    QList<GroupConversation> rows;
    for (int i = 0; i < 10; ++i) {
        GroupConversation::Fields f;
        f.id = QStringLiteral("g%1").arg(i);
        f.name = QStringLiteral("Group %1").arg(i);
        f.lastMessages = {messageAt(QStringLiteral("gm%1").arg(i), 999 - 6 * i)};
        rows << GroupConversation(f);
    }
    return rows;
}

// Builds the payload that onMessage takes. The time travels as ISO text with milliseconds.
QJsonObject liveMessage(const QString& conversation, const QString& id, int minutes)
{
    return QJsonObject{{"conversationId", conversation},
                       {"message", QJsonObject{{"id", id},
                                               {"senderId", QStringLiteral("peer")},
                                               {"content", QStringLiteral("live")},
                                               {"createdAt", at(minutes).toString(Qt::ISODateWithMs)}}}};
}

// The members are declared in dependency order: each layer points at the one before it, so the
// view is built last and destroyed first. Reordering them would hand out pointers to objects that
// don't exist yet.
struct Fixture {
    ChatListServices services;
    ChatListViewModel vm{services};
    ConversationRowModel rows{&vm};
    ConversationListModel items{&rows};
    // The meeting invitations the screen's hook answers from.
    QHash<QString, MeetingInvitation> invitations;
    // The hook looks the group up when it is called, so inserting into the hash changes the tile's
    // next measure without telling the view. The tile's clock is fixed at minute 2000.
    ConversationTile tile{ConversationTile::Hooks{[this](const QString& id) -> std::optional<MeetingInvitation> {
                                                      const auto it = invitations.constFind(id);
                                                      if (it == invitations.constEnd())
                                                          return std::nullopt;
                                                      return *it;
                                                  },
                                                  [] { return at(2000).toLocalTime(); }}};
    ConversationListView view{&items, &tile, nullptr};

    Fixture()
    {
        // Seeding follows the construction of the models and the view, so the rows have to reach
        // the list as changes.
        vm.seedRows(directs(), groups());
        view.resize(400, 600);
        view.show();
        layOut();
    }
    // Pending events run first, so that work queued by a change is done before the layout is
    // forced and the heights are read.
    void layOut()
    {
        QCoreApplication::processEvents();
        view.doItemsLayout();
    }
};

struct Step {
    const char* what;
    std::function<void(Fixture&)> change;
    // The most items the change may measure again.
    int mostMeasured;
};

// The steps share one fixture and build on each other: the card, the ring and the invitation stay
// in place until a later step takes them away. Moving a step changes what the following ones start
// from.
TEST(ConversationListHeightsTest, KeptHeightsEqualAFreshMeasureAfterEachChange)
{
    Fixture f;
    int live = 0;
    const Step steps[] = {
        {"a live message moves a row to the top",
         [&](Fixture& x) {
             // Minute 3000 is later than the newest seeded row (1000), so d25 goes first. The
             // counter gives each live message its own id.
             x.vm.onMessage(liveMessage(QStringLiteral("d25"), QStringLiteral("l%1").arg(++live), 3000));
         },
         2},
        {"an invitation gives a group its third line",
         [](Fixture& x) {
             const QString group = QStringLiteral("g7");
             x.invitations.insert(group, MeetingInvitation{group, QStringLiteral("mt-g7"), QStringLiteral("Ann")});
             // The row model marks the invited row, as its sync does.
             for (int row = 0; row < x.rows.rowCount(); ++row) {
                 // The row is searched by id because the step before has already shifted the rows.
                 if (x.rows.data(x.rows.index(row), ConversationRowModel::IdRole).toString() == group)
                     emit x.rows.dataChanged(x.rows.index(row), x.rows.index(row), {ConversationRowModel::InvitedRole});
             }
         },
         2},
        {"the invited group moves to the top",
         [&](Fixture& x) {
             x.vm.onMessage(liveMessage(QStringLiteral("g7"), QStringLiteral("l%1").arg(++live), 3100));
         },
         2},
        {"a row moves down below the invited group",
         [&](Fixture& x) {
             // 3050 falls between g7's 3100 and d25's 3000, so d3 lands directly under the tall
             // row. A height kept by position instead of by item would show up here.
             x.vm.onMessage(liveMessage(QStringLiteral("d3"), QStringLiteral("l%1").arg(++live), 3050));
         },
         2},
        {"the request card shows above the rows",
         [](Fixture& x) {
             // The card's item has to exist before the widget is set, since index 0 is a
             // conversation until then.
             x.items.setRequestShown(true);
             auto* holder = new QWidget();
             auto* column = new QVBoxLayout(holder);
             auto* text = new QLabel(QStringLiteral("Ann Lee wants to be your friend. ").repeated(6));
             // Wrapping ties the card's height to its width, which the next step relies on when it
             // narrows the view to 260.
             text->setWordWrap(true);
             column->addWidget(text);
             x.view.setIndexWidget(x.items.index(0), holder);
         },
         2},
        {"a new width measures the request card again", [](Fixture& x) { x.view.resize(260, 600); }, 2},
        {"the ring of the next page shows", [](Fixture& x) { x.items.setLoadingMore(true); }, 2},
        {"the groups filter", [](Fixture& x) { x.rows.setSelectedFilter(ChatFilter::group); }, 12},
        // The rows come back and take their order: each is measured at most
        // twice.
        {"every row again", [](Fixture& x) { x.rows.setSelectedFilter(ChatFilter::all); }, 2 * 42},
        {"the ring goes and the request is answered",
         [](Fixture& x) {
             // The widget is cleared while index 0 is still the card; once the request is hidden,
             // index 0 is a conversation again.
             x.items.setLoadingMore(false);
             x.view.setIndexWidget(x.items.index(0), nullptr);
             x.items.setRequestShown(false);
         },
         2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Reset before the change, so that measuring done during the change counts as well as
        // measuring done by the layout.
        f.view.resetMeasuredCount();
        step.change(f);
        f.layOut();
        // The limits count list items, not just conversations: the groups filter leaves 10 groups
        // plus the card and the ring, 12 in all, and the full list has 40 + 2 = 42. The count is
        // read before the loop below measures by hand.
        EXPECT_LE(f.view.measuredCount(), step.mostMeasured);
        QStyleOptionViewItem option;
        option.widget = &f.view;
        // The rectangles are in viewport coordinates, so the walk starts from wherever the first
        // item lies and not from 0.
        int y = f.view.visualRect(f.items.index(0)).top();
        for (int item = 0; item < f.items.rowCount(); ++item) {
            const QModelIndex index = f.items.index(item);
            const QRect rect = f.view.visualRect(index);
            EXPECT_EQ(rect.height(), f.tile.measureHeight(option, index)) << "item " << item;
            EXPECT_EQ(rect.top(), y) << "item " << item;
            // QRect's bottom is top + height - 1. An item at 0 with height 70 ends at 69, so the
            // next must start at 70, without gap or overlap.
            y = rect.bottom() + 1;
        }
    }
    // The invitation's line is there, on the invited group's row.
    int invitedRows = 0;
    // The invitation is still in the hash after the last step, so g7 must have kept its third line
    // through the moves, the filters and the new width.
    for (int item = 0; item < f.items.rowCount(); ++item) {
        if (f.view.visualRect(f.items.index(item)).height() ==
            ConversationTile::kRowHeight + ConversationTile::kRowGap + ConversationTile::kInvitationLineHeight)
            ++invitedRows;
    }
    EXPECT_EQ(invitedRows, 1);
}

}  // namespace
}  // namespace quillo
