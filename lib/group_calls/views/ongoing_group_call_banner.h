#pragma once

#include "lib/models/call_records.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

struct OngoingGroupCallBannerConfig {
    ActiveCallSummary call;
    QList<CallParticipant> participants;
    // This device is in the call: the button returns to it instead of joining.
    bool inCall = false;
    // A call page is being opened: the button takes no tap.
    bool busy = false;
    std::function<void()> onTap = nullptr;
};

// The strip under a group chat's header while the group has a running call:
// the call's kind, who is in it (the first three names and the count) and
// Join, or Return when the call is this device's. Stateless: the screen
// hands it new values on every change.
class OngoingGroupCallBanner : public QWidget {
    Q_OBJECT
public:
    explicit OngoingGroupCallBanner(OngoingGroupCallBannerConfig config, QWidget* parent = nullptr);
    ~OngoingGroupCallBanner() override;

    void setConfig(OngoingGroupCallBannerConfig config);
    const OngoingGroupCallBannerConfig& config() const { return config_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* participantsLabel() const { return people_; }
    QPushButton* actionButton() const { return action_; }

    // The participants' line: the first three names, then the count.
    static QString participantsLine(const OngoingGroupCallBannerConfig& config, bool chinese);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    OngoingGroupCallBannerConfig config_;
    QLabel* title_ = nullptr;
    QLabel* people_ = nullptr;
    QPushButton* action_ = nullptr;
};

}  // namespace quillo
