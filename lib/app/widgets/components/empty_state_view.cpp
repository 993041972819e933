/*
 * Stacks the given widgets from top to bottom in a frameless scroll area that scrolls only
 * vertically.
 */
#include "lib/app/widgets/components/empty_state_view.h"

#include <QVBoxLayout>

namespace quillo {

EmptyStateView::EmptyStateView(std::vector<QWidget*> children, std::optional<QMargins> padding, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("emptyStateView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("emptyStateContent"));
    content_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(padding.value_or(QMargins()));
    layout->setSpacing(0);
    // Adding a child to the layout makes `content_` its parent, so the view owns the children from
    // here on.
    for (QWidget* child : children)
        layout->addWidget(child);
    // Takes up the spare height, so short content stays at the top.
    layout->addStretch(1);
    setWidget(content_);
}

}  // namespace quillo
