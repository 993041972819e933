#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class ChatRepository;
class GroupDetailViewModel;

// The name a pinned message's sender goes by: the member's display name
// while the sender is in the group, else the deleted-account label for a
// deleted sender, else the message's own sender name, else empty.
QString pinnedSenderName(const GroupConversation& group, const ChatMessage& message);

// The date and time of a pinned row: the locale's month and day, then its
// hours (0 to 23) and minutes.
QString pinnedRowTime(const QDateTime& time, const QString& localeTag);

// Every pinned message of a group, as a modal sheet opened from the group's
// info page: the title, a spinner while the list loads, then the rows (the
// sender's avatar and name, the time, the content) or "No pinned messages".
// A tapped row closes the sheet with its message's id; while the group is
// not locked each row offers Unpin, which takes the row away at once and
// brings it back with an error toast when the server refuses. It follows
// the group detail (a lock takes the Unpin buttons away). Log tag
// "[PinnedMessagesSheet]".
class PinnedMessagesSheet : public QWidget {
    Q_OBJECT

public:
    PinnedMessagesSheet(QString conversationId, std::shared_ptr<GroupDetailViewModel> detail,
                        std::shared_ptr<ChatRepository> repository, QWidget* parent = nullptr);
    ~PinnedMessagesSheet() override;

    // Fills the list from the server; a failure leaves it as it was.
    QCoro::Task<void> load();
    // Only while the group is not locked.
    QCoro::Task<void> unpin(ChatMessage message);

    bool isLoading() const { return loading_; }
    const QList<ChatMessage>& pinned() const { return pinned_; }
    bool isLocked() const;
    // What the sheet shows, for its callers' checks: one row widget per
    // message, top to bottom, and the row's Unpin button (null while locked).
    QList<QWidget*> rows() const { return rows_; }
    QAbstractButton* unpinButtonOf(int row) const;
    // The empty text, visible only when no row shows.
    QLabel* emptyLabel() const { return empty_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // A row was tapped.
    void chosen(const QString& messageId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void applyTexts();

    QString conversationId_;
    std::shared_ptr<GroupDetailViewModel> detail_;
    std::shared_ptr<ChatRepository> repository_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QMetaObject::Connection detailConnection_;
    QList<ChatMessage> pinned_;
    bool loading_ = true;
    QLabel* title_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* listHolder_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QList<QWidget*> rows_;
    QList<QAbstractButton*> unpinButtons_;
};

// Opens the sheet over the window of `context` and loads it; the chat
// repository comes from the service locator unless one is given. Completes
// with the id of the tapped message, or none when the sheet was dismissed.
QCoro::Task<std::optional<QString>> showPinnedMessagesSheet(QWidget* context, QString conversationId,
                                                            std::shared_ptr<GroupDetailViewModel> detail,
                                                            std::shared_ptr<ChatRepository> repository = {});

}  // namespace quillo
