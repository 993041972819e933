/*
 * Paints a card by hand: a rounded square on the left, a column of text beside it and a real child
 * button on the right. The constructor settles whether the card is personal, and that flag then
 * picks the symbol, the texts and the number of title lines. Height depends on width, since the
 * room left beside the button decides how the title wraps. Measuring and painting share the same
 * width and line-cutting helpers and must add up the same text heights.
 */
#include "lib/screens/auth/account_type_card.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/session/company_code_view_model.h"

#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kPadding = 14;
constexpr int kGap = 12;
constexpr int kCaptionPixels = 12;
constexpr int kTitlePixels = 15;

QFont captionFont()
{
    return appFont(kCaptionPixels);
}

QFont titleFont()
{
    return appFont(kTitlePixels, QFont::Bold);
}

// A code of one character gives just that one.
QString initialsOfCode(const QString& code)
{
    return code.left(2).toUpper();
}

}  // namespace

// Lets QTextLayout find the line breaks, but cuts the last allowed line itself. With `maxLines` 1
// the first line is already the last, so the whole text is elided. Empty text or no room gives an
// empty list, which callers must expect.
QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut with an ellipsis when it does not fit.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// `personal_` is worked out from the members, not the parameters, which have been moved from by
// then; this relies on `organization_` and `tenantCode_` being declared before it. A given
// organization rules out the personal card, whatever the tenant code.
AccountTypeCard::AccountTypeCard(std::optional<OrganizationLookupResult> organization, QString tenantCode,
                                 std::function<void()> change, QWidget* parent)
    : QWidget(parent), organization_(std::move(organization)), tenantCode_(std::move(tenantCode)),
      personal_(!organization_ && tenantCode_ == CompanyCodeViewModel::kPersonalWorkspaceCode),
      change_(new QPushButton(this))
{
    setObjectName(QStringLiteral("accountTypeCard"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!personal_)
        initials_ = organization_ ? organization_->initials : initialsOfCode(tenantCode_);
    change_->setObjectName(QStringLiteral("accountTypeChange"));
    change_->setFlat(true);
    change_->setCursor(Qt::PointingHandCursor);
    // The lambda owns the action, and an empty one makes the click do nothing.
    connect(change_, &QPushButton::clicked, this, [change = std::move(change)] {
        if (change)
            change();
    });
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &AccountTypeCard::applyColors);
    retranslate();
    applyColors();
}

QString AccountTypeCard::caption() const
{
    const AppLocalizations texts = appTextsOf(this);
    return personal_ ? texts.pick("账号类型", "Account type") : texts.pick("注册至", "Signing up to");
}

QString AccountTypeCard::title() const
{
    if (personal_)
        return appTextsOf(this).pick("个人账号", "Personal account");
    // An organization without a name falls through to the tenant code.
    if (organization_ && !organization_->name.isEmpty())
        return organization_->name;
    return tenantCode_;
}

QString AccountTypeCard::subtitle() const
{
    return personal_ ? appTextsOf(this).pick("不关联任何公司", "Not linked to any company") : QString();
}

QStringList AccountTypeCard::shownTitleLines() const
{
    return elideToLines(title(), titleFont(), textWidth(width()), personal_ ? 1 : 2);
}

QRect AccountTypeCard::squareRect() const
{
    return QRect(kPadding, (height() - kSquare) / 2, kSquare, kSquare);
}

int AccountTypeCard::textLeft() const
{
    return kPadding + kSquare + kGap;
}

// What remains after the square, the button, the gaps and the padding. At width 360 with a button
// 50 wide, the text starts at 14 + 44 + 12 = 70 and gets 360 - 70 - 12 - 50 - 14 = 214. Never
// negative on a narrow card.
int AccountTypeCard::textWidth(int width) const
{
    return std::max(0, width - textLeft() - kGap - change_->sizeHint().width() - kPadding);
}

int AccountTypeCard::heightForWidth(int width) const
{
    // Counts at least one line, so a title that yields none still keeps its room; paintEvent does
    // the same.
    const int titleLines =
        std::max<qsizetype>(1, elideToLines(title(), titleFont(), textWidth(width), personal_ ? 1 : 2).size());
    int text = QFontMetrics(captionFont()).height() + 2 + titleLines * QFontMetrics(titleFont()).height();
    if (personal_)
        text += 2 + QFontMetrics(captionFont()).height();
    // The square sets the minimum. With a 15 px caption and a 19 px title line, a personal card
    // has 15 + 2 + 19 + 2 + 15 = 53 of text and is 81 high; any other with one title line has 36,
    // so 44 counts and it is 72 high.
    return std::max(kSquare, text) + 2 * kPadding;
}

QSize AccountTypeCard::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void AccountTypeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChange();
}

// No layout manages the button, so this must run whenever the card's size or the button's size
// hint may have changed.
void AccountTypeCard::placeChange()
{
    const QSize hint = change_->sizeHint();
    change_->setGeometry(width() - kPadding - hint.width(), (height() - hint.height()) / 2, hint.width(),
                         hint.height());
}

void AccountTypeCard::retranslate()
{
    change_->setText(appTextsOf(this).pick("更改", "Change"));
    placeChange();
    // A wider or narrower button label changes the room for the title and with it the height, so
    // the parent layout has to ask again.
    updateGeometry();
    update();
}

void AccountTypeCard::applyColors()
{
    setThemedStyleSheet(change_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                              " font-size: 14px; font-weight: 600; min-height: 32px; padding: 0 4px; }")
            .arg(themed.primary.name());
    });
    // The style's font size and padding affect the button's size hint.
    placeChange();
    update();
}

void AccountTypeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.surface);
    // The half-pixel inset centres the 1 px outline on whole pixels, keeping it sharp and inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    const QRect square = squareRect();
    QColor tint = colors.primary;
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(square, 12, 12);
    if (personal_) {
        // Insets of 11 leave the symbol a 22 px box in the middle of the 44 px square.
        drawPersonSymbol(painter, QRectF(square).adjusted(11, 11, -11, -11), colors.primary);
    } else {
        painter.setPen(colors.primary);
        painter.setFont(appFont(16, QFont::Bold));
        painter.drawText(square, Qt::AlignCenter, initials_);
    }

    const QStringList lines = shownTitleLines();
    const QFontMetrics captionMetrics(captionFont());
    const QFontMetrics titleMetrics(titleFont());
    const int titleLines = static_cast<int>(std::max<qsizetype>(1, lines.size()));
    // The same sum as in heightForWidth; change both together, or the text no longer fits the
    // height asked for.
    int textHeight = captionMetrics.height() + 2 + titleLines * titleMetrics.height();
    if (personal_)
        textHeight += 2 + captionMetrics.height();
    const int left = textLeft();
    const int wide = textWidth(width());
    // Centres the whole text block: 53 of text in a height of 81 starts at 14, exactly the
    // padding.
    int y = (height() - textHeight) / 2;
    painter.setFont(captionFont());
    painter.setPen(colors.secondaryText);
    painter.drawText(QRect(left, y, wide, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, caption());
    y += captionMetrics.height() + 2;
    painter.setFont(titleFont());
    painter.setPen(colors.appBarText);
    for (const QString& line : lines) {
        painter.drawText(QRect(left, y, wide, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.height();
    }
    if (personal_) {
        y += 2;
        painter.setFont(captionFont());
        painter.setPen(colors.secondaryText);
        painter.drawText(QRect(left, y, wide, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, subtitle());
    }
}

}  // namespace quillo
