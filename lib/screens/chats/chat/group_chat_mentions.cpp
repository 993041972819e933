/*
 * Ties the composer's mention state to a member source and to the picker panel that shows it.
 * Changes of the state, the text or the focus take one path: members_ gets the query if
 * mayFollowQuery agrees, otherwise nullopt, and rebuildPicker then shows, updates or removes the
 * panel by pickerShown. A choice in the panel goes back to the state as an insertion, and the
 * state's changed signal is wired to the same path. After dispose the handlers return at once.
 */
#include "lib/screens/chats/chat/group_chat_mentions.h"

#include "lib/app/app_localizations.h"
#include "lib/screens/chats/chat/mention_composer_state.h"
#include "lib/screens/chats/chat/mention_member_list.h"
#include "lib/screens/chats/chat/mention_picker_view.h"
#include "lib/screens/chats/chat/mention_text_controller.h"

#include <QLayout>
#include <QVBoxLayout>

namespace quillo {

GroupChatMentions::GroupChatMentions(MentionComposerState* state, std::shared_ptr<GroupRepository> groups,
                                     QString groupId, GroupChatMentionsHost host, Clock* clock, QObject* parent)
    : QObject(parent), state_(state), host_(std::move(host))
{
    std::function<QString()> selfId = host_.signedInUserId;
    members_ = new MentionMemberList(std::move(groupId), std::move(groups), std::move(selfId), clock, this);
    if (state_)
        connect(state_, &MentionComposerState::changed, this, &GroupChatMentions::onMentionStateChanged);
    connect(members_, &MentionMemberList::changed, this, &GroupChatMentions::rebuildPicker);
}

GroupChatMentions::~GroupChatMentions()
{
    dispose();
    // The panel's parent is the slot, so it could outlive this object while its callbacks capture
    // this. It also uses members_, a child that is destroyed later, in the QObject destructor.
    delete picker_.data();
}

void GroupChatMentions::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    members_->dispose();
}

QString GroupChatMentions::everyoneLabel()
{
    return QStringLiteral("@") + currentAppTexts().pick("所有人", "all");
}

bool GroupChatMentions::mayFollowQuery() const
{
    if (disposed_)
        return false;
    // A missing focus callback counts as focused, and a missing search callback as a closed
    // search.
    if (host_.composerFocused && !host_.composerFocused())
        return false;
    if (host_.searching && host_.searching())
        return false;
    const GroupConversation group = host_.group ? host_.group() : GroupConversation();
    // groupCanSendMessages also refuses a locked group.
    return groupCanSendMessages(group);
}

void GroupChatMentions::onMentionStateChanged()
{
    if (disposed_ || !state_)
        return;
    if (MentionTextController* text = state_->controller())
        text->setMentionSpans(state_->spans());
    std::optional<QString> query;
    // The query the state has stored is taken here, while syncMentionQuery asks activeQuery().
    if (mayFollowQuery() && state_->storedQuery())
        query = state_->storedQuery()->query;
    // The source gets the query before the rebuild, because pickerShown asks the source whether it
    // is active.
    members_->setQuery(query);
    rebuildPicker();
}

void GroupChatMentions::syncMentionQuery()
{
    if (disposed_ || !state_)
        return;
    if (MentionTextController* text = state_->controller())
        text->setMentionSpans(state_->spans());
    std::optional<QString> query;
    if (mayFollowQuery()) {
        const std::optional<MentionQuery> active = state_->activeQuery();
        if (active)
            query = active->query;
    }
    members_->setQuery(query);
    rebuildPicker();
}

void GroupChatMentions::onComposerFocusChanged(bool focused)
{
    if (disposed_)
        return;
    if (focused) {
        syncMentionQuery();
        return;
    }
    // The focus is known to be gone, so the query is dropped without asking the host.
    members_->setQuery(std::nullopt);
    rebuildPicker();
}

void GroupChatMentions::onMentionMemberChosen(const UserSummary& member)
{
    if (disposed_ || !state_)
        return;
    const QString label = mentionLabelFor(member);
    if (label.isEmpty())
        return;
    // The composer gets the focus back only if the state reports that it took the mention.
    if (state_->mentionMember(label, member->id) && host_.focusComposer)
        host_.focusComposer();
}

void GroupChatMentions::onMentionEveryoneChosen()
{
    if (disposed_ || !state_)
        return;
    if (state_->insertEveryone(everyoneLabel()) && host_.focusComposer)
        host_.focusComposer();
}

bool GroupChatMentions::pickerShown() const
{
    if (disposed_ || !state_)
        return false;
    const GroupConversation group = host_.group ? host_.group() : GroupConversation();
    if (!groupCanSendMessages(group))
        return false;
    if (host_.searching && host_.searching())
        return false;
    // The focus is not checked here; it acts through the query handed to members_.
    return state_->activeQuery().has_value() && members_->active();
}

void GroupChatMentions::setPickerSlot(QWidget* slot)
{
    if (slot_ == slot)
        return;
    // The old panel sits in the old slot. Deleting it turns picker_ null, so rebuildPicker makes a
    // new one in the new slot if one is due.
    delete picker_.data();
    slot_ = slot;
    // rebuildPicker relies on the slot having a layout; one that the slot already has is kept.
    if (slot_ && !slot_->layout()) {
        auto* layout = new QVBoxLayout(slot_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    rebuildPicker();
}

void GroupChatMentions::rebuildPicker()
{
    if (!slot_)
        return;
    if (!pickerShown()) {
        if (picker_) {
            MentionPickerView* picker = picker_.data();
            // Cleared before hide(), so picker() gives null at once and a call that comes back in
            // here does not remove the panel twice.
            picker_.clear();
            slot_->layout()->removeWidget(picker);
            picker->hide();
            // A tap inside the picker may have led here.
            picker->deleteLater();
        }
        slot_->hide();
        return;
    }
    MentionPickerConfig config;
    const GroupConversation group = host_.group ? host_.group() : GroupConversation();
    config.mayMentionEveryone = group.isOwnerOrAdmin();
    // The record's member list stands in when the host gives no count: 12 listed members give 12.
    config.memberCount = host_.memberCount ? host_.memberCount() : group->memberUsers.size();
    config.onEveryone = [this] { onMentionEveryoneChosen(); };
    config.onMember = [this](const UserSummary& member) { onMentionMemberChosen(member); };
    // The guarded pointer lets the callback answer false once the state is gone.
    const QPointer<MentionComposerState> state = state_;
    config.canMention = [state](const QString& userId) { return state && state->canMention(userId); };
    // Without a page the height stays 720; with no inset callback either, the limit is
    // mentionPickerMaxHeight(720, 0).
    int windowHeight = 720;
    if (host_.page && host_.page->window())
        windowHeight = host_.page->window()->height();
    const int inset = host_.bottomInset ? host_.bottomInset() : 0;
    config.maxHeight = mentionPickerMaxHeight(windowHeight, inset);
    if (picker_) {
        // An open panel takes the new values in place, so a change of the query does not replace
        // the widget.
        picker_->setConfig(std::move(config));
    } else {
        picker_ = new MentionPickerView(members_, std::move(config), slot_);
        slot_->layout()->addWidget(picker_);
    }
    slot_->show();
    picker_->show();
}

}  // namespace quillo
