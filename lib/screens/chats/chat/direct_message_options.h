#pragma once

#include "lib/models/chat_message.h"
#include "lib/screens/chats/chat/message_options_sheet.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

namespace quillo {

class ChatDetailViewModel;

// The direct chat screen's own actions on one message, which the options
// hand the message to.
struct DirectMessageScreenActions {
    std::function<void(const ChatMessage&)> copyMessageText;
    // The reply target becomes the message and the composer takes the focus.
    std::function<void(const ChatMessage&)> reply;
    std::function<void(const ChatMessage&)> forwardMessage;
    std::function<void(const ChatMessage&)> beginEdit;
    std::function<void(const ChatMessage&)> confirmDeleteMessage;
};

// What the direct chat opens the options of a message with, given where its
// row's bubble lies in the window: the message is the user's by the signed-in
// id, else by its own flag; Reply, Forward and the pin entry always; Download
// with an attachment (saved into the downloads folder), Open for a file
// (opened as its bubble would); Edit by the chat's edit rule; Delete for the
// user's own. Reactions set or remove the user's reaction through the chat.
// The file actions' toasts show while `context` lives.
MessageOptionsInputs directMessageOptionsInputs(const ChatMessage& message,
                                                const std::shared_ptr<ChatDetailViewModel>& chat, const QRect& rowRect,
                                                const DirectMessageScreenActions& screen,
                                                QPointer<QObject> context = nullptr);

}  // namespace quillo
