#pragma once

#include "lib/calls/views/call_visuals.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFrame>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppLocalizations;

// The limits within which the floating call card's top-left corner may lie.
struct FloatingCallBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    QPoint clamp(QPoint position) const;
    bool operator==(const FloatingCallBounds&) const = default;
};

// The rules of the floating call card that a minimised call shows above
// every page: its status line, its elapsed time, where it may lie and where
// it snaps when let go.
class FloatingCallWindow {
public:
    static constexpr int kSize = 176;
    static constexpr int kMargin = 12;
    static constexpr int kBottomInset = 84;

    // What the status line is made of.
    struct Status {
        std::optional<QDateTime> connectedSince;
        std::optional<QDateTime> ringingSince;
        bool audioUnavailable = false;
        int participantCount = 2;
    };

    // Below an hour "mm:ss", from an hour "h:mm:ss".
    static QString formatElapsed(std::chrono::seconds elapsed);
    static QString statusLine(const Status& status, std::chrono::seconds elapsed, const AppLocalizations& texts);
    // Zero before the call is connected, else the time since, never negative.
    static std::chrono::seconds elapsedAt(const std::optional<QDateTime>& connectedSince, const QDateTime& now);
    static FloatingCallBounds bounds(QSize screen, QMargins padding, int bottomInset = kBottomInset);
    // Where the card goes at the end of a drag: the nearer side by its
    // centre, at the same height.
    static QPoint snapped(QPoint position, QSize screen, const FloatingCallBounds& bounds);
    // The first place of the card: the top-right corner.
    static QPoint firstPosition(const FloatingCallBounds& bounds) { return {bounds.right, bounds.top}; }
};

}  // namespace quillo

class QLabel;
class QPropertyAnimation;
class QVariantAnimation;

namespace quillo {

class ActiveCallSession;
class AppLocalizations;
class AuthenticatedImage;
class Clock;
class ClockTimer;

// A 38 px round button of the floating card with a 19 px symbol, its label
// as tooltip and accessible name. The end call is red with a white symbol, a
// highlighted one a strong fill in the theme's text colour, the others a
// light fill. While pressed it shrinks to 0.96 and fades to 0.88 over 120 ms.
class FloatingCallButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { plain, highlighted, destructive };
    static constexpr int kDiameter = 38;
    static constexpr int kIconSize = 19;
    static constexpr int kPressMs = 120;
    static constexpr qreal kPressedScale = 0.96;
    static constexpr qreal kPressedOpacity = 0.88;

    explicit FloatingCallButton(QWidget* parent = nullptr);
    void setLook(CallIcon icon, Kind kind, const QString& label);
    CallIcon icon() const { return icon_; }
    Kind kind() const { return kind_; }
    // The press look as painted now.
    qreal scale() const { return 1 - (1 - kPressedScale) * pressed_; }
    qreal opacity() const { return 1 - (1 - kPressedOpacity) * pressed_; }
    QColor fillColour() const;
    QColor iconColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animatePress(bool down);

    CallIcon icon_ = CallIcon::microphone;
    Kind kind_ = Kind::plain;
    qreal pressed_ = 0;
    QVariantAnimation* press_ = nullptr;
};

// The 48 px round picture of the floating card with a 2 px ring: the
// person's picture cropped to the circle, else (and while it loads or when
// it fails) the first non-blank character of the name upper-cased, "?".
class FloatingCallAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 48;
    explicit FloatingCallAvatar(QWidget* parent = nullptr);
    void setPerson(const QString& name, const QString& avatarUrl);
    QLabel* letter() const { return letter_; }
    // Null without a picture.
    AuthenticatedImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* letter_ = nullptr;
    AuthenticatedImage* image_ = nullptr;
    QString url_;
};

// The top of the floating card: the avatar inside a 58 px circle ringed by a
// 1.5 px line, the name 8 px under it (14 px, at most two lines) and the
// status line 3 px lower (12 px, 60 % opacity, at most two lines), centred.
class FloatingCallHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRingSize = 58;
    explicit FloatingCallHeader(QWidget* parent = nullptr);
    void set(const QString& title, const QString& avatarUrl, const QString& statusLine);
    FloatingCallAvatar* avatar() const { return avatar_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }

private:
    class Ring;
    FloatingCallAvatar* avatar_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
};

// Mute, speaker and end call spread across the card. The microphone reads
// "Unmute" while muted, the speaker "Speaker off" while it is on; each
// symbol shows the present state.
class FloatingCallControls : public QWidget {
    Q_OBJECT
public:
    FloatingCallControls(std::function<void()> onMute, std::function<void()> onSpeaker, std::function<void()> onEnd,
                         QWidget* parent = nullptr);
    void setState(bool muted, bool speakerOn, const AppLocalizations& texts);
    FloatingCallButton* muteButton() const { return mute_; }
    FloatingCallButton* speakerButton() const { return speaker_; }
    FloatingCallButton* endButton() const { return end_; }

private:
    FloatingCallButton* mute_ = nullptr;
    FloatingCallButton* speaker_ = nullptr;
    FloatingCallButton* end_ = nullptr;
};

// The card a minimised call shows above the pages of the window it is
// placed in (it covers only its own square, so the page under it stays
// usable): the card's surface, border and shadow, the first place, a refresh
// every second on the call's clock, and the drag. Dragged past the system's
// drag distance it follows the pointer and snaps to the nearer side when let
// go; a press let go without a drag is a tap.
class FloatingCallCard : public QFrame {
    Q_OBJECT
public:
    ~FloatingCallCard() override;

    // Where the card goes (its animation may still be on the way).
    QPoint position() const { return position_; }
    bool dragging() const { return dragging_; }
    QPropertyAnimation* moveAnimation() const { return move_; }
    virtual void refresh() = 0;

protected:
    // The style sheet names the card by its object name.
    FloatingCallCard(QWidget* host, const QString& objectName, std::shared_ptr<Clock> clock);
    // Places the card, shows it and starts the refresh; the last step of a
    // card's constructor, once its contents exist.
    void start();
    // A press let go without a drag.
    virtual void tapped() {}
    QDateTime wallNow() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingCallBounds currentBounds() const;
    void place(QPoint position, bool animated);
    void tick();

    QPointer<QWidget> host_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ClockTimer> timer_;
    QPropertyAnimation* move_ = nullptr;
    QPoint position_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragOrigin_;
};

// The floating card of a minimised one-to-one call: the peer, the status
// line, mute, speaker and end call, and the open icon that brings the call
// page back; the card itself has no tap action.
class OneToOneFloatingWindow : public FloatingCallCard {
    Q_OBJECT
public:
    OneToOneFloatingWindow(std::shared_ptr<ActiveCallSession> session, QWidget* host);
    ~OneToOneFloatingWindow() override;

    FloatingCallHeader* header() const { return header_; }
    FloatingCallControls* controls() const { return controls_; }
    QLabel* titleLabel() const { return header_->titleLabel(); }
    QLabel* statusLabel() const { return header_->statusLabel(); }
    QLabel* avatarLabel() const { return header_->avatar()->letter(); }
    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* muteButton() const { return controls_->muteButton(); }
    QAbstractButton* speakerButton() const { return controls_->speakerButton(); }
    QAbstractButton* endButton() const { return controls_->endButton(); }
    void refresh() override;

private:
    std::weak_ptr<ActiveCallSession> session_;
    FloatingCallHeader* header_ = nullptr;
    FloatingCallControls* controls_ = nullptr;
    QAbstractButton* open_ = nullptr;
};

// The first non-blank character of the name upper-cased, "?" for none.
QString floatingCallInitial(const QString& name);

// Registers the views' floating window and the call page as the way the
// active call slot shows a minimised call and brings it back.
void installCallOverlayHost();

}  // namespace quillo
