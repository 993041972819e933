#pragma once

#include "lib/app/widgets/components/user_avatar.h"
#include "lib/contacts/friends_picker_view_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppLocalizations;

// The avatar of a friend on the pages that pick friends for a group.
UserAvatarConfig friendAvatarConfig(const UserSummary& user, qreal size, bool presence, const AppLocalizations& texts);

// One friend to tick: the avatar with the presence mark, the name, the
// online line and the round check mark; a line under every row but the last.
class FriendPickRow : public QAbstractButton {
public:
    static constexpr int kHeight = 64;
    static constexpr int kAvatarSize = 44;
    static constexpr int kSide = 16;

    FriendPickRow(UserSummary user, bool selected, bool divider, QWidget* parent);

    const UserSummary& user() const { return user_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    bool selected_;
    bool divider_;
};

// The list area of a friend-picking page, one part shown at a time: the
// spinner, the scrolling card of rows, a centred message, or the error text
// with Retry. Its widgets are named `<prefix>ListArea`, `<prefix>Spinner`,
// `<prefix>Scroll`, `<prefix>Card`, `<prefix>Message`, `<prefix>Error` and
// `<prefix>Retry`; the rows `<prefix>Row`.
class FriendPickArea {
public:
    // The stack's pages, in order.
    enum class Part { Loading, List, Message, Error };

    struct Options {
        QString namePrefix;
        // The list's scroll area (made without a parent); a plain one when null.
        QScrollArea* scroll = nullptr;
        // A section title above the card, inside the scrolling part.
        std::optional<QString> listTitle;
        QColor cardColour;
    };

    FriendPickArea(Options options, const AppLocalizations& texts, QWidget* parent);

    QStackedWidget* stack() const { return stack_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QScrollArea* scroll() const { return scroll_; }
    QLabel* listTitle() const { return listTitle_; }
    QWidget* card() const { return card_; }
    QLabel* message() const { return message_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* retry() const { return retry_; }
    const QList<QAbstractButton*>& rows() const { return rows_; }

    void show(Part part);
    // Takes the rows away.
    void clearRows();
    // Shows the list with a row for each of `users`, ticked as `picker` has
    // them; a tap toggles that friend there.
    void showRows(const QList<UserSummary>& users, const std::shared_ptr<FriendsPickerViewModel>& picker);

private:
    QString prefix_;
    QStackedWidget* stack_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QWidget* card_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QList<QAbstractButton*> rows_;
};

}  // namespace quillo
