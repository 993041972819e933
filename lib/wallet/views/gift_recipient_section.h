#pragma once

#include "lib/models/chat_session_records.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

// One row of a gift recipient list: a 40 px round avatar and the name.
class GiftRecipientRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 60;
    static constexpr int kAvatarSize = 40;

    GiftRecipientRow(GiftTarget target, QWidget* parent = nullptr);
    const GiftTarget& target() const { return target_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GiftTarget target_;
};

// A titled list of gift recipients (the friend picker's "Recent" and
// "Friends"); a tap on a row hands its target to `onChosen`.
class GiftRecipientSection : public QWidget {
    Q_OBJECT

public:
    GiftRecipientSection(const QString& objectName, const QString& title, const QList<GiftTarget>& targets,
                         std::function<void(const GiftTarget&)> onChosen, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QList<GiftRecipientRow*> rows() const { return rows_; }

private:
    QLabel* title_ = nullptr;
    QList<GiftRecipientRow*> rows_;
};

}  // namespace quillo
