/*
 * Picks the Chinese or English wording that the red packet views share and makes labels that show
 * their text literally. ElidedLabel keeps the uncut text in full_ and derives the visible text
 * from it again whenever the text or the size changes.
 */
#include "lib/wallet/views/red_packet_texts.h"

#include "lib/wallet/points_amount.h"

#include <QFontMetrics>

#include <algorithm>

namespace quillo {

QString redPacketDefaultGreeting(const AppLocalizations& texts)
{
    return texts.pick("恭喜发财，大吉大利", "Best wishes and good fortune");
}

QString redPacketGreetingText(const AppLocalizations& texts, const QString& greeting)
{
    return greeting.isEmpty() ? redPacketDefaultGreeting(texts) : greeting;
}

QString redPacketSomeone(const AppLocalizations& texts)
{
    return texts.pick("某人", "Someone");
}

QString redPacketPointsText(const AppLocalizations& texts, qint64 amount)
{
    const QString digits = formatPointsAmount(amount);
    return texts.isChinese() ? digits + QStringLiteral(" 积分") : digits + QStringLiteral(" points");
}

QLabel* newPlainLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

ElidedLabel::ElidedLabel(const QString& objectName, QWidget* parent) : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below the length of its text; elide() then cuts
    // what no longer fits.
    return {0, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // Measured on full_ and not on the shown text, so a label that was cut still asks for its
    // whole width when room comes back.
    return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width())));
}

}  // namespace quillo
