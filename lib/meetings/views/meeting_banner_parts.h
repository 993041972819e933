#pragma once

#include "lib/meetings/meeting_participant_row_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>

class QPainter;

namespace quillo {

class ActivitySpinner;
class UserAvatar;

// The meeting's tile: a rounded square (corner 0.28 × side) in light blue
// with the equaliser at 0.54 × side in the primary blue. Painted parts (the
// chat's card) draw it through the function, widgets through the class.
void paintMeetingTile(QPainter& painter, const QRectF& box, bool dark);

// Text in at most `lines` lines, wrapped at words, the last one cut with an
// ellipsis; answers the height used. measureLines does the same without
// drawing.
int paintLines(QPainter& painter, const QRect& box, const QFont& font, const QString& text, int lines,
               Qt::Alignment alignment = Qt::AlignLeft);
int measureLines(const QFont& font, const QString& text, int width, int lines);

// A plain text label of at most `lines` lines, the last cut with an
// ellipsis.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int lines, QWidget* parent = nullptr);
    int lineLimit() const { return lines_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lines_;
};

class MeetingIcon : public QWidget {
    Q_OBJECT
public:
    explicit MeetingIcon(int side, QWidget* parent = nullptr);
    int side() const { return width(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// At most three round avatars of 22 px (a 1.5 px ring in the banner's colour
// around a 19 px avatar), each 13.2 px right of the one before: (n − 1) ×
// 13.2 + 22 px wide, nothing at all without participants.
class MeetingAvatarStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxShown = 3;
    static constexpr qreal kDiameter = 22;
    static constexpr qreal kStep = 13.2;
    static constexpr qreal kRing = 1.5;

    explicit MeetingAvatarStack(QWidget* parent = nullptr);
    void setParticipants(const QList<MeetingParticipantRowModel>& participants);
    // The avatars shown, left to right.
    const QList<UserAvatar*>& avatars() const { return avatars_; }
    // (n − 1) × 13.2 + 22, rounded up; 0 for none.
    static int widthFor(int shown);
    QSize sizeHint() const override;
    // The ring's colour: the banner's background.
    void setRingColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<UserAvatar*> avatars_;
    QColor ring_;
};

// The shared look of the banners' buttons: an action or none, a label, and a
// loading state that hides the label behind a 16 px spinner. A button
// without an action takes no tap.
class MeetingButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(action_); }
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QSize sizeHint() const override;

protected:
    MeetingButtonBase(int height, qreal fontSize, int weight, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void paintLabel(QPainter& painter, const QColor& color);
    QFont labelFont() const;
    void refreshSpinner(const QColor& color);

    std::function<void()> action_;
    bool loading_ = false;
    int height_;
    qreal fontSize_;
    int weight_;
    ActivitySpinner* spinner_ = nullptr;
    QColor spinnerInk_;
};

// The invitation's buttons: 32 px, a bold 13 px label, full opacity with an
// action or while loading and 65 % otherwise.
class MeetingBannerButton : public MeetingButtonBase {
    Q_OBJECT
public:
    enum class Look { neutral, primary };
    static constexpr int kHeight = 32;

    MeetingBannerButton(Look look, QWidget* parent = nullptr);
    Look look() const { return look_; }
    // 1 with an action or while loading, else 0.65.
    qreal shownOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// The in-progress banner's button: 34 px, fully rounded, a semi-bold 11.5
// px label; primary blue with a white label with an action, grey without.
class MeetingBannerActionButton : public MeetingButtonBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit MeetingBannerActionButton(QWidget* parent = nullptr);
    // The fill as drawn now.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillo
