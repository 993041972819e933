#pragma once

#include "lib/groups/group_chat_info_args.h"

#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillo {

// The group chat's info page as far as groups exist yet: the group's name
// and member count, and the answers the chat acts on. Pinned messages opens
// the chat's pinned sheet (openPinnedMessages); Search closes with "search";
// Go to message closes with the typed message id; Clear chat history runs
// the clear-local-messages action; Leave group leaves through the server,
// asks the opener to reload and closes with "leave" once it succeeded; Back
// closes with nothing. Log tag
// "[GroupChatInfoPage]".
class GroupChatInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit GroupChatInfoPage(GroupChatInfoArgs args, QWidget* parent = nullptr);
    ~GroupChatInfoPage() override;

    const GroupChatInfoArgs& args() const { return args_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QAbstractButton* backButton() const { return back_; }
    QPushButton* pinnedButton() const { return pinned_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* clearHistoryButton() const { return clearHistory_; }
    QPushButton* leaveButton() const { return leave_; }
    QLineEdit* messageIdField() const { return messageId_; }
    QPushButton* goToMessageButton() const { return goToMessage_; }
    QPushButton* sharedContentButton() const { return shared_; }

    // Shows the pinned sheet and waits for it; then reloads the group's count
    // of pinned messages (a failure is ignored) and tells the detail; a
    // tapped message closes the page with its id while the page is shown.
    QCoro::Task<void> openPinnedMessages();
    QCoro::Task<void> leaveGroup();
    // Opens "Media, files & links" of the group and closes this page with the
    // message id it answers, if any.
    QCoro::Task<void> openSharedContent();

private:
    void close(const QVariant& answer);
    void updateFromDetail();
    QCoro::Task<void> reloadPinnedCount();

    GroupChatInfoArgs args_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool sheetOpen_ = false;
    bool leaving_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QPushButton* pinned_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* clearHistory_ = nullptr;
    QPushButton* leave_ = nullptr;
    QLineEdit* messageId_ = nullptr;
    QPushButton* goToMessage_ = nullptr;
    QPushButton* shared_ = nullptr;
};

}  // namespace quillo
