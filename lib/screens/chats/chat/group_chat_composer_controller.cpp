/*
 * Keeps the state of editing a sent group message and answers what the composer may do at the
 * moment. beginEdit puts the unsent draft in saved_ and the message in editing_; saveEdit submits
 * the change and, on success, ends like cancelEdit in leaveEditMode, which hands the draft back.
 * The rule methods read the host's callbacks, the text and the staged file anew on each call, and
 * fillConfig writes the results into the section's config. A save that resumes after its await
 * checks the shared alive_ flag before it touches the controller.
 */
#include "lib/screens/chats/chat/group_chat_composer_controller.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/group_chat_attachment_actions.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/voice_recording_controller.h"

namespace quillo {

GroupChatComposerController::GroupChatComposerController(std::shared_ptr<GroupChatViewModel> viewModel,
                                                         MentionComposerState* mentions, GroupChatComposerHost host,
                                                         std::shared_ptr<VoiceRecorder> recorder,
                                                         std::shared_ptr<PermissionService> permissions, Clock* clock,
                                                         QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), mentions_(mentions), host_(std::move(host))
{
    // The host parameter has been moved into host_ by now, so the page is read from there.
    VoiceRecordingHost voice;
    voice.page = host_.page;
    voice.logTag = QStringLiteral("GroupChat");
    voice.mayPress = [this] { return mayPressRecord(); };
    // sendVoice captures the view model and not the controller, so a voice message on its way out
    // does not depend on this object. The lambda hands on the task of sendVoiceMessage and is no
    // coroutine itself.
    const std::shared_ptr<GroupChatViewModel> model = viewModel_;
    voice.sendVoice = [model](qint64 durationMs, QString fileName,
                              std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                              qint64 size) -> QCoro::Task<bool> {
        return model->sendVoiceMessage(durationMs, std::move(fileName), std::move(openStream), std::move(localPath),
                                       size);
    };
    recording_ =
        new VoiceRecordingController(std::move(voice), std::move(recorder), std::move(permissions), clock, this);
}

// A suspended saveEdit holds its own reference to the flag, so it can still read false there after
// this object is gone.
GroupChatComposerController::~GroupChatComposerController()
{
    *alive_ = false;
}

void GroupChatComposerController::dispose()
{
    *alive_ = false;
    // A running saveEdit keeps the old flag, already false. The new one is false too, so
    // beginEdit, saveEdit and mayPressRecord refuse from here on.
    alive_ = std::make_shared<bool>(false);
    recording_->dispose();
}

QString GroupChatComposerController::adminsOnlyText()
{
    return currentAppTexts().pick("仅管理员可发送消息", "Only admins can send messages");
}

QString GroupChatComposerController::editFailedText()
{
    return currentAppTexts().pick("编辑消息失败", "Couldn't edit this message");
}

MentionTextController* GroupChatComposerController::textController() const
{
    // mentions_ is a QPointer and turns null when the mention state is deleted, so callers must
    // check the result.
    return mentions_ ? mentions_->controller() : nullptr;
}

void GroupChatComposerController::notify()
{
    if (host_.changed)
        host_.changed();
}

// ---------------------------------------------------------------- rules

bool GroupChatComposerController::canSendMessages() const
{
    return host_.group && groupCanSendMessages(host_.group());
}

bool GroupChatComposerController::hasText() const
{
    const MentionTextController* text = textController();
    return text && !text->text().trimmed().isEmpty();
}

bool GroupChatComposerController::hasContent() const
{
    // A staged file counts with no text beside it; without a view model the text alone decides.
    return hasText() || (viewModel_ && viewModel_->stagedAttachment().has_value());
}

bool GroupChatComposerController::stagedFileAcceptable() const
{
    return !viewModel_ || groupStagedFileAcceptable(viewModel_->stagedAttachment());
}

bool GroupChatComposerController::sendAllowed() const
{
    if (!canSendMessages())
        return false;
    // An edit needs text and ignores the staged file: with a blank field and an acceptable file
    // staged, a new message may go out but an edit may not.
    if (editing_)
        return hasText() && !editBusy_;
    return hasContent() && stagedFileAcceptable();
}

bool GroupChatComposerController::mayPressRecord() const
{
    if (!*alive_ || !canSendMessages() || editing_ || editBusy_)
        return false;
    // A host without this callback counts as not sending.
    if (host_.sending && host_.sending())
        return false;
    // A blank text counts as empty: the microphone shows for it, so it must
    // also record.
    if (hasText())
        return false;
    return !viewModel_ || !viewModel_->stagedAttachment();
}

void GroupChatComposerController::fillConfig(ChatComposerConfig& config) const
{
    // The record is fetched once, so the right to send and the hidden entries come from the same
    // state of the group.
    const GroupConversation group = host_.group ? host_.group() : GroupConversation();
    const bool canSend = groupCanSendMessages(group);
    const bool access = host_.accessConfirmed && host_.accessConfirmed();
    config.group = true;
    config.canSendMessages = canSend;
    config.textController = textController();
    config.editing = editing_;
    config.editBusy = editBusy_;
    // The config may still carry values from before, so the staged fields are cleared first. An
    // empty name or type then stays unset instead of becoming an empty string.
    config.stagedBytes.reset();
    config.stagedName.reset();
    config.stagedMimeType.reset();
    config.stagedSize.reset();
    if (viewModel_ && viewModel_->stagedAttachment()) {
        const StagedAttachment& staged = *viewModel_->stagedAttachment();
        config.stagedBytes = staged.bytes;
        if (!staged.fileName.isEmpty())
            config.stagedName = staged.fileName;
        if (!staged.mimeType.isEmpty())
            config.stagedMimeType = staged.mimeType;
        config.stagedSize = staged.bytes.size();
    }
    config.hiddenAttachmentEntries = groupAttachmentHiddenEntries(group, access);
    // Callbacks are taken away here but not set: where the rules allow them, the page's own stay
    // in place. The emoji button survives edit mode, the attachments button does not.
    if (!access || !canSend || editing_)
        config.onToggleAttachments = nullptr;
    if (!canSend)
        config.onToggleEmoji = nullptr;
    config.replySenderLabel.reset();
    if (config.replyTo && host_.senderDisplayName) {
        // The remembered sender wins; the message's own senderId steps in when the host gives none
        // or an empty one.
        std::optional<QString> senderId = host_.replySenderId ? host_.replySenderId() : std::nullopt;
        if (!senderId || senderId->isEmpty())
            senderId = config.replyTo.value()->senderId;
        config.replySenderLabel = host_.senderDisplayName(*senderId);
    }
}

// ---------------------------------------------------------------- edit mode

void GroupChatComposerController::beginEdit(const ChatMessage& message)
{
    if (!*alive_ || editBusy_ || !mentions_ || !textController())
        return;
    // Opening a second message while one is being edited must not replace the draft: with "hi"
    // unsent, editing A and then B keeps "hi" in saved_, not A's text. The draft is taken before
    // setReply and loadFromMessage change what it copies.
    if (!saved_) {
        Draft draft;
        draft.text = textController()->text();
        if (host_.replyTarget)
            draft.replyTarget = host_.replyTarget();
        if (host_.replySenderId)
            draft.replySenderId = host_.replySenderId();
        draft.mentions = mentions_->snapshot();
        saved_ = std::move(draft);
    }
    const QList<UserSummary> members = host_.knownMembers ? host_.knownMembers() : QList<UserSummary>();
    editing_ = message;
    editBusy_ = false;
    if (host_.setReply)
        host_.setReply(std::nullopt, std::nullopt);
    mentions_->loadFromMessage(message, members);
    notify();
}

QCoro::Task<void> GroupChatComposerController::saveEdit()
{
    // These locals share ownership, so the flag and the view model outlast the controller during
    // the await.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupChatViewModel> viewModel = viewModel_;
    if (!*alive || !editing_ || editBusy_ || !viewModel || !mentions_)
        co_return;
    QString text;
    if (textController())
        text = textController()->text().trimmed();
    if (text.isEmpty())
        co_return;
    // A copy, because leaveEditMode can reset editing_ while the request runs.
    const ChatMessage message = *editing_;
    const bool mentionAll = mentions_->mentionsAll();
    const QStringList mentionIds = mentions_->mentionedUserIds();
    // Set before the await, so that another saveEdit, a cancelEdit or a beginEdit does nothing
    // while this one runs.
    editBusy_ = true;
    notify();
    bool edited = false;
    try {
        auto editing = viewModel->editMessage(message, text, mentionAll, mentionIds);
        edited = co_await std::move(editing);
    } catch (...) {
        // An exception takes the same path as an edit that reports false.
        edited = false;
    }
    // No member may be touched between the await and this check, since the controller can be gone
    // by now.
    if (!*alive)
        co_return;
    if (edited) {
        leaveEditMode(true);
        co_return;
    }
    // editing_, saved_ and the text field stay as they are, so the user can try again or cancel.
    editBusy_ = false;
    notify();
    ErrorMessageOptions options;
    options.genericFallback = currentAppTexts().pick("出错了，请重试。", "Something went wrong. Please try again.");
    std::optional<QString> shown = errorMessageOf(viewModel->lastError(), editFailedText(), options);
    if (!shown)
        shown = editFailedText();
    showToast(*shown);
}

void GroupChatComposerController::cancelEdit()
{
    if (editing_ && !editBusy_)
        leaveEditMode(true);
}

void GroupChatComposerController::leaveEditMode(bool restore)
{
    // Emptying saved_ lets the next beginEdit take a fresh draft.
    std::optional<Draft> draft = std::exchange(saved_, std::nullopt);
    const bool wasEditing = editing_.has_value();
    editing_.reset();
    editBusy_ = false;
    MentionTextController* text = textController();
    if (restore && text) {
        // The text goes in before the mentions, so the snapshot meets the text it was taken with.
        // The caret lands at the end: "hello" puts it at 5. Without a draft the field is cleared;
        // with restore false it is left alone.
        const QString restored = draft ? draft->text : QString();
        text->setValue(ComposerValue::withCaret(restored, static_cast<int>(restored.size())));
        if (draft && mentions_)
            mentions_->restoreSnapshot(draft->mentions);
    }
    if (host_.setReply) {
        // A restore without a draft falls through both branches and leaves the reply untouched.
        if (restore && draft)
            host_.setReply(draft->replyTarget, draft->replySenderId);
        else if (!restore)
            host_.setReply(std::nullopt, std::nullopt);
    }
    if (wasEditing || draft)
        notify();
}

}  // namespace quillo
