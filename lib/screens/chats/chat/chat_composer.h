#pragma once

#include "lib/media/attachment_menu_items.h"
#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/screens/chats/chat/hold_to_record_button.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace quillo {

class AnimationController;
class AttachmentMenu;
class AttachmentPreviewSheet;
class ComposerIconButton;
class ComposerSendButton;
class ComposerTextController;
class ComposerTextInput;
class ComposerToolButton;
class EditMessageBar;
class EmojiPanel;
class ReplyBar;

// A staged file larger than this is marked too large (the send refuses it).
inline constexpr qint64 kStagedFileSizeLimit = 26'214'400;

// Everything the direct composer shows comes from its screen; the composer
// keeps no state and only reports what the user does. Asynchronous actions
// are started by the screen, which the composer does not wait for.
struct ChatComposerConfig {
    DirectConversation conversation;  // its peer names replies to the peer's messages
    std::optional<QString> myUserId;  // decides which replied-to messages are one's own
    bool isBlocked = false;           // the peer is blocked: only the Unblock button shows
    bool unblockBusy = false;
    std::function<void()> onUnblock = nullptr;

    ComposerTextController* textController = nullptr;  // owned by the screen
    bool emojiOpen = false;
    std::function<void()> onToggleEmoji = nullptr;
    std::function<void(const QString&)> onEmojiPicked = nullptr;
    bool attachmentsOpen = false;
    std::function<void()> onToggleAttachments = nullptr;
    QSet<AttachmentMenuItem> hiddenAttachmentEntries;  // decided by the screen
    std::function<void(AttachmentMenuItem)> onAttachmentEntry = nullptr;
    std::function<void()> onInputTap = nullptr;
    std::function<void(const QString&)> onTextChanged = nullptr;
    std::function<void()> onSend = nullptr;

    std::optional<ChatMessage> replyTo;
    std::function<void()> onCancelReply = nullptr;
    std::optional<ChatMessage> editing;
    bool editBusy = false;
    std::function<void()> onCancelEdit = nullptr;
    std::function<void()> onSubmitEdit = nullptr;

    std::optional<QByteArray> stagedBytes;
    std::optional<QString> stagedName;
    std::optional<QString> stagedMimeType;
    std::optional<qint64> stagedSize;  // when known apart from the bytes
    std::function<void()> onRemoveStaged = nullptr;

    HoldToRecordButtonActions hold;

    // The group's composer: no edit microphone, the reply's label comes from
    // `replySenderLabel`, a staged file also needs a name and a MIME type,
    // and without `canSendMessages` the field is read-only under "Only
    // admins can send messages", the emoji button is disabled and a disabled
    // send button stands in for the microphone. Its row has 36 x 40 icon
    // buttons 4 px apart and 16 / 11 px of space inside the field.
    bool group = false;
    bool canSendMessages = true;
    std::optional<QString> replySenderLabel;
};

// What the input row derives from the text and the staged file.
struct ComposerDerived {
    bool hasText = false;         // not blank once trimmed
    bool canSend = false;         // text, or a staged file
    bool stagedTooLarge = false;  // above kStagedFileSizeLimit (group: or without name or MIME type)
    bool sendAllowed = false;     // what the action button may do now
};
ComposerDerived composerDerived(const QString& text, const ChatComposerConfig& config);

// The direct chat's bottom panel. A blocked peer gets one full-width Unblock
// button. Otherwise, top to bottom: the staged-file card, the edit bar, the
// reply bar, the input row (while editing a disabled microphone first; the
// field; emoji, attachments and the action: check, send or hold-to-record),
// the attachment menu, whose height opens and closes over 250 ms, and the
// emoji panel. The action follows the text at once.
class ChatComposer : public QWidget {
    Q_OBJECT

public:
    enum class Action { None, Check, Send, HoldToRecord };

    explicit ChatComposer(ChatComposerConfig config, QWidget* parent = nullptr);
    ~ChatComposer() override;

    void setConfig(ChatComposerConfig config);
    const ChatComposerConfig& config() const { return config_; }

    Action action() const { return action_; }
    ComposerDerived derived() const;
    // The parts, for the screen (focus) and for tests; the optional ones are
    // null while not shown.
    QAbstractButton* unblockButton() const { return unblock_; }
    ComposerTextInput* textInput() const { return input_; }
    ComposerToolButton* editMicrophone() const { return editMic_; }
    // The direct composer's emoji and attachments buttons, and the group's
    // (only the pair of the composer's kind shows).
    ComposerToolButton* emojiButton() const { return emoji_; }
    ComposerToolButton* attachmentsButton() const { return attachments_; }
    ComposerIconButton* groupEmojiButton() const { return groupEmoji_; }
    ComposerIconButton* groupAttachmentsButton() const { return groupAttachments_; }
    ComposerSendButton* sendButton() const { return send_; }
    HoldToRecordButton* holdButton() const { return hold_; }
    AttachmentPreviewSheet* stagedCard() const { return staged_; }
    EditMessageBar* editBar() const { return editBar_; }
    ReplyBar* replyBar() const { return replyBar_; }
    AttachmentMenu* attachmentMenu() const { return menu_; }
    QWidget* attachmentMenuArea() const { return menuArea_; }
    EmojiPanel* emojiPanel() const { return emojiPanel_; }
    // The group's mention picker goes here, between the reply bar and the
    // input row; empty and hidden otherwise.
    QWidget* mentionSlot() const { return mentionSlot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNormal();
    void applyConfig(const ChatComposerConfig& previous, bool first);
    // The row's buttons, gaps and field padding of the direct or the group composer.
    void applyKind();
    void applyBlocked();
    void applyStaged(const ChatComposerConfig& previous, bool first);
    void applyBars();
    void applyMenu(bool wasOpen, bool first);
    void applyEmoji();
    void applyTexts();
    void onLanguageChanged();
    // The row's parts that follow the controller's text.
    void rebuildRow();
    void submitFromKeyboard();
    void setMenuHeight(int height);
    void placeMenu();

    ChatComposerConfig config_;
    Action action_ = Action::None;

    QVBoxLayout* column_ = nullptr;
    QAbstractButton* unblock_ = nullptr;
    QWidget* normal_ = nullptr;
    QVBoxLayout* normalColumn_ = nullptr;
    QWidget* row_ = nullptr;
    ComposerTextInput* input_ = nullptr;
    ComposerToolButton* editMic_ = nullptr;
    QWidget* editMicGap_ = nullptr;
    ComposerToolButton* emoji_ = nullptr;
    ComposerToolButton* attachments_ = nullptr;
    ComposerIconButton* groupEmoji_ = nullptr;
    ComposerIconButton* groupAttachments_ = nullptr;
    QWidget* attachmentsGap_ = nullptr;
    ComposerSendButton* send_ = nullptr;
    HoldToRecordButton* hold_ = nullptr;
    AttachmentPreviewSheet* staged_ = nullptr;
    EditMessageBar* editBar_ = nullptr;
    ReplyBar* replyBar_ = nullptr;
    QWidget* menuArea_ = nullptr;
    AttachmentMenu* menu_ = nullptr;
    QSet<AttachmentMenuItem> menuHidden_;
    std::unique_ptr<AnimationController> menuAnimation_;
    int menuFrom_ = 0;
    int menuTo_ = 0;
    EmojiPanel* emojiPanel_ = nullptr;
    QWidget* mentionSlot_ = nullptr;
    QMetaObject::Connection controllerConnection_;
};

}  // namespace quillo
