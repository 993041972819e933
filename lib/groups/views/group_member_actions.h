#pragma once

#include "lib/models/group_types.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class AppLocalizations;
class GroupDetailViewModel;

// One entry of a member's actions on the members screen.
struct MemberAction {
    enum class Kind { MakeAdmin, DismissAdmin, TransferOwnership, Remove };

    Kind kind = Kind::Remove;
    QString label;
    // The symbol drawn beside the label: "shield", "remove_moderator",
    // "workspace_premium" or "person_remove".
    QString icon;
    bool destructive = false;
    std::function<void()> run;
};

// What the signed-in user may do to `member`, in this order: nothing to me,
// to the owner, or to a member whose operation runs; the owner makes or
// dismisses an admin and hands over the ownership; the owner, or an admin
// acting on a plain member, removes. Each action's `run` calls `run` with its
// kind and the member.
// The kinds alone, in the same order (what a row needs to know).
QList<MemberAction::Kind> memberActionKinds(const GroupDetailViewModel& detail, const GroupMember& member);
QList<MemberAction> memberActionsFor(const GroupDetailViewModel& detail, const GroupMember& member,
                                     const AppLocalizations& texts,
                                     std::function<void(MemberAction::Kind, const GroupMember&)> run);

// The actions as a bottom sheet of tiles over the window of `context`;
// a tile first closes the sheet, then runs its action. Nothing without
// actions.
QCoro::Task<void> showMemberActionsSheet(QPointer<QWidget> context, QList<MemberAction> actions);

// One action of the members screen through to its toast: the confirmation
// where it has one, the view model's operation, then the success toast or
// the failure text (lastError, else "Something went wrong. Please try
// again."). Nothing is shown once `screen` is gone.
QCoro::Task<void> runMemberActionFlow(QPointer<QWidget> screen, std::shared_ptr<GroupDetailViewModel> detail,
                                      MemberAction::Kind kind, GroupMember member);

// The failure toast of the member pages: lastError's text with the fallback;
// none when that yields no text.
void showMemberFailureToast(const GroupDetailViewModel& detail, const AppLocalizations& texts);

}  // namespace quillo
