#pragma once

#include <QDateTime>
#include <QFrame>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <chrono>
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

class QAbstractButton;
class QLabel;
class QPropertyAnimation;

namespace quillo {

class ActiveCallSession;
class Clock;
class ClockTimer;

// The floating card of a minimised one-to-one call, above the pages of the
// window it is placed in (it covers only its own square, so the page under
// it stays usable): the peer, the status line, mute, speaker and end call,
// and the open icon that brings the call page back. Dragged by the card, it
// snaps to the nearer side when let go.
class OneToOneFloatingWindow : public QFrame {
    Q_OBJECT
public:
    OneToOneFloatingWindow(std::shared_ptr<ActiveCallSession> session, QWidget* host);
    ~OneToOneFloatingWindow() override;

    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* avatarLabel() const { return avatar_; }
    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* muteButton() const { return mute_; }
    QAbstractButton* speakerButton() const { return speaker_; }
    QAbstractButton* endButton() const { return end_; }
    // Where the card goes (its animation may still be on the way).
    QPoint position() const { return position_; }
    bool dragging() const { return dragging_; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingCallBounds currentBounds() const;
    void place(QPoint position, bool animated);
    void tick();

    std::weak_ptr<ActiveCallSession> session_;
    QPointer<QWidget> host_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ClockTimer> timer_;
    QLabel* avatar_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QAbstractButton* open_ = nullptr;
    QAbstractButton* mute_ = nullptr;
    QAbstractButton* speaker_ = nullptr;
    QAbstractButton* end_ = nullptr;
    QPropertyAnimation* move_ = nullptr;
    QPoint position_;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragOrigin_;
};

// The first non-blank character of the name upper-cased, "?" for none.
QString floatingCallInitial(const QString& name);

// Registers the views' floating window and the call page as the way the
// active call slot shows a minimised call and brings it back.
void installCallOverlayHost();

}  // namespace quillo
