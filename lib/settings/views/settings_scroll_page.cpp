/*
 * Builds a scrolling column under an app bar and keeps its title, texts and colours up to date.
 * The constructor makes the widgets with an empty title; finish() then sets the title, connects
 * the language and theme updates and applies both once.
 */
#include "lib/settings/views/settings_scroll_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {

SettingsScrollPage::SettingsScrollPage(QWidget* parent) : QWidget(parent)
{
    scroll_ = new QScrollArea();
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(scroll_);
    column_->setObjectName(QStringLiteral("settingsScrollColumn"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(16, 12, 16, 24);
    columnLayout_->setSpacing(8);
    scroll_->setWidget(column_);
    frame_ = new AppBackButton(QString(), scroll_, QStringLiteral("/"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

// Calls pure virtual methods, so it belongs in the subclass's constructor, after the widgets that
// retranslate() and restyle() touch have been made.
void SettingsScrollPage::finish()
{
    new TextsWatcher(this, [this] {
        frame_->setTitle(titleText(appTextsOf(this)));
        retranslate();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] {
        restyleFrame();
        restyle();
    });
    frame_->setTitle(titleText(appTextsOf(this)));
    retranslate();
    restyleFrame();
    restyle();
}

// The background is captured as a string, so this has to run again on each theme change. It runs
// before the subclass's restyle(), which can therefore build on the frame's colours.
void SettingsScrollPage::restyleFrame()
{
    const QString background = themeColorsOf(this).pageBackground.name();
    setThemedStyleSheet(scroll_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QScrollArea#settingsScroll { background: %1; }").arg(background);
    });
    setThemedStyleSheet(column_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#settingsScrollColumn { background: %1; }").arg(background);
    });
    frame_->update();
}

}  // namespace quillo
