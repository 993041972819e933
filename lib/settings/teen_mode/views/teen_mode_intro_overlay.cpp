/*
 * Shows the teen-mode introduction as a centred card over a dimmed background. The overlay decides
 * nothing itself: its buttons, and a press beside the card, become closeRequested or openRequested
 * for the owner to act on. Texts, colours and geometry are set by refresh(), restyle() and
 * placeCard(), so a change of language, theme or size updates the existing widgets. The card is in
 * no outer layout, which is why both new texts and a resize must end in placeCard().
 */
#include "lib/settings/teen_mode/views/teen_mode_intro_overlay.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Word wrap makes the label's height depend on its width, which placeCard() relies on to size the
// card. Plain text format keeps markup characters in a text literal.
QLabel* centredLabel(const QString& name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

}  // namespace

// The values fill the struct by position: title, message, confirm, cancel. Swapping the last two
// would swap the button captions here and in the gate's dialog.
TeenModeIntroTexts TeenModeIntroTexts::of(const AppLocalizations& texts)
{
    return {texts.pick("青少年模式", "Teen mode"),
            texts.pick("为呵护未成年人健康成长，维斯聊推出青少年模式。开启后，每日使用时长和夜间使用将受到限制。",
                       "To support healthy growth, VeskChat offers teen mode. When it is on, daily use and nighttime "
                       "access are limited."),
            texts.pick("进入青少年模式", "Open teen mode"), texts.pick("我知道了", "Got it")};
}

TeenModeIntroOverlay::TeenModeIntroOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("teenModeIntroOverlay"));
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("teenModeIntroCard"));
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(new TeenModeBadge(TeenModeGlyph::ShieldMoon, 56, card_), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    title_ = centredLabel(QStringLiteral("teenModeIntroTitle"), 20, QFont::Bold, card_);
    layout->addWidget(title_);
    layout->addSpacing(8);
    message_ = centredLabel(QStringLiteral("teenModeIntroMessage"), 15, QFont::Normal, card_);
    layout->addWidget(message_);
    layout->addSpacing(24);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    gotIt_ = new DialogButton(QString(), card_);
    gotIt_->setObjectName(QStringLiteral("teenModeIntroGotIt"));
    open_ = new DialogButton(QString(), card_);
    open_->setObjectName(QStringLiteral("teenModeIntroOpen"));
    for (QPushButton* button : {gotIt_, open_}) {
        button->setFixedHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        // Equal stretch gives both buttons the same width whatever the length of their captions.
        row->addWidget(button, 1);
    }
    layout->addLayout(row);
    connect(gotIt_, &QPushButton::clicked, this, &TeenModeIntroOverlay::closeRequested);
    connect(open_, &QPushButton::clicked, this, &TeenModeIntroOverlay::openRequested);
    new TextsWatcher(this, [this] { refresh(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &TeenModeIntroOverlay::restyle);
    // Styling comes first, so that refresh(), which ends by measuring the card, sees the buttons
    // with their styles applied.
    restyle();
    refresh();
}

void TeenModeIntroOverlay::refresh()
{
    const TeenModeIntroTexts texts = TeenModeIntroTexts::of(appTextsOf(this));
    title_->setText(texts.title);
    message_->setText(texts.message);
    open_->setText(texts.confirm);
    gotIt_->setText(texts.cancel);
    // A new text can wrap into a different number of lines, so the card is measured again.
    placeCard();
}

void TeenModeIntroOverlay::restyle()
{
    const ShellColors& colors = currentShellColors();
    // The rule names the card's object because QLabel derives from QFrame: a plain QFrame selector
    // would draw the border around the labels too.
    setThemedStyleSheet(card_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QFrame#teenModeIntroCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
            .arg(cssColor(currentShellColors().surface), cssColor(currentShellColors().line));
    });
    for (QLabel* label : {title_, message_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == title_ ? colors.title : colors.content);
        label->setPalette(palette);
    }
    gotIt_->setStyleSheet(outlinedButtonStyle());
    open_->setStyleSheet(filledButtonStyle(brandAccentColor()));
    update();
}

void TeenModeIntroOverlay::placeCard()
{
    // The card is at most 310 wide and otherwise keeps 24 free on each side: an overlay of 400
    // gives 310, one of 320 gives 272. Below 48 the width stops at 0 instead of turning negative.
    const int width = std::max(0, std::min(310, this->width() - 48));
    card_->setFixedWidth(width);
    // The height is asked for at the chosen width, as a narrower card wraps its message into more
    // lines. The size hint serves layouts without that dependency.
    const int height =
        card_->layout()->hasHeightForWidth() ? card_->layout()->heightForWidth(width) : card_->sizeHint().height();
    card_->setFixedHeight(height);
    card_->move((this->width() - width) / 2, (this->height() - height) / 2);
}

void TeenModeIntroOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentShellColors().barrier);
}

void TeenModeIntroOverlay::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing on to the parent widget. A press on the card's own
    // area is used up here without effect.
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

void TeenModeIntroOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

}  // namespace quillo
