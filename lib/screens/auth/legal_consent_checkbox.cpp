#include "lib/screens/auth/legal_consent_checkbox.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/legal_links.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillo {
namespace {

constexpr int kTextGap = 10;
constexpr int kTextPixels = 13;
const QString kTermsAnchor = QStringLiteral("terms");
const QString kPrivacyAnchor = QStringLiteral("privacy");

QString anchorOf(LegalDocumentKind kind)
{
    return kind == LegalDocumentKind::terms ? kTermsAnchor : kPrivacyAnchor;
}

}  // namespace

LegalConsentCheckbox::LegalConsentCheckbox(bool checked, std::function<void()> toggle,
                                           std::optional<QString> tenantCode, QWidget* parent)
    : QWidget(parent), checked_(checked), toggle_(std::move(toggle)), tenantCode_(std::move(tenantCode))
{
    setObjectName(QStringLiteral("legalConsentCheckbox"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::TabFocus);
    // A hand everywhere: the links open, the rest of the row toggles.
    setCursor(Qt::PointingHandCursor);
    document_.setDocumentMargin(0);
    document_.setDefaultFont(appFont(kTextPixels));
    new TextsWatcher(this, [this] { rebuild(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &LegalConsentCheckbox::rebuild);
    rebuild();
}

void LegalConsentCheckbox::setChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    setAccessibleDescription(checked_ ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    update();
}

void LegalConsentCheckbox::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const auto link = [&](const QString& anchor, const QString& label) {
        return QStringLiteral("<a href=\"%1\" style=\"text-decoration: none;\">"
                              "<span style=\"color: %2; font-weight: 700;\">%3</span></a>")
            .arg(anchor, colors.primary.name(), label.toHtmlEscaped());
    };
    const QString html = QStringLiteral("<span style=\"color: %1;\">%2 %3 %4 %5</span>")
                             .arg(colors.secondaryText.name(),
                                  texts.pick("我已阅读并同意", "I have read and agree to the").toHtmlEscaped(),
                                  link(kTermsAnchor, texts.pick("使用条款", "Terms of Use")),
                                  texts.pick("和", "and the").toHtmlEscaped(),
                                  link(kPrivacyAnchor, texts.pick("隐私政策", "Privacy Policy")));
    document_.setHtml(html);
    document_.setTextWidth(std::max(1, width() - kBox - kTextGap));
    setAccessibleName(document_.toPlainText());
    updateGeometry();
    update();
}

QRect LegalConsentCheckbox::boxRect() const
{
    const int lineHeight = QFontMetrics(appFont(kTextPixels)).height();
    return QRect(0, std::max(0, (lineHeight - kBox) / 2), kBox, kBox);
}

QPointF LegalConsentCheckbox::textOrigin() const
{
    return QPointF(kBox + kTextGap, 0);
}

int LegalConsentCheckbox::heightForWidth(int width) const
{
    const std::unique_ptr<QTextDocument> measure(document_.clone());
    measure->setTextWidth(std::max(1, width - kBox - kTextGap));
    return std::max(kBox, static_cast<int>(std::ceil(measure->size().height())));
}

QSize LegalConsentCheckbox::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void LegalConsentCheckbox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    document_.setTextWidth(std::max(1, width() - kBox - kTextGap));
}

QRectF LegalConsentCheckbox::linkRect(LegalDocumentKind kind) const
{
    const QString href = anchorOf(kind);
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
                continue;
            const QTextLayout* layout = block.layout();
            const int start = fragment.position() - block.position();
            const QTextLine line = layout->lineForTextPosition(start);
            if (!line.isValid())
                continue;
            const int end = std::min(start + fragment.length(), line.textStart() + line.textLength());
            const qreal left = line.cursorToX(start);
            const qreal right = line.cursorToX(end);
            const QPointF origin = textOrigin() + layout->position();
            return QRectF(origin.x() + left, origin.y() + line.y(), right - left, line.height());
        }
    }
    return QRectF();
}

QString LegalConsentCheckbox::anchorAt(const QPointF& point) const
{
    return document_.documentLayout()->anchorAt(point - textOrigin());
}

void LegalConsentCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QRectF box = QRectF(boxRect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (checked_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawRoundedRect(box, 5, 5);
        drawCheckMarkSymbol(painter, box.adjusted(2, 2, -2, -2), colors.onPrimary);
    } else {
        painter.setPen(QPen(colors.secondaryText, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 5, 5);
    }
    painter.translate(textOrigin());
    document_.drawContents(&painter);
}

void LegalConsentCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QString anchor = anchorAt(event->position());
    if (anchor == kTermsAnchor) {
        openLegalDocument(this, LegalDocumentKind::terms, tenantCode_);
    } else if (anchor == kPrivacyAnchor) {
        openLegalDocument(this, LegalDocumentKind::privacy, tenantCode_);
    } else if (toggle_) {
        toggle_();
    }
    event->accept();
}

void LegalConsentCheckbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && toggle_) {
        toggle_();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quillo
