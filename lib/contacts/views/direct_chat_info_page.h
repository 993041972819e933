#pragma once

#include "lib/contacts/direct_chat_info_args.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillo {

// The direct chat's info page as far as contacts exist yet: the peer's name
// and the answers the chat acts on. Search closes with "search"; Clear chat
// history runs the clear-local-messages action and closes with
// "clearHistory"; Delete friend runs the remove-friend action and closes
// with "deleteFriend" once it succeeded; Go to message closes with the
// typed message id; Back closes with nothing. Log tag "[DirectChatInfoPage]".
class DirectChatInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit DirectChatInfoPage(DirectChatInfoArgs args, QWidget* parent = nullptr);
    ~DirectChatInfoPage() override;

    const DirectChatInfoArgs& args() const { return args_; }
    QLabel* titleLabel() const { return title_; }
    QAbstractButton* backButton() const { return back_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* clearHistoryButton() const { return clearHistory_; }
    QPushButton* deleteFriendButton() const { return deleteFriend_; }
    QLineEdit* messageIdField() const { return messageId_; }
    QPushButton* goToMessageButton() const { return goToMessage_; }

private:
    void close(const QVariant& answer);
    QCoro::Task<void> removeFriend();

    DirectChatInfoArgs args_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool removing_ = false;
    QLabel* title_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* clearHistory_ = nullptr;
    QPushButton* deleteFriend_ = nullptr;
    QLineEdit* messageId_ = nullptr;
    QPushButton* goToMessage_ = nullptr;
};

}  // namespace quillo
