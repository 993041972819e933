#pragma once

#include "lib/models/chat_session_records.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillo {

// The one-to-one call page as far as calls exist yet: it shows what it was
// opened with (the peer, the conversation and the call type) until it is
// closed, which completes the push that opened it. Log tag "[CallScreen]".
class CallScreen : public QWidget {
    Q_OBJECT
public:
    explicit CallScreen(CallStartArgs args, QWidget* parent = nullptr);
    ~CallScreen() override;

    const CallStartArgs& args() const { return args_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* closeButton() const { return close_; }

private:
    CallStartArgs args_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace quillo
