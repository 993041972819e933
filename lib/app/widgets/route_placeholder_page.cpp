/*
 * Shows a route's name and location in the middle of a page, with a Back button that pops the
 * router. The button's visibility is decided afresh at each show event, while its text follows the
 * application's language signal.
 */
#include "lib/app/widgets/route_placeholder_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"

#include <QVBoxLayout>

namespace quillo {

RoutePlaceholderPage::RoutePlaceholderPage(const QString& routeName, const QString& location, QWidget* parent)
    : QWidget(parent), routeName_(routeName), title_(new QLabel(this)), detail_(new QLabel(this)),
      back_(new QPushButton(this))
{
    setObjectName(QStringLiteral("routePlaceholderPage"));
    setProperty("routeName", routeName);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    title_->setObjectName(QStringLiteral("routePlaceholderTitle"));
    // Plain text keeps QLabel from detecting rich text, so markup characters in a route name
    // appear as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setText(routeName);
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    detail_->setObjectName(QStringLiteral("routePlaceholderLocation"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setText(location);
    detail_->setAlignment(Qt::AlignCenter);
    back_->setObjectName(QStringLiteral("routePlaceholderBack"));
    connect(back_, &QPushButton::clicked, this, [this]() {
        if (AppRouter* router = AppRouter::of(this))
            router->pop();
    });
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addSpacing(16);
    layout->addWidget(back_, 0, Qt::AlignCenter);
    layout->addStretch(1);
    connect(&AppAppearance::instance(), &AppAppearance::textsChanged, this, &RoutePlaceholderPage::retranslate);
    // The signal reports only later changes, so this call gives the button its first text.
    retranslate();
}

void RoutePlaceholderPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    AppRouter* router = AppRouter::of(this);
    // The button appears only if this page is on top and there is something to go back to; without
    // a router it stays hidden.
    back_->setVisible(router && router->canPop() && router->topPage() == this);
}

void RoutePlaceholderPage::retranslate()
{
    back_->setText(appTextsOf(this).pick("返回", "Back"));
}

}  // namespace quillo
