#include "lib/screens/auth/auth_page_scaffold.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

class BackArrowButton : public QAbstractButton {
public:
    explicit BackArrowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("authBackButton"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(appTextsOf().pick("返回", "Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawBackArrowSymbol(painter, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22),
                            themeColorsOf(this).appBarText);
    }
};

}  // namespace

QAbstractButton* makeAuthBackButton(std::function<void()> action, QWidget* parent)
{
    auto* button = new BackArrowButton(parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
        else
            routerPopIfPossible();
    });
    return button;
}

AuthScrollBody::AuthScrollBody(const QList<QWidget*>& children, QWidget* footer, QWidget* parent)
    : QScrollArea(parent), column_(new QWidget()), footer_(footer)
{
    setObjectName(QStringLiteral("authScrollBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    column_->setObjectName(QStringLiteral("authScrollColumn"));
    column_->setAutoFillBackground(false);
    // The column is centred and capped in width; the footer stays at its foot.
    auto* outer = new QHBoxLayout(column_);
    outer->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    auto* inner = new QWidget(column_);
    inner->setObjectName(QStringLiteral("authScrollContent"));
    inner->setMaximumWidth(kMaxColumnWidth);
    outer->addStretch(1);
    outer->addWidget(inner, 100);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(16);
    for (QWidget* child : children)
        layout->addWidget(child);
    layout->addStretch(1);
    if (footer_)
        layout->addWidget(footer_);
    setWidget(column_);
}

AuthPageScaffold::AuthPageScaffold(const QList<QWidget*>& children, QWidget* footer, std::function<void()> back,
                                   QWidget* parent)
    : QWidget(parent), back_(makeAuthBackButton(std::move(back), this)), body_(new AuthScrollBody(children, footer))
{
    setObjectName(QStringLiteral("authPageScaffold"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(back_, 0, Qt::AlignLeft);
    layout->addWidget(body_, 1);
}

AuthTitleBlock::AuthTitleBlock(const QString& title, const QString& subtitle, int titlePixelSize, int weight,
                               Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), subtitle_(new QLabel(this))
{
    setObjectName(QStringLiteral("authTitleBlock"));
    title_->setObjectName(QStringLiteral("authTitle"));
    subtitle_->setObjectName(QStringLiteral("authSubtitle"));
    for (QLabel* label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(alignment);
    }
    title_->setFont(appFont(titlePixelSize, weight));
    subtitle_->setFont(appFont(14));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    setTexts(title, subtitle);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &AuthTitleBlock::applyColors);
    applyColors();
}

void AuthTitleBlock::setTexts(const QString& title, const QString& subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void AuthTitleBlock::applyColors()
{
    setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.appBarText.name());
    });
    setThemedStyleSheet(subtitle_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
}

AuthIconBadge::AuthIconBadge(QIcon icon, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), alignment_(alignment)
{
    setObjectName(QStringLiteral("authIconBadge"));
    setFixedHeight(kSize);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect AuthIconBadge::badgeRect() const
{
    int left = (width() - kSize) / 2;
    if (alignment_ & Qt::AlignLeft)
        left = 0;
    else if (alignment_ & Qt::AlignRight)
        left = width() - kSize;
    return QRect(left, 0, kSize, kSize);
}

void AuthIconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QColor tint = colors.primary;
    tint.setAlphaF(0.12);
    const QRect badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(badge, 18, 18);
    // The icon's shape filled with the accent colour.
    const QRect iconBox(badge.center().x() - kIconSize / 2 + 1, badge.center().y() - kIconSize / 2 + 1, kIconSize,
                        kIconSize);
    QPixmap shape = icon_.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF());
    if (shape.isNull())
        return;
    QPainter tintPainter(&shape);
    tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tintPainter.fillRect(shape.rect(), colors.primary);
    tintPainter.end();
    painter.drawPixmap(iconBox, shape);
}

}  // namespace quillo
