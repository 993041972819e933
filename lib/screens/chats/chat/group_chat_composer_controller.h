#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/mention_text_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class GroupChatViewModel;
class MentionComposerState;
class MentionTextController;
class PermissionService;
class VoiceRecorder;
class VoiceRecordingController;
struct ChatComposerConfig;

// What the composer controller needs of the page that hosts it.
struct GroupChatComposerHost {
    // The page: edits finish only while it lives; the recording overlay
    // covers it.
    QPointer<QWidget> page;
    // The group record as the page shows it now.
    std::function<GroupConversation()> group;
    // The group detail has confirmed the user's access.
    std::function<bool()> accessConfirmed;
    // The members the page knows (the edited message's mentions are found
    // among them).
    std::function<QList<UserSummary>()> knownMembers;
    // The reply target and its remembered sender, which an edit puts aside
    // and brings back.
    std::function<std::optional<ChatMessage>()> replyTarget;
    std::function<std::optional<QString>()> replySenderId;
    std::function<void(std::optional<ChatMessage> target, std::optional<QString> senderId)> setReply;
    // The reply bar's label of a sender id.
    std::function<QString(const QString& userId)> senderDisplayName;
    // A text send of the page runs.
    std::function<bool()> sending;
    // The edit state changed: the page rebuilds once.
    std::function<void()> changed;
};

// The group composer's own part of the page: edit mode with the unsent text,
// reply and mentions it puts aside, the edit's save and cancel, the voice
// recording with the group's press conditions, and the section's values
// (admin-only read-only field, the staged file's check, the gated
// attachments and wallet entries). Log tag "[GroupChatComposer]".
class GroupChatComposerController : public QObject {
    Q_OBJECT
public:
    // The recorder and permission service as VoiceRecordingController takes
    // them (null: the locator's); a null clock is the app's.
    GroupChatComposerController(std::shared_ptr<GroupChatViewModel> viewModel, MentionComposerState* mentions,
                                GroupChatComposerHost host, std::shared_ptr<VoiceRecorder> recorder = {},
                                std::shared_ptr<PermissionService> permissions = {}, Clock* clock = nullptr,
                                QObject* parent = nullptr);
    ~GroupChatComposerController() override;

    MentionTextController* textController() const;
    // The voice recording control, made with the controller.
    VoiceRecordingController* recording() const { return recording_; }

    // Edit mode.
    const std::optional<ChatMessage>& editingMessage() const { return editing_; }
    bool editBusy() const { return editBusy_; }
    bool hasSavedDraft() const { return saved_.has_value(); }
    // Puts the unsent text, the reply and the mentions aside and loads the
    // message with its mentions.
    void beginEdit(const ChatMessage& message);
    // Submits the edit with its mentions; nothing while none is open, one
    // runs or the text is blank. A failure keeps edit mode with the toast.
    QCoro::Task<void> saveEdit();
    // Leaves edit mode, bringing the draft back; nothing while a save runs.
    void cancelEdit();
    // Leaves edit mode; `restore` false (a new lock) brings nothing back and
    // clears the reply.
    void leaveEditMode(bool restore);

    // The send rules of the section, from the controller's text.
    bool canSendMessages() const;
    bool hasText() const;
    bool hasContent() const;
    bool stagedFileAcceptable() const;
    bool sendAllowed() const;
    // The group's press conditions of the microphone (the recording control
    // adds its own): the user may send, no edit, no text send, a blank text
    // and no staged file.
    bool mayPressRecord() const;

    // The section's values over the page's own (panels, callbacks): group
    // mode, the right to send, edit state, the staged file, the reply's
    // label, the hidden wallet entries and the attachments button's action.
    void fillConfig(ChatComposerConfig& config) const;

    // Ends every action: a save that still runs changes nothing.
    void dispose();

    static QString adminsOnlyText();
    static QString editFailedText();

private:
    struct Draft {
        QString text;
        std::optional<ChatMessage> replyTarget;
        std::optional<QString> replySenderId;
        MentionSnapshot mentions;
    };

    void notify();

    std::shared_ptr<GroupChatViewModel> viewModel_;
    QPointer<MentionComposerState> mentions_;
    GroupChatComposerHost host_;
    VoiceRecordingController* recording_ = nullptr;
    std::optional<ChatMessage> editing_;
    bool editBusy_ = false;
    std::optional<Draft> saved_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
