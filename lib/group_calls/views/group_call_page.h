#pragma once

#include "lib/group_calls/active_group_call_session.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillo {

// The group call page as far as group calls exist yet: it shows its
// arguments until it is closed. Log tag "[GroupCallPage]".
class GroupCallPage : public QWidget {
    Q_OBJECT
public:
    explicit GroupCallPage(GroupCallStartArgs args, QWidget* parent = nullptr);
    ~GroupCallPage() override;

    const GroupCallStartArgs& args() const { return args_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* closeButton() const { return close_; }

private:
    GroupCallStartArgs args_;
    QLabel* detail_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace quillo
