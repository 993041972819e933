/*
 * Builds one form row for a pair of amounts: a card with two inputs side by side and a note under
 * it. The constructor creates the widgets once and fills in the texts through retext(), but it
 * sets no colours, so the owner has to call restyle() for the first look and again when the theme
 * changes. Edits leave through the two signals, while the inputs themselves hold the text.
 */
#include "lib/wallet/views/red_packet_range_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/wallet/views/points_amount_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillo {
namespace {

QLabel* newLabel(const QString& objectName, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize));
    return label;
}

}  // namespace

RedPacketRangeRow::RedPacketRangeRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("range"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("redPacketRangeCard"));
    // Lets this bare QWidget paint the background and round corners that restyle() gives it by
    // style sheet.
    card->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    title_ = newLabel(QStringLiteral("redPacketRangeTitle"), 15, card);
    min_ = new PointsAmountInput(QStringLiteral("redPacketMinInput"), card);
    max_ = new PointsAmountInput(QStringLiteral("redPacketMaxInput"), card);
    for (PointsAmountInput* input : {min_, max_}) {
        input->setFixedWidth(kInputWidth);
        input->setAlignment(Qt::AlignCenter);
    }
    dash_ = newLabel(QStringLiteral("redPacketRangeDash"), 15, card);
    dash_->setText(QStringLiteral("\u2013"));
    unit_ = newLabel(QStringLiteral("redPacketRangeUnit"), 15, card);
    // The title alone stretches, so it takes the spare width and pushes the inputs and the unit to
    // the right edge.
    row->addWidget(title_, 1);
    row->addWidget(min_);
    row->addWidget(dash_);
    row->addWidget(max_);
    row->addWidget(unit_);
    column->addWidget(card);
    note_ = newLabel(QStringLiteral("redPacketRangeNote"), 12, this);
    note_->setWordWrap(true);
    note_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(note_);
    // Signal to signal: edits are passed on as they come. The row does not compare min with max;
    // that is left to the listener.
    connect(min_, &PointsAmountInput::amountEdited, this, &RedPacketRangeRow::minEdited);
    connect(max_, &PointsAmountInput::amountEdited, this, &RedPacketRangeRow::maxEdited);
    retext();
}

void RedPacketRangeRow::retext()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("积分范围", "Points range"));
    unit_->setText(texts.pick("积分", "points"));
    min_->setAccessibleName(texts.pick("单个最小积分", "Min points each"));
    max_->setAccessibleName(texts.pick("单个最大积分", "Max points each"));
    note_->setText(
        texts.pick("每份积分在最小值和最大值之间随机", "Each share is random between the min and max points"));
}

void RedPacketRangeRow::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    // Finds the card by the object name set in the constructor and uses the result unchecked, so
    // the name must stay the same there, here and in the selector. The #id selector keeps the
    // card's background off the labels inside it.
    findChild<QWidget*>(QStringLiteral("redPacketRangeCard"))
        ->setStyleSheet(QStringLiteral("#redPacketRangeCard { background: %1; border-radius: 12px; }"
                                       " QLineEdit { background: %2; color: %3; border: 1px solid %4;"
                                       " border-radius: 8px; padding: 6px 8px; }")
                            .arg(colors.surface.name(), colors.pageBackground.name(), colors.appBarText.name(),
                                 colors.line.name()));
    // Through the labels' own style sheets, which the card's does not undo.
    for (QLabel* label : {title_, dash_, unit_, note_}) {
        const QColor color = label == note_ ? colors.secondaryText : colors.appBarText;
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));
    }
}

}  // namespace quillo
