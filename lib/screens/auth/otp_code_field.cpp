#include "lib/screens/auth/otp_code_field.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillo {

OtpCodeField::OtpCodeField(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("otpCodeField"));
    setFixedHeight(kBoxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit_->setObjectName(QStringLiteral("otpCodeInput"));
    edit_->setMaxLength(kLength);
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
    edit_->setProperty("autofillHint", QString::fromLatin1(kAutofillHint));
    edit_->setFrame(false);
    // The boxes show the text; the field itself draws nothing.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px;"
                                        " color: transparent; selection-background-color: transparent;"
                                        " selection-color: transparent; }"));
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    connect(edit_, &QLineEdit::cursorPositionChanged, this, [this] {
        // The caret is not drawn; it always sits at the end.
        if (edit_->cursorPosition() != edit_->text().size())
            edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
    });
}

int OtpCodeField::outlinedBox() const
{
    if (!edit_->hasFocus())
        return -1;
    return std::min(static_cast<int>(edit_->text().size()), kLength - 1);
}

QRect OtpCodeField::boxRect(int index) const
{
    const int box = std::max(0, (width() - kGap * (kLength - 1)) / kLength);
    return QRect(index * (box + kGap), 0, box, kBoxHeight);
}

void OtpCodeField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    edit_->setGeometry(rect());
}

bool OtpCodeField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            edit_->setFocus(Qt::MouseFocusReason);
            edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OtpCodeField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const QString text = edit_->text();
    const int outlined = outlinedBox();
    painter.setFont(appFont(22, QFont::DemiBold));
    for (int i = 0; i < kLength; ++i) {
        const QRectF box = QRectF(boxRect(i)).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(i == outlined ? QPen(colors.primary, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(colors.searchFill);
        painter.drawRoundedRect(box, 14, 14);
        if (i < text.size()) {
            painter.setPen(colors.searchText);
            painter.drawText(box, Qt::AlignCenter, text.mid(i, 1));
        }
    }
}

}  // namespace quillo
