#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace quillo {

// The small pill of a points event: a rounded capsule with an orange swap
// icon and the label, centred in the width it is given.
class TransferPill : public PaintedPart {
public:
    TransferPill(QString label, PartContext context);
    const QString& label() const { return label_; }
    QString accessibleName() const override { return label_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    QString label_;
    QRect pill_;
    QRect text_;
};

// The centred row of a system message in a chat: the event's sentence (else
// the content; nothing at all when both are empty), a points event as a
// TransferPill, and a pin event with " · View" when the View action is
// given (it jumps to the pinned message).
class SystemMessageRow : public PaintedPart {
public:
    SystemMessageRow(ChatMessage message, std::function<void()> onView, PartContext context);

    const QString& text() const { return text_; }
    bool showsPill() const { return pill_ != nullptr; }
    bool showsView() const { return static_cast<bool>(onView_) && isPin_; }
    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    ChatMessage message_;
    std::function<void()> onView_;
    QString text_;
    bool isPin_ = false;
    std::unique_ptr<TransferPill> pill_;
    QRect textRect_;
    QRect viewRect_;
};

// The centred row of a group chat's system event: a TransferPill for a
// points event, else the text (12 px, medium, the system grey) with every
// occurrence of a name in semi-bold (boldNameSpans), 8 px above and below.
// The meeting card's first line is the same component.
class GroupSystemEventRow : public PaintedPart {
public:
    GroupSystemEventRow(QString text, QStringList names, bool isTransfer, PartContext context);

    // The weight of the names.
    static constexpr QFont::Weight kNameWeight = QFont::DemiBold;

    const QString& text() const { return text_; }
    // The bold runs of the text, as (start, length).
    const QList<std::pair<qsizetype, qsizetype>>& boldSpans() const { return bold_; }
    bool showsPill() const { return pill_ != nullptr; }
    QString accessibleName() const override { return text_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    QString text_;
    QList<std::pair<qsizetype, qsizetype>> bold_;
    std::unique_ptr<TransferPill> pill_;
    QRect textRect_;
};

using HighlightedNoticeLine = GroupSystemEventRow;

// The grey of system texts (lighter in the dark theme).
QColor systemTextColor(const PartContext& context);

}  // namespace quillo
