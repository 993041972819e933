/*
 * Flattens the contact sections into one list of typed items and paints them. New rows are
 * compared with those shown last: if nothing that shapes the list differs, changed users are
 * swapped in place and only their rows are signalled, otherwise the sections are derived again and
 * the model resets. Hashes from user id and section key to row number are filled during the
 * flattening and hold until the next reset, because in-place updates never move a row. The
 * delegate learns an item's kind through the user role for its height, but reads the item itself
 * from the model to paint it.
 */
#include "lib/contacts/views/contacts_list_model.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace quillo {
namespace {

// Compares only what decides a row's place and flags. A change of online state or avatar is left
// out on purpose of the result, so it counts as the same layout and takes the in-place path.
bool sameLayout(const QList<UserSummary>& shown, const QList<UserSummary>& next)
{
    if (shown.size() != next.size())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const UserSummary& a = shown.at(i);
        const UserSummary& b = next.at(i);
        // Two handles on the same data cannot differ, which spares the field and name comparisons
        // for untouched users.
        if (a.sharesDataWith(b))
            continue;
        if (a->id != b->id || a->isCustomerService != b->isCustomerService || a->deleted != b->deleted ||
            userDisplayName(a) != userDisplayName(b))
            return false;
    }
    return true;
}

void replaceUser(QList<UserSummary>& users, const UserSummary& user)
{
    for (UserSummary& entry : users)
        if (entry->id == user->id) {
            entry = user;
            return;
        }
}

}  // namespace

ContactsListModel::ContactsListModel(QObject* parent) : QAbstractListModel(parent) {}

// Lays the items out as preview, customer service, then each header followed by its users. With a
// preview, one service user and a section "A" of two, the rows are 0, 1, header 2, users 3 and 4,
// and headerRows_ maps "A" to 2.
void ContactsListModel::setContent(std::optional<FriendRequestEntry> preview, const ContactSections& sections)
{
    // The reset has to begin before the first container changes, so that views drop their old
    // indexes and selections.
    beginResetModel();
    items_.clear();
    headerRows_.clear();
    userRows_.clear();
    keys_.clear();
    preview_ = std::move(preview);
    if (preview_)
        items_.append(Item{Kind::Preview, preview_->user, {}});
    for (const UserSummary& user : sections.customerService) {
        // The size before the append is the row the item is about to get; swapping the two lines
        // would put every lookup one off.
        userRows_.insert(user->id, static_cast<int>(items_.size()));
        items_.append(Item{Kind::Row, user, {}});
    }
    for (const ContactSection& section : sections.sections) {
        headerRows_.insert(section.key, static_cast<int>(items_.size()));
        keys_.append(section.key);
        items_.append(Item{Kind::Header, {}, section.key});
        for (const UserSummary& user : section.rows) {
            userRows_.insert(user->id, static_cast<int>(items_.size()));
            items_.append(Item{Kind::Row, user, {}});
        }
    }
    // The placeholder appears only when there is no preview either, so a lone request card has no
    // "no results" text under it.
    if (items_.isEmpty())
        items_.append(Item{Kind::Empty, {}, {}});
    endResetModel();
}

bool ContactsListModel::showRows(const QList<UserSummary>& rows, std::optional<FriendRequestEntry> preview)
{
    // Only the preview's id takes part in the comparison, and two absent previews count as equal.
    std::optional<QString> previewId;
    if (preview)
        previewId = preview->id;
    std::optional<QString> shownPreviewId;
    if (preview_)
        shownPreviewId = preview_->id;
    // shown_ matters for a first call with no rows: the empty lists would compare equal and the
    // placeholder item would never be added.
    if (shown_ && previewId == shownPreviewId && sameLayout(shownRows_, rows)) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const UserSummary& next = rows.at(i);
            if (next.sharesDataWith(shownRows_.at(i)) || next == shownRows_.at(i))
                continue;
            updateRow(next);
            // The stored sections are a second copy of the users, so they get the new record too
            // and stay in step with the items.
            if (next->isCustomerService) {
                replaceUser(sections_.customerService, next);
                continue;
            }
            // The display name is unchanged on this path, as sameLayout() has checked, so its key
            // leads to the section that already holds the user.
            const QString key = contactSectionKey(userDisplayName(next));
            for (ContactSection& section : sections_.sections)
                if (section.key == key)
                    replaceUser(section.rows, next);
        }
        // Kept even though nothing moved, so that the next call compares against the newest
        // records.
        shownRows_ = rows;
        return false;
    }
    sections_ = deriveContactSections(rows);
    shownRows_ = rows;
    shown_ = true;
    setContent(std::move(preview), sections_);
    return true;
}

bool ContactsListModel::updateRow(const UserSummary& user)
{
    const int row = rowOfUser(user->id);
    if (row < 0)
        return false;
    items_[row].user = user;
    const QModelIndex changed = index(row);
    // Sent without a role list, which tells views that every role of this row may have changed.
    emit dataChanged(changed, changed);
    return true;
}

int ContactsListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ContactsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const Item& item = items_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (item.kind) {
        case Kind::Row: return userDisplayName(item.user);
        case Kind::Header: return item.key;
        case Kind::Preview: return userDisplayName(item.user);
        case Kind::Empty: return {};
        }
    }
    if (role == Qt::AccessibleTextRole && item.kind == Kind::Row) {
        // What the painted row shows: the name and the status.
        return userDisplayName(item.user) + QStringLiteral(", ") +
               contactRowStatus(item.user, appTextsOf().isChinese());
    }
    // The delegate's sizeHint() casts this number back to Kind.
    if (role == Qt::UserRole)
        return static_cast<int>(item.kind);
    return {};
}

// Deletion is tested first, so a deleted account that is still flagged online shows the notice;
// the painting withholds the green dot and colour in the same case.
QString contactRowStatus(const UserSummary& user, bool chinese)
{
    if (user->deleted)
        return chinese ? QStringLiteral("该账号已注销") : QStringLiteral("This account has been deleted");
    if (user->online)
        return chinese ? QStringLiteral("当前在线") : QStringLiteral("Active now");
    return chinese ? QStringLiteral("离线") : QStringLiteral("Offline");
}

// The request card's height at the list's width: the card grows with its
// name and note lines.
static int previewHeight(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QWidget* card = view ? view->indexWidget(index) : nullptr;
    // The fixed height stands in while the card is not yet set on the index, cannot derive a
    // height from a width, or the viewport has no width.
    if (!card || !card->hasHeightForWidth() || view->viewport()->width() <= 0)
        return ContactsListModel::kPreviewHeight;
    return card->heightForWidth(view->viewport()->width());
}

QSize ContactsRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = static_cast<ContactsListModel::Kind>(index.data(Qt::UserRole).toInt());
    int height = ContactsListModel::kRowHeight;
    if (kind == ContactsListModel::Kind::Header)
        height = ContactsListModel::kHeaderHeight;
    else if (kind == ContactsListModel::Kind::Preview)
        height = previewHeight(option, index);
    else if (kind == ContactsListModel::Kind::Empty)
        height = ContactsListModel::kEmptyHeight;
    return QSize(option.rect.width(), height);
}

void ContactsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Needs the model itself: behind a proxy model the cast gives null and nothing is painted.
    const auto* model = qobject_cast<const ContactsListModel*>(index.model());
    if (!model)
        return;
    const ContactsListModel::Item& item = model->itemAt(index.row());
    const QWidget* widget = option.widget;
    // The app's theme: the list's own palette is held by its style sheet.
    const AppThemeColors& theme = themeColorsOf(nullptr);
    const bool chinese = appTextsOf(widget).isChinese();
    const QRect area = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    switch (item.kind) {
    case ContactsListModel::Kind::Preview: break;
    case ContactsListModel::Kind::Empty:
        painter->setPen(theme.secondaryText);
        painter->setFont(appFont(15));
        painter->drawText(area, Qt::AlignCenter,
                          chinese ? QStringLiteral("未找到结果") : QStringLiteral("No results found"));
        break;
    case ContactsListModel::Kind::Header: {
        painter->fillRect(area, theme.pageBackground);
        painter->setPen(theme.secondaryText);
        painter->setFont(appFont(13, QFont::Bold));
        painter->drawText(area.adjusted(16, 0, -kIndexRoom, 0), Qt::AlignLeft | Qt::AlignVCenter, item.key);
        break;
    }
    case ContactsListModel::Kind::Row: {
        const UserSummary& user = item.user;
        // Filled before everything else, so the highlight lies under the avatar and texts.
        if (option.state & QStyle::State_MouseOver) {
            QColor hover = theme.line;
            hover.setAlpha(isDarkTheme(nullptr) ? 60 : 70);
            painter->fillRect(area, hover);
        }
        const QRectF avatar(area.left() + 16, area.top() + (area.height() - kAvatarSize) / 2.0, kAvatarSize,
                            kAvatarSize);
        // The initials come from the user's own name, never the remark.
        RowAvatar look;
        look.name = userProfileName(user);
        if (!user->avatarUrl.isEmpty())
            look.avatarUrl = user->avatarUrl;
        look.deleted = user->deleted;
        RowAvatarPainter::instance().paint(*painter, avatar, look, qobject_cast<const QAbstractItemView*>(widget),
                                           index);
        if (user->online && !user->deleted) {
            const QRectF dot = UserAvatar::presenceDotRect(kAvatarSize).translated(avatar.topLeft());
            // The 2 pixel pen in the page's colour draws a ring that sets the dot off from the
            // avatar.
            painter->setPen(QPen(theme.pageBackground, 2));
            painter->setBrush(QColor(0x22, 0xC5, 0x5E));
            painter->drawEllipse(dot);
        }
        const int left = static_cast<int>(avatar.right()) + 12;
        // The row is fitted from both ends. At x 0 and 360 wide, `left` is 70 and `right` 323; a
        // status 50 wide leaves the name 323 - 50 - 12 - 70 = 191, or 169 with the
        // customer-service mark.
        const int right = area.right() - kIndexRoom - 8;
        const QString status = contactRowStatus(user, chinese);
        const QFont statusFont = appFont(12);
        const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(status);
        painter->setFont(statusFont);
        painter->setPen(user->online && !user->deleted ? QColor(0x22, 0xC5, 0x5E) : theme.secondaryText);
        painter->drawText(QRect(right - statusWidth, area.top(), statusWidth, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, status);
        const QFont nameFont = appFont(15, QFont::DemiBold);
        const QFontMetrics nameMetrics(nameFont);
        // The mark's 16 pixels and its gap of 6 are taken off before the name is elided, so a long
        // name cannot push the mark into the status.
        const int badge = user->isCustomerService ? 16 + 6 : 0;
        const int nameRoom = std::max(0, right - statusWidth - 12 - left - badge);
        const QString name = nameMetrics.elidedText(userDisplayName(user), Qt::ElideRight, nameRoom);
        painter->setFont(nameFont);
        painter->setPen(theme.appBarText);
        painter->drawText(QRect(left, area.top(), nameRoom, area.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (user->isCustomerService) {
            // Static, so the SVG is parsed once and shared by all rows.
            static QSvgRenderer mark(QStringLiteral(":/assets/icons/customer_service_verified.svg"));
            // Measured on the elided name, so the mark sits right behind the text as drawn.
            const int x = left + nameMetrics.horizontalAdvance(name) + 6;
            mark.render(painter, QRectF(x, area.top() + (area.height() - 16) / 2.0, 16, 16));
        }
        // The separator starts at the name's edge and uses the row's last pixel line, so it stays
        // within the row's own area.
        painter->fillRect(QRect(left, area.bottom(), area.right() - left, 1), theme.line);
        break;
    }
    }
    // Each case leaves through `break`, not `return`, so that this always matches the save() above
    // and no pen or font leaks into the next row.
    painter->restore();
}

}  // namespace quillo
