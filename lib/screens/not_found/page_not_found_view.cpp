/*
 * Shows a centred icon, title, explanation and a button that leads to the chats. The constructor
 * builds the layout once without texts or colours; retranslate and restyle fill those in, first at
 * its end and then again on each change signalled by AppAppearance. Both can run repeatedly
 * because they only overwrite what is there.
 */
#include "lib/screens/not_found/page_not_found_view.h"
#include "lib/app/widgets/components/component_theme.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/svg_image_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

PageNotFoundView::PageNotFoundView(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), message_(new QLabel(this)), home_(new QPushButton(this))
{
    setObjectName(QStringLiteral("pageNotFoundView"));
    // Makes Qt fill the widget with the palette's Window colour, which restyle sets; without it
    // that colour would not be painted here.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // This stretch and the equal one after the button share the spare height, which keeps the
    // block vertically centred.
    layout->addStretch(1);
    auto* icon = new SvgImageView(QStringLiteral(":/assets/icons/broken_link.svg"), this);
    icon->setObjectName(QStringLiteral("notFoundIcon"));
    icon->setFixedSize(72, 72);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    title_->setObjectName(QStringLiteral("notFoundTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    layout->addSpacing(8);
    message_->setObjectName(QStringLiteral("notFoundMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont messageFont = message_->font();
    messageFont.setPixelSize(15);
    message_->setFont(messageFont);
    layout->addWidget(message_);
    layout->addSpacing(32);
    home_->setObjectName(QStringLiteral("notFoundHomeButton"));
    home_->setFixedHeight(44);
    home_->setMinimumWidth(160);
    home_->setCursor(Qt::PointingHandCursor);
    home_->setFocusPolicy(Qt::StrongFocus);
    // Passing this as context ends the connection together with the view, although the lambda
    // captures nothing.
    connect(home_, &QPushButton::clicked, this, []() { goToChats(); });
    layout->addWidget(home_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Texts and theme are separate signals, so a language change does not rebuild the styles and a
    // theme change does not set the texts again.
    connect(&AppAppearance::instance(), &AppAppearance::textsChanged, this, &PageNotFoundView::retranslate);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &PageNotFoundView::restyle);
    restyle();
    retranslate();
}

void PageNotFoundView::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("页面不存在", "Page not found"));
    message_->setText(
        texts.pick("该页面不存在，或链接已失效。", "This page doesn't exist or the link is no longer valid."));
    home_->setText(texts.pick("返回首页", "Back to home"));
}

void PageNotFoundView::restyle()
{
    const ShellColors& colors = currentShellColors();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    setPalette(palette);
    // The lambda asks for the current colours when it is run instead of keeping the ones read
    // above, so a later run gives the colour of the theme then in force.
    setThemedStyleSheet(title_, [=, this](const AppThemeColors&) {
        return QStringLiteral("color: %1;").arg(cssColor(currentShellColors().title));
    });
    setThemedStyleSheet(message_, [=, this](const AppThemeColors&) {
        return QStringLiteral("color: %1;").arg(cssColor(currentShellColors().content));
    });
    // This style is a finished string, so a new accent colour reaches the button only when restyle
    // runs again.
    home_->setStyleSheet(filledButtonStyle(brandAccentColor()));
}

}  // namespace quillo
