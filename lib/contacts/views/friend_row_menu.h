#pragma once

#include "lib/contacts/views/user_profile_parts.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quillo {

// What the contacts tab does with a friend row's menu entries; each gets the
// row's user.
struct FriendRowMenuActions {
    std::function<void(const UserSummary&)> onView;
    std::function<void(const UserSummary&)> onBlock;
    std::function<void(const UserSummary&)> onReport;
    std::function<void(const UserSummary&)> onDelete;
};

struct FriendRowMenuEntry {
    QString key;  // "view", "block", "report", "delete"
    QString label;
    ProfileSymbol symbol;
    bool destructive = false;
};

// The entries for the user: View profile, Block, Report, and Delete friend
// (red) unless the user is a customer-service account.
QList<FriendRowMenuEntry> friendRowMenuEntries(const UserSummary& user, bool chinese);

// The popup of a friend row at the pointer: at least 220 wide, rounded, one
// entry a line with its symbol. It closes with the chosen key, or with none
// when dismissed.
class FriendRowMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 220;
    static constexpr int kEntryHeight = 44;
    static constexpr int kRadius = 12;

    FriendRowMenu(QList<FriendRowMenuEntry> entries, QWidget* parent = nullptr);
    ~FriendRowMenu() override;

    // The menu that is open now, if any.
    static FriendRowMenu* current();

    const QList<FriendRowMenuEntry>& entries() const { return entries_; }
    QAbstractButton* entryButton(const QString& key) const;
    // Closes the menu with the key (none: dismissed).
    void choose(std::optional<QString> key);

signals:
    void closedWith(std::optional<QString> key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<FriendRowMenuEntry> entries_;
    bool closed_ = false;
};

// Shows the friend row menu at the pointer's global position and, when it
// closes with an entry while `context` still lives, runs that entry's
// action with the user. Completes once the menu has closed.
QCoro::Task<void> showFriendRowMenu(QWidget* context, UserSummary user, QPoint globalPosition,
                                    FriendRowMenuActions actions);

}  // namespace quillo
