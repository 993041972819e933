#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillo {

class Clock;
class GroupRepository;
class MentionComposerState;
class MentionMemberList;
class MentionPickerView;

// What the mentions need of the page that hosts them.
struct GroupChatMentionsHost {
    // The page: the picker measures its window.
    QPointer<QWidget> page;
    // The group record as the page shows it now.
    std::function<GroupConversation()> group;
    // The in-chat search is open.
    std::function<bool()> searching;
    std::function<bool()> composerFocused;
    // The signed-in user, empty when unknown (never listed).
    std::function<QString()> signedInUserId;
    // The group's member count (the detail's, else its member list's).
    std::function<qint64()> memberCount;
    // The window's bottom inset; 0 when missing.
    std::function<int()> bottomInset;
    // Asks the composer to take the focus again after an insertion.
    std::function<void()> focusComposer;
};

// The group composer's mentions: the member source of the picker, the
// query it follows (the "@" word at the caret, while the composer has the
// focus, the search is closed and the user may send), the picker panel in
// the composer's slot, and the insertion of a chosen member or of everyone.
// Log tag "[GroupChatMentions]".
class GroupChatMentions : public QObject {
    Q_OBJECT
public:
    // A null clock is the app's.
    GroupChatMentions(MentionComposerState* state, std::shared_ptr<GroupRepository> groups, QString groupId,
                      GroupChatMentionsHost host, Clock* clock = nullptr, QObject* parent = nullptr);
    ~GroupChatMentions() override;

    MentionMemberList* memberList() const { return members_; }
    MentionComposerState* state() const { return state_; }
    // The panel while it shows, else null.
    MentionPickerView* picker() const { return picker_; }

    // The state's change: its spans go to the text controller, and the
    // picker follows the query.
    void onMentionStateChanged();
    // The same after a change of the text, the search, the lock or the right
    // to send.
    void syncMentionQuery();
    // Gaining the focus syncs; losing it closes the picker.
    void onComposerFocusChanged(bool focused);
    void onMentionMemberChosen(const UserSummary& member);
    void onMentionEveryoneChosen();
    // What the picker shows right now: the group lets the user send, the
    // search is closed, an "@" word is active and the source is open.
    bool pickerShown() const;

    // The composer's slot the picker lives in (the composer owns it).
    void setPickerSlot(QWidget* slot);
    // Shows, updates or removes the panel by `pickerShown`.
    void rebuildPicker();
    // Ends the source; nothing that still runs changes anything.
    void dispose();

    // The everyone label in the language of the moment: "@所有人" or "@all".
    static QString everyoneLabel();

private:
    bool mayFollowQuery() const;

    MentionComposerState* state_;
    GroupChatMentionsHost host_;
    MentionMemberList* members_ = nullptr;
    QPointer<QWidget> slot_;
    QPointer<MentionPickerView> picker_;
    bool disposed_ = false;
};

}  // namespace quillo
