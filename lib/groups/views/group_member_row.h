#pragma once

#include "lib/models/group_types.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QModelIndex;
class QPainter;

namespace quillo {

class AppLocalizations;
struct AppThemeColors;

// The pill of an owner or admin: "Owner" / "群主" for the owner, "Admin" /
// "管理员" otherwise, 12 px semibold in the accent colour on its light tint.
class GroupRoleBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;
    static constexpr int kPixelSize = 12;

    explicit GroupRoleBadge(GroupRole role, QWidget* parent = nullptr);

    GroupRole role() const { return role_; }
    QString text() const;
    QSize sizeHint() const override;

    static QString labelOf(GroupRole role, const AppLocalizations& texts);
    static int widthOf(const QString& label);
    // Draws the pill with its left edge at `left`, centred on `centreY`;
    // answers its width.
    static int paint(QPainter& painter, int left, int centreY, const QString& label, const QColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GroupRole role_;
};

// One member row of the members screen and the ownership-transfer page:
// a 44 px avatar, the display name in bold 15 px ("(You)" after mine), the
// deleted or online line, the role pill for an owner or admin, and at the end
// the first that applies: a radio mark (with onSelect), a spinner (busy), the
// "More options" dots (with actions), nothing. The rows are painted by the
// list that holds them; this holds what one row shows and how it answers.
struct GroupMemberRow {
    enum class Trailing { None, Radio, Spinner, More };

    static constexpr int kHeight = 68;
    static constexpr int kAvatarSize = 44;
    static constexpr int kSidePadding = 16;
    static constexpr int kSpinnerSize = 18;
    static constexpr int kMoreSize = 36;

    GroupMember member;
    bool isMe = false;
    bool showDivider = false;
    // Whether the viewer may act on the member (the actions are not empty).
    bool hasActions = false;
    std::function<void()> onMore;
    std::function<void()> onTap;
    bool busy = false;
    std::function<void()> onSelect;
    bool selected = false;

    Trailing trailing() const;
    // A tap: onSelect when given, else onTap when given, else onMore while
    // the row has actions and is not busy. Answers whether something ran.
    bool tap() const;
    // The second gesture (press-and-hold, the context menu): onMore without
    // onSelect, with actions and not busy.
    bool secondGesture() const;

    // The name with the "(You)" suffix for me, and the line under it.
    QString title(const AppLocalizations& texts) const;
    QString statusLine(const AppLocalizations& texts) const;

    // Where the trailing control sits in a row drawn into `row`.
    static QRect trailingRect(const QRect& row);
    // Draws the row; the avatar's picture, when it arrives, repaints the
    // item of `view` at `index` (either may be null). `spinnerPhase` turns
    // the spinner, in [0, 1).
    void paint(QPainter& painter, const QRect& row, const AppThemeColors& colors, const AppLocalizations& texts,
               const QAbstractItemView* view, const QModelIndex& index, double spinnerPhase) const;
};

}  // namespace quillo
