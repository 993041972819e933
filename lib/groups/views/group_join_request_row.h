#pragma once

#include "lib/models/group_join_request.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace quillo {

class UserAvatar;

// The pill of a join request's Reject and Approve: 56 × 32, a bold 13 px
// label; Approve is white on the accent blue. Disabled, the label shows at
// half opacity.
class JoinRequestActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 56;
    static constexpr int kHeight = 32;
    static constexpr int kPixelSize = 13;

    JoinRequestActionButton(QString label, bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    // The label's opacity as painted.
    qreal labelOpacity() const { return isEnabled() ? 1.0 : 0.5; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool primary_ = false;
};

// One pending request: the user's avatar (44 across, the deleted form for a
// deleted account), the name on one line, the link icon with "Invite link · "
// and the short relative date, then Reject and Approve, which run `onReview`
// (approve true or false); it must not delete the row while it runs.
class GroupJoinRequestRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    static constexpr int kAvatarSize = 44;

    struct Inputs {
        GroupJoinRequest request;
        bool reviewing = false;
        bool locked = false;
        std::function<void(bool approve)> onReview;
    };

    explicit GroupJoinRequestRow(Inputs inputs, QWidget* parent = nullptr);

    const GroupJoinRequest& request() const { return inputs_.request; }
    // The shown texts: the name, and the invite line after the icon.
    QString nameText() const { return inputs_.request.user.name(); }
    QString detailText() const;
    QString linkIconPath() const;
    UserAvatar* avatar() const { return avatar_; }
    JoinRequestActionButton* rejectButton() const { return reject_; }
    JoinRequestActionButton* approveButton() const { return approve_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect() const;

    Inputs inputs_;
    UserAvatar* avatar_ = nullptr;
    JoinRequestActionButton* reject_ = nullptr;
    JoinRequestActionButton* approve_ = nullptr;
};

// One card holding the rows in list order, a thin divider between rows and
// none after the last.
class GroupJoinRequestList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;

    GroupJoinRequestList(QList<GroupJoinRequestRow::Inputs> rows, QWidget* parent = nullptr);

    const QList<GroupJoinRequestRow*>& rows() const { return rows_; }
    int dividerCount() const { return rows_.isEmpty() ? 0 : static_cast<int>(rows_.size()) - 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<GroupJoinRequestRow*> rows_;
};

}  // namespace quillo
