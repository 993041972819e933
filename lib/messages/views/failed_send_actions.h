#pragma once

#include "lib/base/clock.h"
#include "lib/messages/views/painted_part.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillo {

class AttachmentUpload;
class FailedSendMenu;

// The red badge beside an own attachment whose upload failed. It follows the
// upload service and shows only while the job of its client id is failed;
// otherwise it takes no space. A tap opens a popover 8 px under it (190 px
// wide, at least 10 px from the screen's left edge) with "Resend" and
// "Delete"; it closes after 5 s, on a tap outside, or by either action.
class FailedSendActions : public PaintedPart {
public:
    static constexpr int kBadgeSize = 30;
    static constexpr int kMenuWidth = 190;
    static constexpr int kMenuGap = 8;
    static constexpr int kMenuEdgeMargin = 10;
    static constexpr qint64 kScaleInMs = 280;
    static constexpr qint64 kMenuInMs = 160;
    static constexpr std::chrono::milliseconds kAutoClose{5000};

    FailedSendActions(PartContext context, QString clientId, std::shared_ptr<AttachmentUpload> uploads,
                      std::function<void()> onDelete = {});
    ~FailedSendActions() override;

    bool isBadgeShown() const { return badgeShown_; }
    bool isMenuOpen() const { return menu_ != nullptr; }
    FailedSendMenu* menu() const { return menu_; }

    // The badge's rectangle on the screen and the window to lay the popover
    // over; nothing happens without a window or when the popover is open.
    void openMenu(const TapContext& tap);
    void closeMenu();

    QString accessibleName() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void onJobsChanged();
    void resend();
    void remove();

    QString clientId_;
    std::shared_ptr<AttachmentUpload> uploads_;
    std::function<void()> onDelete_;
    QMetaObject::Connection jobsConnection_;
    bool badgeShown_ = false;
    PartAnimation scaleIn_;
    QPointer<FailedSendMenu> menu_;
    std::unique_ptr<ClockTimer> closeTimer_;
};

// The popover: a transparent layer over the whole window that closes on a tap
// outside the card, and the card with its two items.
class FailedSendMenu : public QWidget {
    Q_OBJECT

public:
    FailedSendMenu(QWidget* window, QRect badgeOnScreen, const PartContext& context);
    ~FailedSendMenu() override;

    // The card in the layer's coordinates.
    QRect cardRect() const { return card_; }
    QRect resendRect() const;
    QRect deleteRect() const;
    // The entry animation's value, 1 when shown in full.
    double appearance() const;

signals:
    void resendTapped();
    void deleteTapped();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PartContext context_;
    QRect card_;
    std::unique_ptr<AnimationController> entry_;
};

}  // namespace quillo
