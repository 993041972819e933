#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <functional>
#include <memory>

namespace quillo {

class ActivitySpinner;
class AnimationController;

// The symbols of the composer's buttons, drawn to fit a square box.
enum class ComposerIcon { Microphone, SmilingFace, Keyboard, AddCircle, CancelCircle, Send, Check, OpenLock };

void drawComposerIcon(QPainter& painter, ComposerIcon icon, const QRectF& box, const QColor& color);

// The composer's icon colours: the primary text colour of the theme, and the
// muted one of a button that does not react.
QColor composerPrimaryIconColor(bool dark);
QColor composerMutedIconColor(bool dark);

// A 34 x 34 button with a 24 px symbol in the primary text colour; disabled
// (and muted) without an action.
class ComposerToolButton : public QAbstractButton {
    Q_OBJECT

public:
    ComposerToolButton(ComposerIcon icon, std::function<void()> action, QWidget* parent = nullptr);

    void setIcon(ComposerIcon icon);
    ComposerIcon icon() const { return icon_; }
    void setAction(std::function<void()> action);

    QSize sizeHint() const override { return QSize(34, 34); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ComposerIcon icon_;
    std::function<void()> action_;
};

// The 36 px accent disc that sends or confirms: a white symbol of the given
// size, or a 16 px white spinner while busy; disabled without an action. The
// fill moves between the enabled and the disabled colour over 200 ms.
class ComposerSendButton : public QAbstractButton {
    Q_OBJECT

public:
    ComposerSendButton(ComposerIcon icon, int iconSize, std::function<void()> action, bool busy = false,
                       QWidget* parent = nullptr);
    ~ComposerSendButton() override;

    void setIcon(ComposerIcon icon, int iconSize);
    ComposerIcon icon() const { return icon_; }
    int iconSize() const { return iconSize_; }
    void setAction(std::function<void()> action);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    ActivitySpinner* spinner() const { return spinner_; }
    // The fill drawn now, part way through its change while it runs.
    QColor fillColor() const;
    static QColor enabledFill();
    static QColor disabledFill();

    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ComposerIcon icon_;
    int iconSize_;
    std::function<void()> action_;
    bool busy_ = false;
    ActivitySpinner* spinner_ = nullptr;
    std::unique_ptr<AnimationController> fill_;
    QColor fillFrom_;
    QColor fillTo_;
};

// The group composer's row button: 36 x 40 with a 24 px symbol; it reacts
// only when enabled and given an action, and then draws in the primary text
// colour, else in the muted one.
class ComposerIconButton : public QAbstractButton {
    Q_OBJECT

public:
    ComposerIconButton(ComposerIcon icon, std::function<void()> action, bool enabled = true, QWidget* parent = nullptr);

    void setIcon(ComposerIcon icon);
    ComposerIcon icon() const { return icon_; }
    void setAction(std::function<void()> action, bool enabled);
    bool reacts() const { return isEnabled(); }
    // The colour the symbol is drawn in now.
    QColor iconColor() const;

    QSize sizeHint() const override { return QSize(36, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    ComposerIcon icon_;
    std::function<void()> action_;
    bool enabledFlag_ = true;
};

}  // namespace quillo
