#pragma once

#include "lib/models/user_summary.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace quillo {

// The extra of "/new-group". Without one the page ticks nobody and goes on
// to the group's info page.
struct NewGroupArgs {
    QSet<QString> preselectedUserIds;
    // True: the page closes with the chosen contacts (as ChosenMembers)
    // instead of going on.
    bool returnSelection = false;
};

// Opens the contacts page over `context` with the current members ticked;
// the new choice, or none when the page was left.
using EditNewGroupMembers =
    std::function<QCoro::Task<std::optional<QList<UserSummary>>>(QWidget* context, QList<UserSummary> current)>;

// The extra "/new-group-info" requires. It closes with the created
// GroupConversation, or with nothing.
struct NewGroupInfoArgs {
    QList<UserSummary> members;
    QString initialName;
    QString initialDescription;
    EditNewGroupMembers onEditMembers;
};

// The members editing of the contacts page: "/new-group" pushed with the
// current members preselected, answering its choice.
QCoro::Task<std::optional<QList<UserSummary>>> editNewGroupMembers(QWidget* context, QList<UserSummary> current);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::NewGroupArgs)
Q_DECLARE_METATYPE(quillo::NewGroupInfoArgs)
