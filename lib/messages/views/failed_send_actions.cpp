/*
 * Shows a red badge while the upload of one message has failed and, on a tap, a menu to resend or
 * delete it. Changes in the upload jobs set badgeShown_, which layout(), painting and the
 * accessible name all follow. The menu is a separate widget laid over the window; it only reports
 * taps through signals, and FailedSendActions closes it before acting on them. At most one menu is
 * open at a time, together with the timer that closes it.
 */
#include "lib/messages/views/failed_send_actions.h"

#include "lib/base/detached_task.h"
#include "lib/media/attachment_upload.h"
#include "lib/messages/views/message_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

constexpr int kItemHeight = 46;
constexpr int kItemPadding = 14;
constexpr int kItemIconSize = 18;
constexpr int kItemIconGap = 10;
constexpr int kCardRadius = 16;

double easeOutCubic(double t)
{
    return cubicBezierEase(0.215, 0.61, 0.355, 1.0, t);
}

}  // namespace

FailedSendActions::FailedSendActions(PartContext context, QString clientId, std::shared_ptr<AttachmentUpload> uploads,
                                     std::function<void()> onDelete)
    : PaintedPart(std::move(context)), clientId_(std::move(clientId)), uploads_(std::move(uploads)),
      onDelete_(std::move(onDelete)), scaleIn_(*this, kScaleInMs)
{
    if (uploads_) {
        // The connection has no receiver object, so Qt does not end it when this part goes; the
        // handle is kept for the destructor.
        jobsConnection_ =
            QObject::connect(uploads_.get(), &AttachmentUploadJobs::jobsChanged, [this] { onJobsChanged(); });
    }
    // The upload may have failed before this part was made, so the state is read once without
    // waiting for a signal.
    onJobsChanged();
}

// The job connection, the timer and the menu's signals all hold callbacks with this object's
// pointer, so all three must end here. The menu is a child of the window and would otherwise
// outlive this part.
FailedSendActions::~FailedSendActions()
{
    QObject::disconnect(jobsConnection_);
    closeTimer_.reset();
    if (menu_) {
        delete menu_.data();
    }
}

void FailedSendActions::onJobsChanged()
{
    bool failed = false;
    if (!clientId_.isEmpty() && uploads_) {
        // No state for the id counts as not failed, as do an empty id and a missing uploader.
        const auto state = uploads_->uploadStateOf(clientId_);
        failed = state.has_value() && state->state.status == AttachmentUploadStatus::Failed;
    }
    // The signal does not say that this badge changed; without this return, a repeated failed
    // state would start the animation again.
    if (failed == badgeShown_) {
        return;
    }
    badgeShown_ = failed;
    if (badgeShown_) {
        scaleIn_.start();
    } else {
        scaleIn_.reset();
    }
    invalidate();
}

QString FailedSendActions::accessibleName() const
{
    if (!badgeShown_) {
        return {};
    }
    return context().pick("上传失败，双击重试", "Upload failed, double tap to retry");
}

// A hidden badge takes no space and registers no hit area, so it cannot be tapped.
QSize FailedSendActions::layout(int)
{
    if (!badgeShown_) {
        return QSize(0, 0);
    }
    HitArea badge;
    badge.rect = QRect(0, 0, kBadgeSize, kBadgeSize);
    badge.onTap = [this](const TapContext& tap) { openMenu(tap); };
    badge.cursor = Qt::PointingHandCursor;
    badge.accessibleName = accessibleName();
    badge.role = QAccessible::Button;
    badge.key = QStringLiteral("badge");
    addHitArea(std::move(badge));
    return QSize(kBadgeSize, kBadgeSize);
}

void FailedSendActions::paintPart(QPainter& painter)
{
    if (!badgeShown_) {
        return;
    }
    double scale = 1.0;
    if (scaleIn_.isRunning()) {
        // Grows from 0.4 to full size: an eased value of 0.5 gives 0.7.
        scale = 0.4 + 0.6 * easeOutCubic(scaleIn_.value());
    }
    const QPointF centre(kBadgeSize / 2.0, kBadgeSize / 2.0);
    painter.save();
    // Moving the centre to the origin and back makes the badge grow around its middle instead of
    // its top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.setPen(Qt::NoPen);
    // The rings overlap into a soft glow, which reaches 3 px past the sides and 5 px below the
    // size reported by layout().
    for (int ring = 3; ring >= 1; --ring) {
        painter.setBrush(QColor(0xE5, 0x39, 0x35, 22));
        painter.drawEllipse(QRectF(-ring, -ring + 2, kBadgeSize + 2 * ring, kBadgeSize + 2 * ring));
    }
    painter.setBrush(kMessageErrorRed);
    painter.drawEllipse(QRectF(0, 0, kBadgeSize, kBadgeSize));
    const qreal mark = 18;
    drawMessageSymbol(painter, QRectF(centre.x() - mark / 2, centre.y() - mark / 2, mark, mark),
                      MessageSymbol::Exclamation, Qt::white);
    painter.restore();
}

// Does nothing while a menu is open, or when the tap brings no view or no place on the screen to
// put the menu under.
void FailedSendActions::openMenu(const TapContext& tap)
{
    if (menu_) {
        return;
    }
    if (!tap.view || tap.areaOnScreen.isNull()) {
        return;
    }
    QWidget* window = tap.view->window();
    if (window == nullptr) {
        return;
    }
    auto* menu = new FailedSendMenu(window, tap.areaOnScreen, context());
    menu_ = menu;
    QObject::connect(menu, &FailedSendMenu::resendTapped, [this] { resend(); });
    QObject::connect(menu, &FailedSendMenu::deleteTapped, [this] { remove(); });
    QObject::connect(menu, &FailedSendMenu::dismissed, [this] { closeMenu(); });
    closeTimer_ = context().timerClock().start(kAutoClose, [this] { closeMenu(); });
    menu->show();
    // Puts the menu above the window's other children.
    menu->raise();
}

// Reached from both actions, a tap outside and the timer. The first call clears menu_, so a later
// one returns at once.
void FailedSendActions::closeMenu()
{
    if (!menu_) {
        return;
    }
    closeTimer_.reset();
    FailedSendMenu* menu = menu_.data();
    menu_ = nullptr;
    menu->hide();
    // The menu may be closing from inside its own mouse handler.
    menu->deleteLater();
}

// The retry runs on its own and is not waited for; the badge goes only when onJobsChanged() reads
// another status.
void FailedSendActions::resend()
{
    closeMenu();
    if (!uploads_) {
        return;
    }
    startDetached(uploads_->retry(clientId_), QStringLiteral("FailedSendActions"), QStringLiteral("retry"));
}

// Removing the message is left to the callback; the menu is closed before it runs.
void FailedSendActions::remove()
{
    closeMenu();
    if (onDelete_) {
        onDelete_();
    }
}

FailedSendMenu::FailedSendMenu(QWidget* window, QRect badgeOnScreen, const PartContext& context)
    : QWidget(window), context_(context)
{
    setObjectName(QStringLiteral("failedSendMenu"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Covers the whole window, so taps beside the card land here and can dismiss the menu. It also
    // starts at the window's origin, so window coordinates are valid inside it.
    setGeometry(window->rect());
    const QRect badge(window->mapFromGlobal(badgeOnScreen.topLeft()), badgeOnScreen.size());
    // Centres the card under the badge but keeps it off the left edge. The + 1 makes up for
    // QRect::center() rounding down: a 20 px badge at 100 gives 109, and its middle is 110.
    const int left =
        std::max(FailedSendActions::kMenuEdgeMargin, badge.center().x() + 1 - FailedSendActions::kMenuWidth / 2);
    // Two rows of 46 px and a 1 px divider, 93 px in all.
    card_ = QRect(left, badge.bottom() + 1 + FailedSendActions::kMenuGap, FailedSendActions::kMenuWidth,
                  2 * kItemHeight + 1);
    // With reduced motion there is no controller, and appearance() then gives 1, the finished
    // look.
    if (!context_.reducedMotion) {
        entry_ = std::make_unique<AnimationController>(FailedSendActions::kMenuInMs, context_.animationClock());
        connect(entry_.get(), &AnimationController::valueChanged, this, [this] { update(); });
        entry_->start(AnimationController::Mode::Once);
    }
}

FailedSendMenu::~FailedSendMenu() = default;

QRect FailedSendMenu::resendRect() const
{
    return QRect(card_.left(), card_.top(), card_.width(), kItemHeight);
}

// Starts below the divider: the first row covers 0 to 45, the line is at 46 and this row begins at
// 47.
QRect FailedSendMenu::deleteRect() const
{
    return QRect(card_.left(), card_.top() + kItemHeight + 1, card_.width(), kItemHeight);
}

double FailedSendMenu::appearance() const
{
    if (!entry_) {
        return 1.0;
    }
    return easeOutCubic(entry_->value());
}

void FailedSendMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double v = appearance();
    painter.setOpacity(v);
    // The card grows from 0.85 to full size around its top centre, the side next to the badge. The
    // tap rectangles have their final size from the start.
    const double scale = 0.85 + 0.15 * v;
    const QPointF anchor(card_.center().x(), card_.top());
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);

    const AppThemeColors& colors = appThemeColors(context_.brightness);
    // Elevation 8: a soft shadow under the card.
    painter.setPen(Qt::NoPen);
    for (int ring = 6; ring >= 1; ring -= 1) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(QRectF(card_).translated(0, 3).adjusted(-ring, -ring / 2.0, ring, ring),
                                kCardRadius + ring, kCardRadius + ring);
    }
    QColor outline = colors.line;
    outline.setAlphaF(0.6);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(colors.surface);
    // The half pixel inset centres the 1 px outline on whole pixels, so it stays sharp and within
    // the card.
    painter.drawRoundedRect(QRectF(card_).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.setPen(QPen(outline, 1));
    painter.drawLine(card_.left(), card_.top() + kItemHeight, card_.right(), card_.top() + kItemHeight);

    const auto drawItem = [&](const QRect& rect, MessageSymbol symbol, const QString& label, const QColor& color) {
        const QRectF icon(rect.left() + kItemPadding, rect.center().y() - kItemIconSize / 2.0, kItemIconSize,
                          kItemIconSize);
        drawMessageSymbol(painter, icon, symbol, color);
        painter.setPen(color);
        painter.setFont(messageFont(14.5, QFont::Bold));
        const QRect text(static_cast<int>(icon.right()) + kItemIconGap, rect.top(),
                         rect.right() - kItemPadding - static_cast<int>(icon.right()) - kItemIconGap, rect.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
    };
    drawItem(resendRect(), MessageSymbol::Refresh, context_.pick("重新发送", "Resend"), colors.appBarText);
    drawItem(deleteRect(), MessageSymbol::Delete, context_.pick("删除", "Delete"), kMessageErrorRed);
}

// Accepting the press keeps it from going on to the window below and brings the release to this
// widget.
void FailedSendMenu::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

// Acts on release, by where the pointer is then. A release on the divider is inside the card but
// in neither row, so it does nothing.
void FailedSendMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (resendRect().contains(point)) {
        emit resendTapped();
    } else if (deleteRect().contains(point)) {
        emit deleteTapped();
    } else if (!card_.contains(point)) {
        emit dismissed();
    }
}

}  // namespace quillo
