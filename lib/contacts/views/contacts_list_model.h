#pragma once

#include "lib/contacts/contact_sections.h"
#include "lib/transport/api/contact_records.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

namespace quillo {

// The items of the contacts tab's one list: the request preview, the
// customer-service and friend rows, the section headers, and the empty
// text when there is nothing else.
class ContactsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Preview, Row, Header, Empty };
    struct Item {
        Kind kind = Kind::Row;
        UserSummary user;
        QString key;  // a header's section key
    };
    static constexpr int kRowHeight = 64;
    static constexpr int kHeaderHeight = 28;
    static constexpr int kPreviewHeight = 128;
    static constexpr int kEmptyHeight = 200;

    explicit ContactsListModel(QObject* parent = nullptr);

    // Replaces everything (a model reset).
    void setContent(std::optional<FriendRequestEntry> preview, const ContactSections& sections);
    // Shows the view model's rows. When they name, order and flag every user
    // as the shown ones and the preview is the same, the sections stay and
    // only the rows whose record changed are replaced (each repaints alone);
    // else the sections are derived again and the model resets. True when
    // they were derived.
    bool showRows(const QList<UserSummary>& rows, std::optional<FriendRequestEntry> preview);
    const ContactSections& sections() const { return sections_; }
    // Puts the user in place of the row of the same id; only that row
    // changes. False when no row has the id.
    bool updateRow(const UserSummary& user);

    const Item& itemAt(int row) const { return items_.at(row); }
    const std::optional<FriendRequestEntry>& preview() const { return preview_; }
    // The row of a section's header, -1 when there is no such section.
    int headerRow(const QString& key) const { return headerRows_.value(key, -1); }
    const QStringList& sectionKeys() const { return keys_; }
    int rowOfUser(const QString& userId) const { return userRows_.value(userId, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Item> items_;
    std::optional<FriendRequestEntry> preview_;
    QHash<QString, int> headerRows_;
    QHash<QString, int> userRows_;
    QStringList keys_;
    ContactSections sections_;
    QList<UserSummary> shownRows_;
    bool shown_ = false;
};

// Paints the rows, headers and the empty text of ContactsListModel; the
// preview item is an index widget and only takes its height here.
class ContactsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Room left at a row's right for the index column.
    static constexpr int kIndexRoom = 28;
    static constexpr int kAvatarSize = 42;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The status text of a contact row: the deleted-account notice, else
// "Active now" when online, else "Offline".
QString contactRowStatus(const UserSummary& user, bool chinese);

}  // namespace quillo
