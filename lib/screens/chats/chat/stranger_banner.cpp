/*
 * Paints a strip with an icon, at most two lines of text and a bottom divider, and hosts a real
 * button for adding the friend. Config changes go through applyTexts, which sizes the button
 * first, because the text gets only the width the button leaves and the banner's height follows
 * from how that text wraps. Measuring and painting share linesFor, so the height asked for matches
 * the lines drawn.
 */
#include "lib/screens/chats/chat/stranger_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

namespace quillo {
namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 10;
constexpr int kIcon = 20;
constexpr int kIconGap = 12;
constexpr int kButtonGap = 8;
// The last permitted line takes all remaining text and is elided to fit.
constexpr int kMaxLines = 2;
const QColor kAccent(0x17, 0x7E, 0xFE);

// Used for wrapping, height and painting alike; a different font in one of them would make the
// lines miss their measured width.
QFont bannerFont()
{
    return appFont(13);
}

}  // namespace

StrangerBanner::StrangerBanner(StrangerBannerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("strangerBanner"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag layouts would not ask heightForWidth, and the height would not follow the
    // wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("strangerAddFriend"));
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(appFont(13, QFont::DemiBold));
    QPalette palette = button_->palette();
    palette.setColor(QPalette::ButtonText, kAccent);
    button_->setPalette(palette);
    // The colour repeats kAccent as text, so both have to change together.
    button_->setStyleSheet(QStringLiteral("QPushButton { color: #177EFE; border: none; padding: 6px 8px; }"));
    // A child of the button, so its position is in the button's coordinates. The size of 18 is
    // repeated where applyTexts centres it.
    spinner_ = new ActivitySpinner(18, 2, button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Reads config_ at click time, so setConfig can swap the callback without reconnecting.
        if (!config_.addFriendBusy && config_.onAddFriend)
            config_.onAddFriend();
    });
    new TextsWatcher(this, [this] { applyTexts(); });
    // Gives the button its first label and fixed size, which heightForWidth and textRect both
    // read.
    applyTexts();
}

void StrangerBanner::setConfig(StrangerBannerConfig config)
{
    config_ = std::move(config);
    applyTexts();
}

QString StrangerBanner::text() const
{
    return appTextsOf(this).pick("你们还不是好友，添加好友以保持联系。",
                                 "You're not friends yet. Add this person to stay connected.");
}

void StrangerBanner::applyTexts()
{
    const QString label = appTextsOf(this).pick("添加好友", "Add friend");
    button_->setAccessibleName(label);
    button_->setText(config_.addFriendBusy ? QString() : label);
    // Keep the button's width while the spinner stands in for the label.
    const int labelWidth = QFontMetrics(button_->font()).horizontalAdvance(label) + 28;
    // A label 60 wide gives a button of 88 by 32; the minimum of 36 takes effect for labels
    // narrower than 8.
    button_->setFixedSize(std::max(labelWidth, 36), 32);
    button_->setEnabled(!config_.addFriendBusy);
    spinner_->setVisible(config_.addFriendBusy);
    spinner_->move((button_->width() - 18) / 2, (button_->height() - 18) / 2);
    // A new button width can change the wrapping and so the height, hence the layout is told after
    // the resize. The button is also placed directly, since the banner itself may keep its size
    // and get no resize event.
    updateGeometry();
    placeButton();
    update();
}

void StrangerBanner::placeButton()
{
    // Centred in the area above the one-pixel divider: at height 53 a 32-high button sits at y =
    // 10.
    button_->move(width() - kPadH - button_->width(), (height() - 1 - button_->height()) / 2);
}

QRect StrangerBanner::textRect() const
{
    const int left = kPadH + kIcon + kIconGap;
    // With a banner 400 wide and a button of 100, the text runs from 48 to 276, so 228 wide.
    // heightForWidth does the same sum for a width not yet applied; keep the two in step.
    const int right = width() - kPadH - button_->width() - kButtonGap;
    return QRect(left, kPadV, std::max(0, right - left), height() - 2 * kPadV - 1);
}

QStringList StrangerBanner::linesFor(int width) const
{
    QStringList lines;
    if (width <= 0)
        return lines;
    const QString whole = text();
    QTextLayout layout(whole, bannerFont());
    QTextOption option;
    // Breaks inside a word when it is too wide for a line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Reached on the second line: it takes everything from its start, not just what the layout
        // fitted, so that elidedText can shorten the rest with an ellipsis. Text that fits one
        // line ends the loop earlier.
        if (lines.size() == kMaxLines - 1) {
            const QString rest = whole.mid(line.textStart());
            lines << QFontMetrics(bannerFont()).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList StrangerBanner::shownLines() const
{
    return linesFor(textRect().width());
}

int StrangerBanner::heightForWidth(int width) const
{
    const int textWidth = width - 2 * kPadH - kIcon - kIconGap - kButtonGap - button_->width();
    // Counts at least one line, so a width too small for any text still yields a sensible height.
    const int lines = std::max<int>(1, static_cast<int>(linesFor(textWidth).size()));
    const int text = lines * QFontMetrics(bannerFont()).lineSpacing();
    // The taller of text and button decides. Two lines at a spacing of 18 give 36 against the
    // button's 32, so 36 + 20 + 1 = 57, the last pixel being the divider.
    return std::max(text, button_->height()) + 2 * kPadV + 1;
}

QSize StrangerBanner::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void StrangerBanner::resizeEvent(QResizeEvent*)
{
    // No layout manages the button, so it has to be moved to the right edge by hand on each
    // resize.
    placeButton();
}

void StrangerBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.line);
    drawChatSymbol(painter, ChatSymbol::PersonAdd, QRectF(kPadH, (height() - 1 - kIcon) / 2.0, kIcon, kIcon), kAccent);
    painter.setFont(bannerFont());
    painter.setPen(colors.appBarText);
    const QStringList lines = shownLines();
    const QFontMetrics metrics(bannerFont());
    const QRect box = textRect();
    // Centres the block of lines in the text box: one line of 18 in a box 32 high starts 7 below
    // its top.
    int y = box.top() + (box.height() - static_cast<int>(lines.size()) * metrics.lineSpacing()) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

}  // namespace quillo
