/*
 * Shows a sentence on the current mode beside a link naming the opposite one. The row holds no
 * mode: a click only emits linkPressed(), and the texts change when the owner calls setLucky().
 * Colours come from style sheets that restyle() sets at construction and again after a palette
 * change.
 */
#include "lib/wallet/views/red_packet_mode_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quillo {

// Both texts are empty until the first setLucky(), so the owner has to call it before the row is
// of use.
RedPacketModeRow::RedPacketModeRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("redPacketModeRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("redPacketModeText"));
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setFont(appFont(13));
    link_ = new QPushButton(this);
    link_->setObjectName(QStringLiteral("redPacketModeLink"));
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    row->addWidget(description_, 1);
    row->addWidget(link_, 0, Qt::AlignVCenter);
    connect(link_, &QPushButton::clicked, this, &RedPacketModeRow::linkPressed);
    restyle();
}

// Reads the language on each call, so calling it again with the same mode also refreshes the
// texts. With true the description speaks of the lucky draw and the link offers the equal split.
void RedPacketModeRow::setLucky(bool lucky)
{
    const AppLocalizations texts = appTextsOf(this);
    if (lucky) {
        description_->setText(
            texts.pick("拼手气红包：每人随机获得积分。", "Lucky draw: each person gets a random number of points."));
        link_->setText(texts.pick("改为普通红包", "Change to equal split"));
    } else {
        description_->setText(texts.pick("每人获得相同积分。", "Everyone gets the same number of points."));
        link_->setText(texts.pick("改为拼手气红包", "Change to lucky draw"));
    }
}

void RedPacketModeRow::restyle()
{
    setThemedStyleSheet(description_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.secondaryText.name());
    });
    // The link's font size and weight are part of its sheet, unlike the description's, which come
    // from setFont().
    setThemedStyleSheet(link_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                              " min-height: 32px; padding: 0 4px; font-size: 13px; font-weight: 600; }")
            .arg(themed.primary.name());
    });
}

// Restyling sets new style sheets on the children, so it is queued until this event has been
// handled.
void RedPacketModeRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &RedPacketModeRow::restyle, Qt::QueuedConnection);
}

}  // namespace quillo
