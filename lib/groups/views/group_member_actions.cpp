/*
 * Decides what the current user may do to a group member, offers it in a bottom sheet and carries
 * out the choice. memberActionKinds() applies the role rules, memberActionsFor() turns the kinds
 * into labelled entries with a callback, and showMemberActionsSheet() awaits a pick and runs that
 * callback. runMemberActionFlow() does the work for one kind: it confirms where needed, awaits the
 * view model and toasts the result. The two coroutines take their arguments by value and test the
 * guarded widget pointer again before using the interface after a wait.
 */
#include "lib/groups/views/group_member_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/groups/group_detail_view_model.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillo {
namespace {

// All points are fractions of b, so the shield scales with the box. It is inset by 0.18 of the
// width on both sides, and the two curves mirror each other around the centre.
void drawShield(QPainter& painter, const QRectF& b)
{
    QPainterPath shield;
    shield.moveTo(b.center().x(), b.top() + b.height() * 0.1);
    shield.lineTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.26);
    shield.lineTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.5);
    shield.cubicTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.72, b.center().x() + b.width() * 0.1,
                   b.bottom() - b.height() * 0.12, b.center().x(), b.bottom() - b.height() * 0.08);
    shield.cubicTo(b.center().x() - b.width() * 0.1, b.bottom() - b.height() * 0.12, b.left() + b.width() * 0.18,
                   b.top() + b.height() * 0.72, b.left() + b.width() * 0.18, b.top() + b.height() * 0.5);
    shield.lineTo(b.left() + b.width() * 0.18, b.top() + b.height() * 0.26);
    shield.closeSubpath();
    painter.drawPath(shield);
}

// Drawn left of centre, with the shoulders ending at 0.64 of the width. That leaves room for the
// minus sign, which drawActionSymbol() puts between 0.7 and 0.94.
void drawPerson(QPainter& painter, const QRectF& b)
{
    painter.drawEllipse(
        QRectF(b.left() + b.width() * 0.22, b.top() + b.height() * 0.14, b.width() * 0.3, b.height() * 0.3));
    QPainterPath body;
    body.moveTo(b.left() + b.width() * 0.1, b.bottom() - b.height() * 0.14);
    body.cubicTo(b.left() + b.width() * 0.1, b.top() + b.height() * 0.52, b.left() + b.width() * 0.64,
                 b.top() + b.height() * 0.52, b.left() + b.width() * 0.64, b.bottom() - b.height() * 0.14);
    painter.drawPath(body);
}

// Picks the drawing by icon name, and a name not listed here falls through to the person with a
// minus sign, which is how "person_remove" gets its symbol. A new icon therefore needs its own
// branch. Painter state is saved and restored, so the pen and brush set here do not reach the
// caller's later drawing.
void drawActionSymbol(QPainter& painter, const QRectF& b, const QString& icon, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the box but never drops below 1.5: a 22 wide box gives about 1.83, and
    // at 18 or less the minimum applies.
    QPen pen(color, std::max(1.5, b.width() / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (icon == QLatin1String("shield")) {
        drawShield(painter, b);
    } else if (icon == QLatin1String("remove_moderator")) {
        drawShield(painter, b);
        painter.drawLine(QPointF(b.left() + b.width() * 0.12, b.top() + b.height() * 0.12),
                         QPointF(b.right() - b.width() * 0.12, b.bottom() - b.height() * 0.12));
    } else if (icon == QLatin1String("workspace_premium")) {
        // The two ribbon lines start from the medal's own rectangle, 2 above its bottom edge, so
        // they follow it if it is moved or resized.
        const QRectF medal(b.left() + b.width() * 0.26, b.top() + b.height() * 0.1, b.width() * 0.48,
                           b.height() * 0.48);
        painter.drawEllipse(medal);
        painter.drawLine(QPointF(medal.left() + medal.width() * 0.2, medal.bottom() - 2),
                         QPointF(b.left() + b.width() * 0.3, b.bottom() - b.height() * 0.08));
        painter.drawLine(QPointF(medal.right() - medal.width() * 0.2, medal.bottom() - 2),
                         QPointF(b.right() - b.width() * 0.3, b.bottom() - b.height() * 0.08));
    } else {
        drawPerson(painter, b);
        painter.drawLine(QPointF(b.right() - b.width() * 0.3, b.center().y()),
                         QPointF(b.right() - b.width() * 0.06, b.center().y()));
    }
    painter.restore();
}

// One tile of the actions sheet: the symbol and the label, both in red for a
// destructive action.
class MemberActionTile : public QAbstractButton {
public:
    MemberActionTile(MemberAction action, QWidget* parent) : QAbstractButton(parent), action_(std::move(action))
    {
        setObjectName(QStringLiteral("memberActionTile"));
        setText(action_.label);
        // The tile paints its own label, so the name is also set explicitly for assistive tools.
        setAccessibleName(action_.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }
    QSize sizeHint() const override { return {240, 52}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppThemeColors& colors = themeColorsOf(this);
        if (underMouse() || isDown())
            painter.fillRect(rect(), colors.searchFill);
        const QColor color = action_.destructive ? colors.error : colors.appBarText;
        drawActionSymbol(painter, QRectF(20, (height() - 22) / 2.0, 22, 22), action_.icon, color);
        painter.setPen(color);
        painter.setFont(appFont(15));
        // The symbol spans x 20 to 42, so text starting at 58 leaves a gap of 16; the right side
        // is inset by 20 to match the left edge.
        painter.drawText(rect().adjusted(58, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, action_.label);
    }

private:
    MemberAction action_;
};

QString nameOf(const GroupMember& member, const AppLocalizations& texts)
{
    return userDisplayName(member.user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
}

}  // namespace

// Needs member.user to be set, as it is dereferenced without a check. An empty list means there is
// nothing to offer. For an owner looking at a plain member the result is MakeAdmin,
// TransferOwnership, Remove; for an admin looking at the same member it is Remove alone, and an
// admin looking at another admin gets nothing. The order here is the order of the tiles.
QList<MemberAction::Kind> memberActionKinds(const GroupDetailViewModel& detail, const GroupMember& member)
{
    QList<MemberAction::Kind> kinds;
    const GroupConversation& group = detail.group();
    // Without a known user id the comparison is skipped, and only the role checks below apply.
    const std::optional<QString>& me = group->myUserId;
    if (me && *me == member.user->id)
        return kinds;
    if (member.role == GroupRole::Owner)
        return kinds;
    // While a change to this member is under way nothing is offered, so a second one cannot be
    // picked from a newly built list.
    if (detail.busyMemberId() && *detail.busyMemberId() == member.user->id)
        return kinds;
    const GroupRole myRole = group.myRole();
    if (myRole == GroupRole::Owner) {
        // An owner as target has already been turned away, so the else branch deals with admins.
        if (member.role == GroupRole::Member)
            kinds << MemberAction::Kind::MakeAdmin;
        else
            kinds << MemberAction::Kind::DismissAdmin;
        kinds << MemberAction::Kind::TransferOwnership;
    }
    if (myRole == GroupRole::Owner || (myRole == GroupRole::Admin && member.role == GroupRole::Member))
        kinds << MemberAction::Kind::Remove;
    return kinds;
}

// The list is a snapshot: roles are evaluated now, not when an entry is run.
QList<MemberAction> memberActionsFor(const GroupDetailViewModel& detail, const GroupMember& member,
                                     const AppLocalizations& texts,
                                     std::function<void(MemberAction::Kind, const GroupMember&)> run)
{
    QList<MemberAction> actions;
    for (const MemberAction::Kind kind : memberActionKinds(detail, member)) {
        MemberAction action;
        action.kind = kind;
        switch (kind) {
        case MemberAction::Kind::MakeAdmin:
            action.label = texts.pick("设为管理员", "Make admin");
            action.icon = QStringLiteral("shield");
            break;
        case MemberAction::Kind::DismissAdmin:
            action.label = texts.pick("取消管理员", "Dismiss as admin");
            action.icon = QStringLiteral("remove_moderator");
            break;
        case MemberAction::Kind::TransferOwnership:
            action.label = texts.pick("转让群主", "Transfer ownership");
            action.icon = QStringLiteral("workspace_premium");
            break;
        case MemberAction::Kind::Remove:
            action.label = texts.pick("移出群组", "Remove from group");
            action.icon = QStringLiteral("person_remove");
            action.destructive = true;
            break;
        }
        // Captures copies of the callback, kind and member, so the entry can still be run after
        // the sheet has closed and this function's arguments are gone. With an empty callback it
        // does nothing.
        action.run = [run, kind, member] {
            if (run)
                run(kind, member);
        };
        actions << action;
    }
    return actions;
}

// Shows one tile per entry and waits for the sheet to close. Nothing opens if the list is empty or
// the context widget is gone.
QCoro::Task<void> showMemberActionsSheet(QPointer<QWidget> context, QList<MemberAction> actions)
{
    if (actions.isEmpty() || !context)
        co_return;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("memberActionsSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetHandleBar(content), 0, Qt::AlignHCenter);
    for (int i = 0; i < actions.size(); ++i) {
        auto* tile = new MemberActionTile(actions[i], content);
        // A tile does not run its action; it closes the sheet with its index. Tapping the second
        // tile returns 1, and actions[1] runs once the await has finished.
        QObject::connect(tile, &QAbstractButton::clicked, tile, [tile, i] { closeBottomSheet(tile, i); });
        column->addWidget(tile);
    }
    auto showing = showBottomSheet(context, content);
    const QVariant chosen = co_await std::move(showing);
    // A sheet closed without a pick does not yield an int, and toInt() alone would turn an invalid
    // value into 0, which is the first action.
    if (chosen.typeId() != QMetaType::Int)
        co_return;
    const int index = chosen.toInt();
    if (index >= 0 && index < actions.size() && actions[index].run)
        actions[index].run();
}

// Reads the view model's last error, so it has to be called right after the failed operation. If
// errorMessageOf() gives no text or an empty one, no toast appears.
void showMemberFailureToast(const GroupDetailViewModel& detail, const AppLocalizations& texts)
{
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    const std::optional<QString> text = errorMessageOf(detail.lastError(), fallback);
    if (text && !text->isEmpty())
        showToast(*text);
}

// detail is held as a shared pointer, so the view model outlives the waits even if the screen
// closes; screen is only watched. member.user must be set.
QCoro::Task<void> runMemberActionFlow(QPointer<QWidget> screen, std::shared_ptr<GroupDetailViewModel> detail,
                                      MemberAction::Kind kind, GroupMember member)
{
    if (!screen || !detail)
        co_return;
    const AppLocalizations texts = appTextsOf(screen);
    const QString name = nameOf(member, texts);
    const QString id = member.user->id;
    // Only transfer and removal ask first; changing the admin role starts at once.
    if (kind == MemberAction::Kind::TransferOwnership || kind == MemberAction::Kind::Remove) {
        ConfirmDialogRequest request;
        request.destructive = true;
        if (kind == MemberAction::Kind::TransferOwnership) {
            request.title = texts.pick("转让群主", "Transfer ownership");
            request.message = texts
                                  .pick(QStringLiteral("将 %1 设为群主？你将变为管理员。"),
                                        QStringLiteral("Make %1 the owner? You will become an admin."))
                                  .arg(name);
            request.confirmLabel = texts.pick("转让群主", "Transfer ownership");
        } else {
            request.title = texts.pick("移除", "Remove");
            request.message =
                texts.pick(QStringLiteral("将 %1 移出群组。"), QStringLiteral("%1 will be removed from this group."))
                    .arg(name);
            request.confirmLabel = texts.pick("移除", "Remove");
        }
        auto asking = showConfirmDialog(request);
        const bool confirmed = co_await std::move(asking);
        // If the screen closed while the question was open, even a confirmed action is dropped
        // before any request is made.
        if (!confirmed || !screen)
            co_return;
    }
    bool done = false;
    QString success;
    if (kind == MemberAction::Kind::MakeAdmin) {
        auto running = detail->setMemberRole(id, GroupRole::Admin);
        done = co_await std::move(running);
        // The success text is prepared whatever the outcome and used only if done is true.
        success = texts.pick(QStringLiteral("%1 已成为管理员。"), QStringLiteral("%1 is now an admin.")).arg(name);
    } else if (kind == MemberAction::Kind::DismissAdmin) {
        auto running = detail->setMemberRole(id, GroupRole::Member);
        done = co_await std::move(running);
        success =
            texts.pick(QStringLiteral("%1 不再是管理员。"), QStringLiteral("%1 is no longer an admin.")).arg(name);
    } else if (kind == MemberAction::Kind::TransferOwnership) {
        auto running = detail->transferOwnership(id);
        done = co_await std::move(running);
        success = texts.pick(QStringLiteral("%1 已成为群主。"), QStringLiteral("%1 is now the group owner.")).arg(name);
    } else {
        // Reached by Remove, the one kind left. A new kind needs its own branch above, or it would
        // remove the member without having asked.
        auto running = detail->removeMember(id);
        done = co_await std::move(running);
        success = texts.pick(QStringLiteral("已将 %1 移出群组。"), QStringLiteral("%1 was removed from the group."))
                      .arg(name);
    }
    // The change has already been requested by now; a closed screen only suppresses the toast.
    if (!screen)
        co_return;
    if (done)
        showToast(success);
    else
        showMemberFailureToast(*detail, texts);
}

}  // namespace quillo
