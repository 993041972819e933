/*
 * Covers a host window with a child widget that filters the host's events to copy its size and, if
 * modal, stay in front. Barrier presses and Escape only become signals; whoever listens decides
 * what to close. Each resize ends in layoutContent, where a subclass places its content.
 */
#include "lib/app/widgets/overlay_layer.h"

#include "lib/app/widgets/app_router.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillo {

OverlayLayer::OverlayLayer(QWidget* host, bool modal) : QWidget(host), host_(host), modal_(modal)
{
    setAttribute(Qt::WA_NoSystemBackground);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    if (modal)
        setFocusPolicy(Qt::StrongFocus);
    // Modal layers already on the host raise themselves when this one is added as a child, so it
    // must raise itself afterwards to end up in front.
    raise();
}

void OverlayLayer::setBarrierColor(const QColor& color)
{
    barrier_ = color;
    update();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        setGeometry(host_->rect());
    if (watched == host_ && event->type() == QEvent::ChildAdded && modal_)
        raise();
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    if (barrier_.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), barrier_);
}

// Both branches accept the press, since an ignored one would travel on to the host below. Without
// content, the whole layer counts as barrier.
void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    if (content_ && content_->geometry().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    event->accept();
    emit barrierClicked();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayLayer::focusNextPrevChild(bool next)
{
    if (!modal_)
        return QWidget::focusNextPrevChild(next);
    // Being hidden, the layer gives the focus up: kept on one of its hidden
    // widgets, every key would go on reaching the closed layer.
    if (!isVisible()) {
        const bool moved = QWidget::focusNextPrevChild(next);
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == this || isAncestorOf(focus)))
            focus->clearFocus();
        return moved;
    }
    // Cycle only among this layer's widgets; the page below stays out of reach.
    QList<QWidget*> chain;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
            chain.append(child);
    }
    if (chain.isEmpty())
        return true;
    const qsizetype index = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    // Adding count - 1 steps back without going negative: with three widgets, back from 0 gives (0
    // + 2) % 3 = 2. If the focus is outside the chain, either direction starts at the first
    // widget.
    const qsizetype target = index < 0 ? 0 : (index + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OverlayLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

QWidget* overlayHostFor(const QObject* context)
{
    if (AppRouter* router = AppRouter::instance())
        return router->window();
    if (const auto* widget = qobject_cast<const QWidget*>(context))
        return const_cast<QWidget*>(widget)->window();
    return nullptr;
}

// isVisibleTo ignores whether the host itself is showing, so a modal layer still counts while its
// window is hidden.
bool modalOverlayShownOver(const QWidget* host)
{
    if (!host)
        return false;
    const QList<OverlayLayer*> layers = host->findChildren<OverlayLayer*>();
    return std::any_of(layers.begin(), layers.end(),
                       [host](const OverlayLayer* layer) { return layer->isModal() && layer->isVisibleTo(host); });
}

}  // namespace quillo
