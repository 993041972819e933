/*
 * Builds the settings page that previews and picks display mode, accent colour, font size and
 * motion effects. A click on a mode card only writes themeModeNotifier; the listener registered in
 * the constructor then calls showMode, so the cards also follow a change made elsewhere. The other
 * three settings go straight into members of the page. The constructor creates the widgets mostly
 * without wording or colours, which retranslate and restyle supply, and both expect every widget
 * to exist. Cards and circles paint themselves, so a change of selection or theme only needs a
 * repaint.
 */
#include "lib/settings/views/appearance_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/settings/views/settings_components.h"
#include "lib/settings/views/settings_home_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The order of the cards from left to right. showMode matches by mode and not by position, so
// reordering this list needs no other change.
const QList<ThemeMode> kModes = {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System};

// The colours of the small pictures: a window of the mode with a bar, two
// bubbles and a line of text.
struct PictureColors {
    // Fixed per mode and not taken from the app theme, so the light picture stays light while the
    // app itself is dark.
    QColor background;
    QColor bar;
    QColor bubble;
    QColor text;
};

PictureColors pictureColors(bool dark)
{
    if (dark)
        return {QColor(0x16, 0x18, 0x1D), QColor(0x24, 0x27, 0x30), QColor(0x2F, 0x34, 0x40), QColor(0x4B, 0x52, 0x63)};
    return {QColor(0xF3, 0xF5, 0xF8), QColor(0xFF, 0xFF, 0xFF), QColor(0xE2, 0xE7, 0xEE), QColor(0xC4, 0xCC, 0xD8)};
}

// The bar and bubbles hang from the top of the box while the text line hangs from its bottom. In a
// box 86 high the accent bubble ends at 62 and the line runs from 72 to 78; a box under 76 high
// would make the two overlap. The painter's pen and brush are left changed, so the caller sets its
// own afterwards.
void drawModePicture(QPainter& painter, const QRectF& box, bool dark, const QColor& accent)
{
    const PictureColors colors = pictureColors(dark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    painter.drawRoundedRect(box, 10, 10);
    painter.setBrush(colors.bar);
    painter.drawRoundedRect(QRectF(box.left() + 8, box.top() + 8, box.width() - 16, 12), 4, 4);
    painter.setBrush(colors.bubble);
    painter.drawRoundedRect(QRectF(box.left() + 10, box.top() + 28, box.width() * 0.5, 14), 7, 7);
    painter.setBrush(accent);
    // Anchored to the right edge like a sent message: in a box 100 wide it covers 50 to 90, while
    // the bubble above covers 10 to 60.
    painter.drawRoundedRect(QRectF(box.right() - 10 - box.width() * 0.4, box.top() + 48, box.width() * 0.4, 14), 7, 7);
    painter.setBrush(colors.text);
    painter.drawRoundedRect(QRectF(box.left() + 10, box.bottom() - 14, box.width() * 0.6, 6), 3, 3);
}

}  // namespace

ThemeModeCard::ThemeModeCard(ThemeMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The vertical policy is Fixed, so the card stays at the hinted height and only its width
    // grows with the row.
    setMinimumHeight(sizeHint().height());
}

// showMode calls this on every card at each change; the early return leaves cards whose state
// stays the same without a repaint.
void ThemeModeCard::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void ThemeModeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // A pen is centred on the outline, so the 2 wide selected border reaches 1 beyond the
    // rectangle; this inset keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(selected_ ? colors.primary : colors.line, selected_ ? 2.0 : 1.0));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(card, 16, 16);

    // At the hinted height of 150 the card spans 1 to 149 and the picture 15 to 101, which leaves
    // 107 to 149 for the name. A taller picture takes its room from the name.
    const QRectF picture(card.left() + 14, card.top() + 14, card.width() - 28, 86);
    if (mode_ == ThemeMode::System) {
        // Half of each: light on the left, dark on the right.
        painter.save();
        // Each pass draws the whole picture into the same box and lets the clip pick its half, so
        // the shapes line up across the seam.
        painter.setClipRect(QRectF(picture.left(), picture.top(), picture.width() / 2, picture.height()));
        drawModePicture(painter, picture, false, colors.primary);
        // Replaces the first clip instead of narrowing it. The extra 1 carries the clip past the
        // right edge, so rounding cannot shave the dark half.
        painter.setClipRect(QRectF(picture.center().x(), picture.top(), picture.width() / 2 + 1, picture.height()));
        drawModePicture(painter, picture, true, colors.primary);
        // Drops the clip; the name below lies outside the picture and would otherwise not be
        // drawn.
        painter.restore();
    } else {
        drawModePicture(painter, picture, mode_ == ThemeMode::Dark, colors.primary);
    }
    painter.setPen(selected_ ? colors.primary : colors.appBarText);
    painter.setFont(appFont(14, selected_ ? QFont::Bold : QFont::Medium));
    painter.drawText(QRectF(card.left(), picture.bottom() + 6, card.width(), card.bottom() - picture.bottom() - 6),
                     Qt::AlignCenter, text());
}

AccentCircle::AccentCircle(QColor color, QWidget* parent) : QAbstractButton(parent), color_(color)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void AccentCircle::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void AccentCircle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In the 48 pixel widget the box runs from 2 to 46 and the dot from 7 to 41. The ring's inner
    // edge is at 3, which leaves a gap of 4 before the dot. The dot keeps its size when selected,
    // so choosing a colour shifts nothing.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (selected_) {
        painter.setPen(QPen(color_, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(box.adjusted(5, 5, -5, -5));
    if (selected_) {
        QPainterPath check;
        // With the centre at 24, 24 the stroke goes from 17, 24 down to 22, 29 and up to 31, 19.
        const QPointF c = box.center();
        check.moveTo(c.x() - 7, c.y());
        check.lineTo(c.x() - 2, c.y() + 5);
        check.lineTo(c.x() + 7, c.y() - 5);
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }
}

// A position in this list is what accentIndex_ and chooseAccent work with, so the first colour is
// the one selected when the page opens. The list is built once, which keeps the returned reference
// valid.
const QList<QColor>& AppearancePage::accentColors()
{
    static const QList<QColor> colors = {QColor(0x1E, 0x9B, 0xF0), QColor(0x0E, 0x9F, 0x6E), QColor(0xD9, 0x77, 0x06),
                                         QColor(0xDB, 0x27, 0x77), QColor(0xDC, 0x26, 0x26)};
    return colors;
}

// The slider's steps 1 to 5 give 14 to 22, and the initial step 3 gives 18. A fractional step is
// cut off, not rounded: 2.6 makes 17.2 and returns 17.
int AppearancePage::previewPixelSize(double step)
{
    return static_cast<int>(12 + 2 * step);
}

AppearancePage::AppearancePage(QWidget* parent) : SettingsScrollPage(parent)
{
    setObjectName(QStringLiteral("appearancePage"));
    QVBoxLayout* layout = columnLayout();
    // Headers are created without text, and retranslate finds them by position in headers_. A new
    // section therefore has to shift the indices there as well.
    auto addHeader = [&] {
        auto* header = new SettingsSectionHeader(QString(), true, column());
        headers_.append(header);
        layout->addWidget(header);
    };

    addHeader();
    auto* modes = new QHBoxLayout();
    modes->setSpacing(12);
    for (const ThemeMode mode : kModes) {
        auto* card = new ThemeModeCard(mode, column());
        card->setObjectName(QStringLiteral("themeModeCard"));
        // The card is not marked here; the mark arrives through the listener, which keeps the
        // notifier the single source for the selection.
        connect(card, &QAbstractButton::clicked, this, [mode] { themeModeNotifier().setValue(mode); });
        modes->addWidget(card);
        modeCards_.append(card);
    }
    layout->addLayout(modes);
    layout->addSpacing(12);

    addHeader();
    auto* accents = new QHBoxLayout();
    accents->setSpacing(14);
    for (int index = 0; index < accentColors().size(); ++index) {
        auto* circle = new AccentCircle(accentColors()[index], column());
        circle->setObjectName(QStringLiteral("accentCircle"));
        // The index is captured by value because the loop variable is gone by the time of a click.
        connect(circle, &QAbstractButton::clicked, this, [this, index] { chooseAccent(index); });
        accents->addWidget(circle);
        accentCircles_.append(circle);
    }
    accents->addStretch(1);
    layout->addLayout(accents);
    layout->addSpacing(12);

    addHeader();
    preview_ = new QWidget(column());
    preview_->setObjectName(QStringLiteral("fontSizePreview"));
    auto* previewLayout = new QVBoxLayout(preview_);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    previewLayout->setSpacing(10);
    incoming_ = new QLabel(preview_);
    incoming_->setObjectName(QStringLiteral("fontPreviewIncoming"));
    outgoing_ = new QLabel(preview_);
    outgoing_->setObjectName(QStringLiteral("fontPreviewOutgoing"));
    for (QLabel* bubble : {incoming_, outgoing_}) {
        bubble->setTextFormat(Qt::PlainText);
        bubble->setWordWrap(true);
    }
    previewLayout->addWidget(incoming_, 0, Qt::AlignLeft);
    previewLayout->addWidget(outgoing_, 0, Qt::AlignRight);
    auto* sliderRow = new QHBoxLayout();
    sliderRow->setSpacing(12);
    smallA_ = new QLabel(QStringLiteral("A"), preview_);
    smallA_->setFont(appFont(13));
    largeA_ = new QLabel(QStringLiteral("A"), preview_);
    largeA_->setFont(appFont(22, QFont::Medium));
    slider_ = new QSlider(Qt::Horizontal, preview_);
    slider_->setObjectName(QStringLiteral("fontSizeSlider"));
    slider_->setRange(kMinimumStep, kMaximumStep);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTickInterval(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    // Set after the range, which would otherwise clamp the value, and before the connect, so the
    // preview gets its first font from the explicit call further down.
    slider_->setValue(static_cast<int>(fontSizeStep_));
    connect(slider_, &QSlider::valueChanged, this, [this](int step) { setFontSizeStep(step); });
    sliderRow->addWidget(smallA_);
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(largeA_);
    previewLayout->addSpacing(6);
    previewLayout->addLayout(sliderRow);
    layout->addWidget(preview_);
    layout->addSpacing(12);

    auto* motionRow = new QWidget();
    motionRow->setObjectName(QStringLiteral("motionEffectsRow"));
    motionRow->setMinimumHeight(56);
    auto* motionLayout = new QHBoxLayout(motionRow);
    motionLayout->setContentsMargins(16, 8, 16, 8);
    motionLabel_ = new QLabel(motionRow);
    motionLabel_->setTextFormat(Qt::PlainText);
    motionLabel_->setFont(appFont(15, QFont::Medium));
    motionSwitch_ = new SettingsSwitch(motionRow);
    motionSwitch_->setObjectName(QStringLiteral("motionEffectsSwitch"));
    // Also set before its connect, so the handler runs only for later changes.
    motionSwitch_->setChecked(motionEffects_);
    connect(motionSwitch_, &QAbstractButton::toggled, this, [this](bool on) { motionEffects_ = on; });
    motionLayout->addWidget(motionLabel_, 1);
    motionLayout->addWidget(motionSwitch_);
    motionCard_ = new SettingsSectionCard({motionRow}, 0, 16, column());
    layout->addWidget(motionCard_);
    layout->addStretch(1);

    // The returned id is kept because the destructor needs it to unregister. The direct showMode
    // call marks the current mode without waiting for a change.
    themeListener_ = themeModeNotifier().addListener([this](const ThemeMode& mode) { showMode(mode); });
    showMode(themeModeNotifier().value());
    // Runs the members' initial values through the normal setters, which marks the first circle
    // and gives both bubbles their font.
    chooseAccent(accentIndex_);
    setFontSizeStep(static_cast<int>(fontSizeStep_));
    finish();
}

AppearancePage::~AppearancePage()
{
    // The listener holds a bare this, so leaving it registered would let the next mode change call
    // into a destroyed page.
    themeModeNotifier().removeListener(themeListener_);
}

QString AppearancePage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("外观", "Appearance");
}

void AppearancePage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    // The indices follow the order of the addHeader calls in the constructor.
    headers_[0]->setText(texts.pick("显示模式", "DISPLAY MODE"));
    headers_[1]->setText(texts.pick("主题色", "ACCENT COLOR"));
    headers_[2]->setText(texts.pick("字体大小", "FONT SIZE"));
    for (ThemeModeCard* card : modeCards_)
        card->setText(SettingsHomeSection::themeModeText(texts, card->mode()));
    incoming_->setText(texts.pick("这个字体大小容易阅读吗？", "Is this font size easy to read?"));
    outgoing_->setText(texts.pick("看起来很棒！", "Looks great!"));
    motionLabel_->setText(texts.pick("动效", "Motion effects"));
    slider_->setAccessibleName(texts.pick("字体大小", "Font size"));
    // Reads the label back, so it must come after the label's text is set.
    motionSwitch_->setAccessibleName(motionLabel_->text());
}

void AppearancePage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    // The selector names the object, so the background and rounding do not spread to the labels
    // and slider inside the preview.
    setThemedStyleSheet(preview_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QWidget#fontSizePreview { background: %1; border-radius: 16px; }")
            .arg(cssColor(themed.surface));
    });
    restylePreview();
    QPalette palette = motionLabel_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    motionLabel_->setPalette(palette);
    for (QLabel* letter : {smallA_, largeA_}) {
        QPalette muted = letter->palette();
        muted.setColor(QPalette::WindowText, colors.secondaryText);
        letter->setPalette(muted);
    }
    // The cards look up theme colours while painting, so a repaint is enough. The accent circles
    // are absent here because they use no theme colours.
    for (ThemeModeCard* card : modeCards_)
        card->update();
    motionCard_->update();
}

void AppearancePage::restylePreview()
{
    // Captured by value in both lambdas, so the template stays usable after this method returns.
    const QString bubble =
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; padding: 8px 12px; }");
    setThemedStyleSheet(incoming_, [=, this](const AppThemeColors& themed) {
        return bubble.arg(cssColor(themed.searchFill), cssColor(themed.appBarText));
    });
    setThemedStyleSheet(outgoing_, [=, this](const AppThemeColors& themed) {
        return bubble.arg(cssColor(themed.primary), cssColor(themed.onPrimary));
    });
}

// Sets every card and not just the new one, which also clears the previous mark.
void AppearancePage::showMode(ThemeMode mode)
{
    for (ThemeModeCard* card : modeCards_)
        card->setSelected(card->mode() == mode);
}

// Expects a position within accentColors(); another value would leave no circle marked.
void AppearancePage::chooseAccent(int index)
{
    accentIndex_ = index;
    for (int i = 0; i < accentCircles_.size(); ++i)
        accentCircles_[i]->setSelected(i == index);
}

// Does not move the slider: the slider is the source here, and at construction both start from
// fontSizeStep_.
void AppearancePage::setFontSizeStep(int step)
{
    fontSizeStep_ = step;
    const QFont font = appFont(previewPixelSize(fontSizeStep_));
    incoming_->setFont(font);
    outgoing_->setFont(font);
}

}  // namespace quillo
