#include "lib/screens/auth/auth_primary_button.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quillo {

AuthPrimaryButton::AuthPrimaryButton(const QString& label, std::function<void()> action, bool busy, QWidget* parent)
    : QAbstractButton(parent), spinner_(new ActivitySpinner(22, 2.4, this))
{
    setObjectName(QStringLiteral("authPrimaryButton"));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_->setObjectName(QStringLiteral("authPrimaryButtonSpinner"));
    spinner_->setColor(QColor(Qt::white));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_ && !busy_)
            action_();
    });
    setAction(std::move(action));
    setBusy(busy);
}

void AuthPrimaryButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    setEnabled(static_cast<bool>(action_));
    update();
}

void AuthPrimaryButton::setBusy(bool busy)
{
    busy_ = busy;
    spinner_->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("busy") : QString());
    update();
}

void AuthPrimaryButton::setLabel(const QString& label)
{
    setText(label);
    update();
}

QSize AuthPrimaryButton::sizeHint() const
{
    return QSize(320, kHeight);
}

void AuthPrimaryButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void AuthPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Busy keeps the full background even though the button takes no click then.
    if (!isEnabled() && !busy_)
        painter.setOpacity(kDimmedOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
    if (hasFocus() && isEnabled()) {
        painter.setPen(QPen(colors.onPrimary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
    if (busy_)
        return;
    painter.setFont(appFont(16, QFont::DemiBold));
    painter.setPen(colors.onPrimary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

AuthFooterPrompt::AuthFooterPrompt(const QString& question, const QString& actionLabel, std::function<void()> action,
                                   QWidget* parent)
    : QWidget(parent), question_(new QLabel(this)), action_(new QPushButton(this))
{
    setObjectName(QStringLiteral("authFooterPrompt"));
    question_->setObjectName(QStringLiteral("authFooterQuestion"));
    question_->setTextFormat(Qt::PlainText);
    question_->setFont(appFont(14));
    action_->setObjectName(QStringLiteral("authFooterAction"));
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    connect(action_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(2);
    row->addStretch(1);
    row->addWidget(question_);
    row->addWidget(action_);
    row->addStretch(1);
    setTexts(question, actionLabel);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &AuthFooterPrompt::applyColors);
    applyColors();
}

void AuthFooterPrompt::setTexts(const QString& question, const QString& actionLabel)
{
    question_->setText(question);
    action_->setText(actionLabel);
}

void AuthFooterPrompt::applyColors()
{
    setThemedStyleSheet(question_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(action_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                              " font-size: 14px; font-weight: 700; min-height: 32px; padding: 0 4px; }")
            .arg(themed.primary.name());
    });
}

}  // namespace quillo
