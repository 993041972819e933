#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/components/animation_clock.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

struct OlderMessagesFooterConfig {
    OlderMessagesPager::State historyState = OlderMessagesPager::State::Idle;
    std::function<void()> onRetry = nullptr;
    // The group chat shows nothing while idle.
    bool hideIdleHint = false;
    std::optional<ApiError> historyError = std::nullopt;
};

// The footer of a pager's current state, its Retry running `onRetry`.
OlderMessagesFooterConfig olderMessagesFooterConfigOf(const OlderMessagesPager& pager, std::function<void()> onRetry,
                                                      bool hideIdleHint = false);

// The text of the error state: the error's own text, else "Could not load messages".
QString olderMessagesErrorText(const std::optional<ApiError>& error, const AppLocalizations& texts);

// The last row at the oldest end of a chat's list: what loading older pages
// is doing. A change of state cross-fades over 200 ms.
class OlderMessagesFooter : public QWidget {
    Q_OBJECT

public:
    explicit OlderMessagesFooter(OlderMessagesFooterConfig config,
                                 std::shared_ptr<AnimationClock> clock = appAnimationClock(),
                                 QWidget* parent = nullptr);
    ~OlderMessagesFooter() override;

    void setConfig(OlderMessagesFooterConfig config);
    const OlderMessagesFooterConfig& config() const { return config_; }

    // The shown texts (the label of the state, the error text), for tests and
    // assistive technology.
    QString shownText() const;
    QPushButton* retryButton() const { return retry_; }
    // Zero size: the idle state of a footer without the hint.
    bool isEmpty() const;
    bool isCrossFading() const;

    static constexpr int kHeight = 40;
    static constexpr int kFadeMs = 200;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    OlderMessagesFooterConfig config_;
    std::shared_ptr<AnimationClock> clock_;
    QPointer<QWidget> content_;
    QLabel* text_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPixmap outgoing_;
    std::unique_ptr<AnimationController> fade_;
    bool rebuildQueued_ = false;
};

}  // namespace quillo
