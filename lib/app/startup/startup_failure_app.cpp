/*
 * Builds a static view from a painted icon and one label, kept in the vertical middle by equal
 * stretches above and below. It uses no service and no stored setting, so it can be built when
 * start-up has failed. Qt's parent ownership frees the layout, icon and label with the view.
 */
#include "lib/app/startup/startup_failure_app.h"

#include "lib/app/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

// An exclamation mark in a circle outline, drawn so that it needs no icon font.
class ErrorIcon : public QWidget {
public:
    explicit ErrorIcon(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("startupFailureIcon"));
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = palette().color(QPalette::WindowText);
        const qreal stroke = 4.0;
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the box is inset by half the stroke: it starts at 6 and
        // is 36 wide, and the 4-pixel ring then covers 4 to 44 of the 48-pixel widget.
        painter.drawEllipse(QRectF(4 + stroke / 2, 4 + stroke / 2, 40 - stroke, 40 - stroke));
        painter.drawLine(QPointF(24, 14), QPointF(24, 27));
        // The dot is filled only; the pen would widen its radius from 2.2 to 4.2.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(24, 33.5), 2.2, 2.2);
    }
};

}  // namespace

StartupFailureApp::StartupFailureApp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupFailureApp"));
    // The app's light theme, whatever theme the user chose: the preferences
    // may be what failed.
    setPalette(appPalette(Brightness::Light));
    // As a child widget the view would otherwise let its parent's background show through.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(new ErrorIcon(this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* message = new QLabel(QString::fromUtf8(kMessage), this);
    message->setObjectName(QStringLiteral("startupFailureMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    QFont font = message->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    message->setFont(font);
    layout->addWidget(message);
    layout->addStretch(1);
}

}  // namespace quillo
