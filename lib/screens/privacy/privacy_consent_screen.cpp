/*
 * Shows the consent card over a dimmed logo and app name, and stores the user's agreement or asks
 * the system to close the app. Texts come from retranslate, colours from restyle and positions
 * from placeParts, which runs on every resize and text change. The consent label stays outside the
 * widget tree until the screen is polished, so that the costly rich-text layout is not repeated
 * during construction. Agreeing disables both buttons and starts a detached save that holds the
 * screen only weakly, since the screen may be gone when the save ends.
 */
#include "lib/screens/privacy/privacy_consent_screen.h"
#include "lib/app/widgets/components/component_theme.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/router_redirect.h"
#include "lib/app/system_navigator.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/svg_image_view.h"
#include "lib/base/app_preferences.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/screens/auth/legal_links.h"

#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quillo {
namespace {

// These two values are the href of the links in the consent text and come back unchanged in
// openDocument, which compares against them.
const QString kTermsLink = QStringLiteral("terms");
const QString kPrivacyLink = QStringLiteral("privacy");
const QString kAppName = QStringLiteral("维斯聊");

QString termsName(const AppLocalizations& texts)
{
    return texts.pick("使用条款", "Terms of Use");
}

QString privacyName(const AppLocalizations& texts)
{
    return texts.pick("隐私政策", "Privacy Policy");
}

// Only the visible text is escaped here; href goes into the attribute as it is, so it must be a
// plain constant such as kTermsLink. The three values are filled in by one arg call, so a percent
// sign in the text is not taken for a placeholder.
QString linkHtml(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\"><b>%3</b></a>")
        .arg(href, brandAccentColor().name(), text.toHtmlEscaped());
}

// The consent sentence with its two links; every literal part is escaped.
QString consentHtml(const AppLocalizations& texts)
{
    QString body;
    if (texts.isChinese()) {
        // The title marks 《 and 》 stay outside the anchors, so only the document's name is
        // clickable and coloured.
        body =
            QStringLiteral("我们非常重视你的个人信息和隐私保护。使用前，请阅读并同意").toHtmlEscaped() +
            QStringLiteral("《") + linkHtml(kTermsLink, termsName(texts)) + QStringLiteral("》") +
            QStringLiteral("和") + QStringLiteral("《") + linkHtml(kPrivacyLink, privacyName(texts)) +
            QStringLiteral("》") +
            QStringLiteral("。我们仅收集提供聊天和通话服务所需的信息，未经你的同意不会向第三方提供。").toHtmlEscaped();
    } else {
        body = QStringLiteral("We care about your personal information and privacy. Before using the app, please read "
                              "and agree to ")
                   .toHtmlEscaped() +
               linkHtml(kTermsLink, termsName(texts)) + QStringLiteral(" and ") +
               linkHtml(kPrivacyLink, privacyName(texts)) +
               QStringLiteral(". We collect only the information needed to provide chat and call services, and "
                              "won't share it with third parties without your consent.")
                   .toHtmlEscaped();
    }
    return QStringLiteral("<p style=\"line-height:153%; margin:0;\">") + body + QStringLiteral("</p>");
}

// The text cut to at most `maxLines` lines of `width`, the last ending in an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    // Before the card has a usable width there is nothing to break lines against, so the text goes
    // back uncut.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // True on the last line allowed: with maxLines 2, one line is already stored. The whole
        // remaining text is then fitted into this line, and elidedText leaves it unchanged if it
        // fits. maxLines must be at least 1, because with 0 this test never holds and nothing is
        // cut.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at which the line was broken; it would otherwise shift the
        // centred title a little.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(u'\n');
}

// The consent sentence's label. A word-wrapped rich-text QLabel lays its
// whole document out again for every size question: its hints and its height
// for each width, asked over and over while the page is polished, placed and
// moved into the scroll area (some seventy layouts before the first frame).
// The answers depend only on the text, the font, the margins and the size
// policy, so they are kept for as long as none of those changes and the label
// has not been told of a change that makes QLabel measure again.
class ConsentTextLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        // Must come before the cached value is read, here and in the two methods below: it empties
        // the caches when an input has changed.
        refreshHints();
        if (!minimum_)
            minimum_ = QLabel::minimumSizeHint();
        return *minimum_;
    }
    QSize sizeHint() const override
    {
        refreshHints();
        if (!preferred_)
            preferred_ = QLabel::sizeHint();
        return *preferred_;
    }
    int heightForWidth(int width) const override
    {
        refreshHints();
        // Each width has its own entry, because a layout may ask for several widths in turn and a
        // single remembered height would be thrown away each time.
        const auto known = heights_.constFind(width);
        if (known != heights_.constEnd())
            return *known;
        const int height = QLabel::heightForWidth(width);
        heights_.insert(width, height);
        return height;
    }

protected:
    bool event(QEvent* event) override
    {
        // QLabel goes first so that a size question asked while it handles the event cannot leave
        // an old answer behind: the reset below comes after it.
        const bool handled = QLabel::event(event);
        // QLabel forgets its own hints on these, sometimes after the change
        // they follow was already asked about (a margin change resizes the
        // label before it says so); a new screen may measure the same font
        // differently.
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::ContentsRectChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        // Dropping the inputs is enough. The next size question finds hints_ empty, and
        // refreshHints then clears all three caches.
        case QEvent::ScreenChangeInternal: hints_.reset(); break;
        default: break;
        }
        return handled;
    }

private:
    // Everything the cached sizes are taken to depend on. The defaulted comparison covers each
    // member, so a new input only has to be added here and in inputs().
    struct HintInputs {
        QString text;
        QFont font;
        QMargins margins;
        QSizePolicy policy;
        Qt::LayoutDirection direction;
        int frame;
        bool operator==(const HintInputs&) const = default;
    };
    HintInputs inputs() const
    {
        return HintInputs{text(), font(), contentsMargins(), sizePolicy(), layoutDirection(), frameWidth()};
    }
    // Const because the size queries that call it are const, which is also why the caches are
    // mutable.
    void refreshHints() const
    {
        HintInputs now = inputs();
        if (hints_ && *hints_ == now)
            return;
        // Inputs and caches change together: from here on the empty caches belong to the new
        // inputs and are refilled only by the questions actually asked.
        hints_ = std::move(now);
        minimum_.reset();
        preferred_.reset();
        heights_.clear();
    }

    mutable std::optional<HintInputs> hints_;
    mutable std::optional<QSize> minimum_;
    mutable std::optional<QSize> preferred_;
    mutable QHash<int, int> heights_;
};

QPushButton* cardButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

// The card's parts take card_ as their parent, so card_ has to be initialised before them, and
// that order is set by the member declarations in the class. text_ gets no parent here; event()
// hands it to the scroll area later.
PrivacyConsentScreen::PrivacyConsentScreen(QWidget* parent)
    : QWidget(parent), logo_(new SvgImageView(QStringLiteral(":/assets/images/app_logo.svg"), this)),
      name_(new QLabel(this)), dim_(new QWidget(this)), card_(new QFrame(this)), iconTile_(new QWidget(card_)),
      title_(new QLabel(card_)), textScroll_(new QScrollArea(card_)), text_(new ConsentTextLabel()),
      disagree_(cardButton(QStringLiteral("consentDisagreeButton"), card_)),
      agree_(cardButton(QStringLiteral("consentAgreeButton"), card_))
{
    setObjectName(QStringLiteral("privacyConsentScreen"));
    // It paints every pixel itself (see paintEvent).
    setAttribute(Qt::WA_OpaquePaintEvent);
    logo_->setObjectName(QStringLiteral("consentLogo"));
    logo_->setAccessibleName(kAppName);
    name_->setObjectName(QStringLiteral("consentAppName"));
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    dim_->setObjectName(QStringLiteral("consentDimLayer"));
    dim_->setAttribute(Qt::WA_StyledBackground);
    card_->setObjectName(QStringLiteral("consentCard"));

    auto* layout = new QVBoxLayout(card_);
    // placeParts subtracts these side margins as 46 when it cuts the title, so both must change
    // together.
    layout->setContentsMargins(23, 23, 23, 23);
    layout->setSpacing(0);
    iconTile_->setObjectName(QStringLiteral("consentIconTile"));
    iconTile_->setFixedSize(56, 56);
    iconTile_->setAttribute(Qt::WA_StyledBackground);
    auto* icon = new SvgImageView(QStringLiteral(":/assets/icons/first_launch_privacy.svg"), iconTile_);
    icon->setObjectName(QStringLiteral("consentIcon"));
    // Centres the 28 pixel icon in the 56 pixel tile by hand, (56 - 28) / 2 = 14, as the tile has
    // no layout.
    icon->setGeometry(14, 14, 28, 28);
    layout->addWidget(iconTile_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    title_->setObjectName(QStringLiteral("consentTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    layout->addSpacing(12);
    text_->setObjectName(QStringLiteral("consentText"));
    // Our own sentence with two links: rich text built from escaped literals.
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    // The links work by mouse and keyboard, but the text cannot be selected.
    text_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    text_->setFocusPolicy(Qt::StrongFocus);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont textFont = text_->font();
    textFont.setPixelSize(15);
    text_->setFont(textFont);
    connect(text_, &QLabel::linkActivated, this, &PrivacyConsentScreen::openDocument);
    textScroll_->setObjectName(QStringLiteral("consentTextScroll"));
    // Lets the label take the width of the viewport and wrap there; with the horizontal bar off,
    // text that is too long scrolls only vertically.
    textScroll_->setWidgetResizable(true);
    textScroll_->setFrameShape(QFrame::NoFrame);
    textScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textScroll_->setFocusPolicy(Qt::NoFocus);
    // The only stretching item in the card: it takes the height left by the fixed parts, so a low
    // card shortens the text area and keeps the buttons in view.
    layout->addWidget(textScroll_, 1);
    layout->addSpacing(20);
    layout->addWidget(disagree_);
    layout->addSpacing(12);
    layout->addWidget(agree_);
    connect(agree_, &QPushButton::clicked, this, &PrivacyConsentScreen::agree);
    connect(disagree_, &QPushButton::clicked, this, &PrivacyConsentScreen::disagree);

    connect(&AppAppearance::instance(), &AppAppearance::textsChanged, this, &PrivacyConsentScreen::retranslate);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &PrivacyConsentScreen::restyle);
    // Comes last because it also runs placeParts, which touches the parts set up above. restyle is
    // not called here; it waits for the polish event.
    retranslate();
}

// A screen destroyed before it was polished still has text_ without a parent, so nobody else would
// delete it. Once setWidget has run, the scroll area owns the label and a delete here would be a
// second one.
PrivacyConsentScreen::~PrivacyConsentScreen()
{
    if (!textScroll_->widget())
        delete text_;
}

bool PrivacyConsentScreen::event(QEvent* event)
{
    // Styled and given its text once, when it is polished in its place:
    // every move into a parent before that styled the card again and laid
    // the text out again for the scroll area.
    if (event->type() == QEvent::Polish && !textScroll_->widget()) {
        // The styles go on first, so the label enters a card that already has its final style
        // sheet. setWidget also makes widget() non-null, which keeps a later polish event from
        // doing this again.
        restyle();
        textScroll_->setWidget(text_);
    }
    return QWidget::event(event);
}

// Works out all positions from the size alone. Logo and name shrink on windows lower than 844 and
// never grow beyond full size; the card keeps its size and is limited only by the window. At 360 x
// 600 the scale is about 0.71 and the card is 310 x 395.
PrivacyConsentScreen::Geometry PrivacyConsentScreen::geometryFor(const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    const double s = std::min(1.0, h / 844.0);
    Geometry geometry;
    geometry.scale = s;
    geometry.logo = QRectF((w - 100 * s) / 2, 70 * s, 100 * s, 100 * s);
    // 28 is the unscaled font size that placeParts uses for the name, and 1.2 the line height,
    // giving 33.6 at full scale.
    geometry.name = QRectF(0, 182 * s, w, 28 * s * 1.2);
    // Leaves 20 on each side: a width of 320 gives a card of 280 at x = 20. The outer max keeps a
    // tiny window from producing a negative size.
    const double cardWidth = std::max(0.0, std::min(w - 40, 310.0));
    const double cardHeight = std::max(0.0, std::min(h - 24, 395.0));
    double top = (h - cardHeight) / 2;
    // Pushes the card at least 9 scaled units below the name. At height 844 the centred top would
    // be 224.5 and becomes 224.6; at 600 it moves from 102.5 to about 159.7.
    top = std::max(top, 182 * s + 33.6 * s + 9 * s);
    // Applied last, so staying inside the window wins over clearing the name. At height 400 the
    // card is 376 high and the name asks for a top of about 106, but the limit is 12, and the card
    // covers the logo instead of losing its buttons.
    top = std::min(top, std::max(12.0, h - cardHeight - 12));
    geometry.card = QRectF((w - cardWidth) / 2, top, cardWidth, cardHeight);
    return geometry;
}

void PrivacyConsentScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void PrivacyConsentScreen::paintEvent(QPaintEvent* event)
{
    // A dim layer over the whole page blended every pixel of the window on
    // every paint; away from the logo and the name it only ever darkens the
    // plain page colour, so those pixels are painted in the darkened colour.
    QPainter painter(this);
    painter.fillRect(event->rect(), dimmedBackground_);
    // dim_ is a child and darkens this area itself after this paint, so the plain colour must lie
    // under it; the darkened one would be dimmed twice.
    const QRect under = dim_->geometry() & event->rect();
    if (!under.isEmpty())
        painter.fillRect(under, background_);
}

// Runs on resize and from retranslate. It can be repeated freely, since it derives everything from
// the current size and fullTitle_.
void PrivacyConsentScreen::placeParts()
{
    const Geometry geometry = geometryFor(QSizeF(size()));
    logo_->setGeometry(geometry.logo.toRect());
    name_->setGeometry(geometry.name.toRect());
    QFont nameFont = name_->font();
    // Qt requires a pixel size above zero, hence the floor of 1 for very low windows. At height
    // 422 the scale is 0.5 and the name is 14 pixels high.
    nameFont.setPixelSize(std::max(1, qRound(28 * geometry.scale)));
    nameFont.setBold(true);
    name_->setFont(nameFont);
    // The dim layer spans just the logo and the name; paintEvent relies on this rectangle to know
    // where not to paint the darkened colour.
    dim_->setGeometry(logo_->geometry().united(name_->geometry()));
    card_->setGeometry(geometry.card.toRect());
    // The order matters: the dim layer goes above the logo and the name, then the card above the
    // dim layer. Swapped, the layer would darken the card where they overlap.
    dim_->raise();
    card_->raise();
    const int titleWidth = std::max(0, card_->width() - 46);
    // Cuts from fullTitle_, not from the label's present text, so a title shortened in a narrow
    // window comes back whole in a wider one. A card 310 wide leaves 264 for each line.
    title_->setText(elideToLines(fullTitle_, title_->font(), titleWidth, 2));
}

void PrivacyConsentScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    name_->setText(texts.pick("维斯聊", "VeskChat"));
    name_->setAccessibleName(texts.pick("维斯聊", "VeskChat"));
    fullTitle_ = texts.pick("欢迎使用维斯聊", "Welcome to VeskChat");
    // Screen readers get the whole title even when the visible one is cut.
    title_->setAccessibleName(fullTitle_);
    text_->setText(consentHtml(texts));
    disagree_->setText(texts.pick("不同意", "Disagree"));
    agree_->setText(texts.pick("同意并继续", "Agree and continue"));
    // fullTitle_ must be set by now, because the visible title is written only in placeParts.
    placeParts();
}

void PrivacyConsentScreen::restyle()
{
    const bool dark = AppAppearance::isDark();
    const ShellColors& colors = shellColors(dark);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    setPalette(palette);
    // paintEvent uses this colour and dimmedBackground_ rather than the palette, so both are
    // renewed together before update().
    background_ = colors.pageBackground;
    // Blended as the layer blends it, so that both halves of the page meet
    // without a seam.
    QImage through(1, 1, QImage::Format_ARGB32_Premultiplied);
    // One pixel is enough to find the blended colour: it is filled with the page colour, the
    // barrier is painted over it and the result is read back. A half-transparent black barrier,
    // for example, would turn a channel of 255 into about 128.
    through.fill(background_);
    {
        // The inner block ends the painter before the pixel is read, so the drawing on the image
        // is finished by then.
        QPainter painter(&through);
        painter.fillRect(through.rect(), colors.barrier);
    }
    dimmedBackground_ = through.pixelColor(0, 0);
    update();
    setThemedStyleSheet(dim_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QWidget#consentDimLayer { background: %1; }")
            .arg(cssColor(currentShellColors().barrier));
    });
    setThemedStyleSheet(name_, [=, this](const AppThemeColors&) {
        return QStringLiteral("color: %1;").arg(cssColor(currentShellColors().title));
    });
    setThemedStyleSheet(card_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QFrame#consentCard { background: %1; border-radius: 24px; }"
                              "QLabel#consentTitle { color: %2; }"
                              "QLabel#consentText { color: %3; background: transparent; }"
                              "QScrollArea#consentTextScroll, QScrollArea#consentTextScroll > QWidget > QWidget"
                              " { background: transparent; }"
                              "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
                              "QScrollBar::handle:vertical { background: %4; border-radius: 2px; min-height: 24px; }"
                              "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                              "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(cssColor(currentShellColors().surface), cssColor(currentShellColors().title),
                 cssColor(currentShellColors().content), cssColor(currentShellColors().line));
    });
    // Unlike the colours in the lambdas above, this one is worked out now and captured by value,
    // so a new accent colour needs another restyle. The radius of 28 is half the tile's 56, which
    // makes it a circle.
    QColor tile = brandAccentColor();
    tile.setAlphaF(0.12);
    setThemedStyleSheet(iconTile_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QWidget#consentIconTile { background: %1; border-radius: 28px; }").arg(cssColor(tile));
    });
    disagree_->setStyleSheet(outlinedButtonStyle());
    agree_->setStyleSheet(filledButtonStyle(brandAccentColor()));
}

void PrivacyConsentScreen::openDocument(const QString& link)
{
    // Any link other than the two constants is ignored, so after this test "not terms" can only
    // mean the privacy policy.
    if (link != kTermsLink && link != kPrivacyLink)
        return;
    const LegalDocumentKind kind = link == kTermsLink ? LegalDocumentKind::terms : LegalDocumentKind::privacy;
    openLegalDocument(this, kind, std::nullopt);
}

// Keeps the flag and both buttons in step; agree checks the flag, while disagree relies on its
// button being disabled.
void PrivacyConsentScreen::setSaving(bool saving)
{
    saving_ = saving;
    agree_->setEnabled(!saving);
    disagree_->setEnabled(!saving);
}

void PrivacyConsentScreen::agree()
{
    if (saving_)
        return;
    // Set before the task starts, so a second click cannot start another save while the first is
    // waiting.
    setSaving(true);
    startDetached(saveConsent(QPointer<PrivacyConsentScreen>(this)), QStringLiteral("App"),
                  QStringLiteral("save privacy consent"));
}

// Takes the screen as a QPointer by value, so the coroutine keeps its own copy, which turns null
// if the screen is destroyed during the wait.
QCoro::Task<void> PrivacyConsentScreen::saveConsent(QPointer<PrivacyConsentScreen> screen)
{
    const bool saved = co_await savePrivacyConsent();
    // Has to come right after the wait, before the screen is used. If the screen is gone, neither
    // navigation nor a toast follows from here.
    if (!screen)
        co_return;
    if (saved) {
        // The splash and the redirect take over; the page stays disabled until it goes.
        if (privacyConsentNotifier().value())
            goToLocation(QString::fromLatin1(kSplashPath));
        co_return;
    }
    // Only a save that reported failure gets here. The buttons work again before the toast asks
    // the user to retry.
    screen->setSaving(false);
    const AppLocalizations texts = appTextsOf(screen);
    ToastOptions options;
    options.context = screen.data();
    showToast(texts.pick("无法保存同意状态，请重试。", "Couldn't save your consent. Please try again."), options);
}

void PrivacyConsentScreen::disagree()
{
    // Nothing is recorded: the page comes back at the next start.
    startDetached(popSystemNavigator(), QStringLiteral("App"), QStringLiteral("close request"));
}

}  // namespace quillo
