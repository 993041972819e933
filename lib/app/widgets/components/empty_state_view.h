#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <vector>

namespace quillo {

// A vertical list of fixed children that can always be pulled, even when
// they are shorter than the screen, so that an empty or no-results message
// inside an ErrorStateView still refreshes the list.
class EmptyStateView : public QScrollArea {
    Q_OBJECT

public:
    EmptyStateView(std::vector<QWidget*> children, std::optional<QMargins> padding = std::nullopt,
                   QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};

}  // namespace quillo
