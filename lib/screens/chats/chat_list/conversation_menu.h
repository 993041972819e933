#pragma once

#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// A row action the menu runs and waits for.
using RowAction = std::function<QCoro::Task<void>()>;
using MuteAction = std::function<QCoro::Task<void>(std::optional<MuteDuration>)>;

// What the list hands the menu of one row. Direct rows give the block pair
// and actionErrorOf; group rows give onLeave.
struct ConversationMenuActions {
    RowAction onDelete;
    RowAction onMarkRead;
    MuteAction onToggleMute;
    RowAction onTogglePin;
    std::function<QCoro::Task<bool>()> onBlock;
    std::function<QCoro::Task<bool>()> onUnblock;
    std::function<std::optional<ApiError>()> actionErrorOf;
    RowAction onLeave;
};

enum class ConversationMenuEntryKind { Pin, Mute, MarkRead, Block, Leave, Delete };

struct ConversationMenuEntry {
    ConversationMenuEntryKind kind;
    QString label;
    SheetSymbol symbol;
    bool destructive = false;
};

// The state the menu reads once when it opens.
struct ConversationMenuState {
    bool pinned = false;
    bool muted = false;
    bool canBlock = false;
    bool blocked = false;
    bool hasUnread = false;
    bool group = false;
};
ConversationMenuState conversationMenuStateOf(const std::optional<DirectConversation>& direct,
                                              const std::optional<GroupConversation>& group,
                                              const ConversationMenuActions& actions);
// The entries in order; those the state rules out are left out.
QList<ConversationMenuEntry> conversationMenuEntries(const ConversationMenuState& state,
                                                     const ConversationMenuActions& actions, bool chinese);

// Opens the row's menu and returns at once; the chosen entry acts after the
// sheet has closed.
void showConversationMenu(QWidget* context, std::optional<DirectConversation> direct,
                          std::optional<GroupConversation> group, ConversationMenuActions actions);

// Asks with the shared confirmation (the label "Delete" and the red style
// when no label is given) and, once confirmed, runs the action.
QCoro::Task<void> confirmRowAction(QPointer<QWidget> context, QString title, QString message, RowAction action,
                                   std::optional<QString> confirmLabel = std::nullopt);

// An owner's group row: the "Transfer ownership first" notice, then true.
// False at once for any other row.
QCoro::Task<bool> confirmOwnerMustTransfer(QPointer<QWidget> context, std::optional<GroupConversation> group);

// Unmutes a muted row at once; else asks for the duration and mutes with it.
// A dismissed sheet does nothing.
QCoro::Task<void> toggleMuteFromMenu(QPointer<QWidget> context, bool muted, MuteAction onToggleMute);

}  // namespace quillo
