#pragma once

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ActivitySpinner;
class AppLocalizations;
class Clock;
class ClockTimer;
class UserAvatar;

// The faces of the people in a group's running call: up to three avatars
// overlapping from the left, and in fourth place a blue disc with "+" and
// how many more there are. Each sits on a ring of the banner's background,
// so that it stands out from the one it covers.
class OngoingCallAvatarStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep = 13;
    static constexpr int kRing = 20;
    static constexpr int kAvatar = 16;
    static constexpr int kHeight = 22;

    explicit OngoingCallAvatarStack(QWidget* parent = nullptr);

    // The places are made again only when the people change; a new colour
    // only repaints the rings.
    void setParticipants(const QList<UserSummary>& participants, const QColor& background);
    // The places taken: the participants, but never more than four.
    static int placesFor(int participants);
    // The stack's width for that many participants; 0 when empty.
    static int widthFor(int participants);

    QList<UserAvatar*> avatars() const { return avatars_; }
    // The fourth place's text ("+2"), none below four participants.
    std::optional<QString> badgeText() const;
    const QColor& ringColor() const { return background_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    class Ring;
    void rebuild();

    QList<UserSummary> participants_;
    QList<Ring*> places_;
    QList<UserAvatar*> avatars_;
    QColor background_;
    std::optional<QString> badge_;
};

struct OngoingGroupCallBannerConfig {
    // The group's live call; without one the banner is an empty box.
    std::optional<ActiveCallSummary> call;
    // The people who joined it.
    QList<UserSummary> participants;
    // This device is in the call: the button returns to it instead of joining.
    bool inCall = false;
    // The chat is opening the call: a spinner in the button, and no tap.
    bool busy = false;
    std::function<void()> onTap = nullptr;
};

// The strip under a group chat's header while the group's call runs: the
// kind of call or that I am in it, who is in it and for how long (a ticker
// on the clock, once a second while the call has a connected time), a
// pulsing dot, and Join or Return. Not in the call it is blue with a red
// dot, in the call green; the colours change over 200 ms.
class OngoingGroupCallBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPulseMs = 1200;
    static constexpr qint64 kColorChangeMs = 200;
    static constexpr int kSpinner = 16;
    static constexpr int kTile = 32;
    static constexpr int kDot = 8;

    // Colours of one state; the banner eases from one set to the other.
    struct Colors {
        QColor background;
        QColor tile;
        QColor dot;
        QColor button;
        QColor buttonText;
        bool operator==(const Colors&) const = default;
    };

    // Without a clock the app's.
    explicit OngoingGroupCallBanner(OngoingGroupCallBannerConfig config, Clock* clock = nullptr,
                                    QWidget* parent = nullptr);
    ~OngoingGroupCallBanner() override;

    void setConfig(OngoingGroupCallBannerConfig config);
    const OngoingGroupCallBannerConfig& config() const { return config_; }

    // "1 participant" / "n participants" (n + " 位参与者" in Chinese), then
    // " · " and the time since the connected time when there is one.
    static QString subtitle(qsizetype participants, const std::optional<QDateTime>& connectedAt, const QDateTime& now,
                            const AppLocalizations& texts);
    // Whole seconds as minutes and seconds, each two digits at least; the
    // seconds are held to 0 … 359,999, minutes never turn into hours.
    static QString elapsedText(qint64 seconds);
    // The colours of a state in the theme the widget is shown in.
    static Colors colorsFor(bool inCall, const QWidget* widget);

    QString title() const;
    QString subtitleText() const;
    QPushButton* actionButton() const;
    ActivitySpinner* spinner() const { return spinner_; }
    OngoingCallAvatarStack* avatarStack() const { return stack_; }
    QWidget* tile() const;
    QWidget* dot() const;
    // The colours shown now (between two states while they change).
    const Colors& shownColors() const { return shown_; }
    double dotOpacity() const;
    bool pulsing() const { return pulse_.isAnimating(); }
    bool ticking() const { return ticker_ != nullptr; }
    const QDateTime& now() const { return now_; }

    // Without a call: an empty box of no height.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Text;
    class Tile;
    class Dot;
    class Button;

    void onCallReplaced(const std::optional<ActiveCallSummary>& previous);
    void restartTicker();
    void scheduleTick();
    void setNow();
    void apply();
    void applySubtitle();
    void applyColors(bool animate);
    void onColorValue(double value);
    void runAction();

    OngoingGroupCallBannerConfig config_;
    Clock* clock_ = nullptr;
    QDateTime now_;
    std::unique_ptr<ClockTimer> ticker_;
    AnimationController pulse_;
    AnimationController colorChange_;
    Colors from_;
    Colors to_;
    Colors shown_;
    bool colorsKnown_ = false;

    Tile* tile_ = nullptr;
    Text* title_ = nullptr;
    OngoingCallAvatarStack* stack_ = nullptr;
    Dot* dot_ = nullptr;
    Text* subtitle_ = nullptr;
    Button* button_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

}  // namespace quillo
