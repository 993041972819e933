/*
 * Shows a group's invite link with its buttons, and the link's QR code in a dialog over the
 * window. The card keeps the full URL and hands a copy without the scheme to the text box, which
 * wraps and cuts it while painting. Taps run the callbacks the card was built with; the card
 * itself neither copies, resets nor opens the dialog. Colours are set again on a palette change,
 * but texts change only when retranslate() is called.
 */
#include "lib/groups/views/invite_link_card.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/contacts/views/qr_card_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kIconBox = 18;

// Draws two pills side by side on a horizontal axis, joined by a short bar, and turns the whole by
// 45 degrees. In an 18 px box a pill is 7.56 by 5.4 px, the gap between them is about 2.27 px, and
// the bar reaches 2.65 px to each side of the centre, so it ends inside both pills.
void paintLinkIcon(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.translate(box.center());
    painter.rotate(-45);
    const qreal w = box.width() * 0.42;
    const qreal h = box.height() * 0.3;
    painter.drawRoundedRect(QRectF(-w - w * 0.15, -h / 2, w, h), h / 2, h / 2);
    painter.drawRoundedRect(QRectF(w * 0.15, -h / 2, w, h), h / 2, h / 2);
    painter.drawLine(QPointF(-w * 0.35, 0), QPointF(w * 0.35, 0));
    painter.restore();
}

}  // namespace

QString shownInviteLink(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    QString shown = url;
    const QRegularExpressionMatch match = scheme.match(shown);
    if (match.hasMatch())
        shown.remove(match.capturedStart(), match.capturedLength());
    return shown;
}

// ---- the link's text ----------------------------------------------------------

InviteLinkText::InviteLinkText(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inviteLinkText"));
    setFixedHeight(kHeight);
    setFont(appFont(14, QFont::Bold));
}

void InviteLinkText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // The text is painted and not held by a child label, so a screen reader gets it through the
    // accessible name.
    setAccessibleName(text_);
    update();
}

QRectF InviteLinkText::textRect() const
{
    // Left padding, icon and gap make 38 px. A 300 px wide box leaves 300 - 38 - 12 = 250 px for
    // the text, and a very narrow one leaves 0, never a negative width.
    const qreal left = 12 + kIconBox + 8;
    return QRectF(left, 4, std::max<qreal>(0, width() - left - 12), height() - 8);
}

// Works from the current width on each call, so a resized box wraps anew at its next paint with no
// cached lines to refresh. If 30 characters fit on a line, a text of 50 gives characters 0 to 29,
// then the other 20; a text of 80 gives the same first line, then the other 50 cut to the width.
QStringList InviteLinkText::shownLines() const
{
    QStringList lines;
    const QRectF box = textRect();
    if (text_.isEmpty() || box.width() <= 0)
        return lines;
    // A link has no spaces to break at: it wraps anywhere.
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        start = line.textStart();
        // Only a first line that leaves text over is taken as laid out. A text that fits on one
        // line falls through to the code below with start at 0 and ends the loop.
        if (i == 0 && line.textStart() + line.textLength() < text_.size()) {
            lines << text_.mid(line.textStart(), line.textLength());
            continue;
        }
        // Elides all the remaining text and not just what the layout put on this line; otherwise
        // the text would seem to fit and no ellipsis would show that more follows.
        const QFontMetrics metrics(font());
        lines << metrics.elidedText(text_.mid(start), Qt::ElideRight, static_cast<int>(box.width()));
        break;
    }
    layout.endLayout();
    return lines;
}

void InviteLinkText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.pageBackground);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    paintLinkIcon(painter, QRectF(12, (height() - kIconBox) / 2.0, kIconBox, kIconBox), colors.primary);
    const QStringList lines = shownLines();
    const QFontMetricsF metrics(font());
    const QRectF box = textRect();
    const qreal lineHeight = metrics.height();
    // Centres the block of lines in the box. drawText() takes the baseline at this point, so the
    // ascent is added to the top of the first line.
    qreal y = box.top() + (box.height() - lineHeight * lines.size()) / 2 + metrics.ascent();
    painter.setPen(colors.appBarText);
    painter.setFont(font());
    for (const QString& line : lines) {
        painter.drawText(QPointF(box.left(), y), line);
        y += lineHeight;
    }
}

// ---- the card -----------------------------------------------------------------

InviteLinkCard::InviteLinkCard(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("inviteLinkCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(10);
    link_ = new InviteLinkText(this);
    column->addWidget(link_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The click handler keeps a pointer to a member of actions_, which lives as long as the card,
    // and looks at it when clicked; an empty callback does nothing. The equal stretch gives the
    // buttons equal shares of the row, in the order they are made.
    auto makeButton = [this, buttons](const char* name, std::function<void()>* action) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedHeight(kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(appFont(14, QFont::DemiBold));
        connect(button, &QPushButton::clicked, this, [action] {
            if (*action)
                (*action)();
        });
        buttons->addWidget(button, 1);
        return button;
    };
    copy_ = makeButton("inviteLinkCopy", &actions_.copy);
    qr_ = makeButton("inviteLinkQr", &actions_.showQr);
    reset_ = makeButton("inviteLinkReset", &actions_.reset);
    column->addLayout(buttons);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("inviteLinkNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(appFont(12));
    column->addWidget(note_);
    // These two write to the buttons and the note, so they come after all of them exist.
    retranslate();
    restyle();
}

void InviteLinkCard::setUrl(const QString& url)
{
    // url() still returns the whole link; only the painted text loses its scheme.
    url_ = url;
    link_->setText(shownInviteLink(url));
}

void InviteLinkCard::setResetting(bool resetting)
{
    // Copy and QR code stay enabled during a reset.
    reset_->setEnabled(!resetting);
}

void InviteLinkCard::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    copy_->setText(texts.pick("复制", "Copy"));
    qr_->setText(texts.pick("二维码", "QR code"));
    reset_->setText(texts.pick("重置", "Reset"));
    // The seven days are fixed wording and are not worked out from the link, so they must be
    // changed here if the lifetime changes.
    note_->setText(texts.pick("链接 7 天后过期。重置后旧链接将失效。",
                              "The link expires in 7 days. Resetting turns off the old link."));
}

void InviteLinkCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // restyle() changes the buttons and the note, not the card's own palette, so it doesn't set
    // off this branch again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void InviteLinkCard::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    // A blue tint over the card, visible in both themes.
    const QColor& blue = colors.primary;
    const QColor& card = colors.surface;
    const float tint = 0.12f;
    // Moves each channel 12% of the way from the card colour to the blue. A card channel of 1.0
    // and a blue channel of 0.0 give 0.88; 0.1 and 0.9 give about 0.2. The result is opaque.
    const QColor fill = QColor::fromRgbF(card.redF() + (blue.redF() - card.redF()) * tint,
                                         card.greenF() + (blue.greenF() - card.greenF()) * tint,
                                         card.blueF() + (blue.blueF() - card.blueF()) * tint);
    // The 38 px here repeats kButtonHeight, so the two must change together.
    const QString sheet =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; min-height: 38px;"
                       " max-height: 38px; padding: 0 8px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(cssColor(fill), cssColor(colors.primary), cssColor(colors.secondaryText));
    for (QPushButton* button : {copy_, qr_, reset_})
        button->setStyleSheet(sheet);
    QPalette palette = note_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    note_->setPalette(palette);
}

// ---- the QR dialog ------------------------------------------------------------

InviteLinkQrDialog::InviteLinkQrDialog(QWidget* host, const QString& url) : OverlayLayer(host, true)
{
    setObjectName(QStringLiteral("inviteLinkQrDialog"));
    setBarrierColor(themeColorsOf(host).barrier);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("inviteLinkQrCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // White in both themes: the theme colours passed in are ignored.
    setThemedStyleSheet(card_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#inviteLinkQrCard { background: #FFFFFF; border-radius: %1px; }").arg(kRadius);
    });
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    code_ = new QrCardView(url, kCodeSize, card_);
    column->addWidget(code_);
    // 240 + 2 * 20 makes a 280 px square, fixed before layoutContent() centres it by its size.
    card_->setFixedSize(kCodeSize + 2 * kPadding, kCodeSize + 2 * kPadding);
    setContent(card_);
    connect(this, &OverlayLayer::barrierClicked, this, &InviteLinkQrDialog::close);
    connect(this, &OverlayLayer::escapePressed, this, &InviteLinkQrDialog::close);
    layoutContent();
    show();
    raise();
}

void InviteLinkQrDialog::close()
{
    // The barrier and Escape both lead here, so a second call must do nothing. The dialog may be
    // inside its own signal at this point, hence deleteLater() and not delete.
    if (closing_)
        return;
    closing_ = true;
    hide();
    deleteLater();
}

void InviteLinkQrDialog::layoutContent()
{
    // Does nothing until the constructor has made the card. In a window 1000 px wide the card's
    // left edge lands at (1000 - 280) / 2 = 360.
    if (card_)
        card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

// The dialog deletes itself after closing, so a caller that keeps the pointer needs a QPointer or
// must drop it by then.
InviteLinkQrDialog* InviteLinkQrDialog::open(const QObject* context, const QString& url)
{
    QWidget* host = overlayHostFor(context);
    if (!host)
        return nullptr;
    return new InviteLinkQrDialog(host, url);
}

}  // namespace quillo
