#include "lib/screens/auth/otp_digit_box.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QValidator>

namespace quillo {

// Rewrites every edit of a box: only ASCII digits stay, and of those only
// the first, unless the box already held a digit and the edit would add a
// second, which keeps the box as it was.
class OtpDigitFilter : public QValidator {
public:
    explicit OtpDigitFilter(OtpDigitBox* box) : QValidator(box), box_(box) {}

    State validate(QString& input, int& position) const override
    {
        QString digits;
        for (const QChar c : input) {
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        }
        if (digits.size() > 1)
            digits = box_->held_.size() == 1 ? box_->held_ : digits.left(1);
        input = digits;
        position = static_cast<int>(input.size());
        return Acceptable;
    }

private:
    OtpDigitBox* box_;
};

OtpDigitBox::OtpDigitBox(int position, QWidget* parent) : QLineEdit(parent), position_(position)
{
    setObjectName(QStringLiteral("otpDigitBox%1").arg(position));
    setFixedSize(kWidth, kHeight);
    setAlignment(Qt::AlignCenter);
    setFont(appFont(22, QFont::Bold));
    setFrame(false);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setContextMenuPolicy(Qt::NoContextMenu);
    setValidator(new OtpDigitFilter(this));
    // A typed edit is told before the text change, so held_ is still the
    // text before it: a refused second digit, which leaves the text as it
    // was, moves no focus.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != held_)
            emit edited(text);
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        held_ = text;
        update();
    });
    const auto applyColors = [this] {
        setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; color: %1; }")
                .arg(themed.searchText.name());
        });
    };
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, applyColors);
    applyColors();
}

void OtpDigitBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void OtpDigitBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void OtpDigitBox::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        const bool focused = hasFocus();
        const qreal pen = focused ? 1.5 : 1.0;
        const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        QColor fill = colors.searchFill;
        if (holdsDigit()) {
            QColor tint = colors.primary;
            tint.setAlphaF(0.08);
            fill = tint;
        }
        painter.setPen(QPen(focused ? colors.primary : colors.line, pen));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12, 12);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace quillo
