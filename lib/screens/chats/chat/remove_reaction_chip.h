#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace quillo {

// The pill the options overlay shows instead of the quick bar where the
// user may no longer react but still has a reaction: the emoji, a close
// mark and "Remove reaction". The whole pill is the tap target.
class RemoveReactionChip : public QAbstractButton {
    Q_OBJECT

public:
    RemoveReactionChip(const QString& emoji, std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& emoji() const { return emoji_; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString emoji_;
    std::function<void()> onTap_;
};

}  // namespace quillo
