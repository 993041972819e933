/*
 * Builds the centred logo image and the two-coloured product name, which rebuilds its markup when
 * the theme changes.
 */
#include "lib/screens/auth/brand_wordmark.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/svg_image_view.h"

#include <QVBoxLayout>

namespace quillo {

// The widget stretches across its parent at a fixed height, while the square image inside keeps
// its size and stays centred.
AuthLogo::AuthLogo(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("authLogo"));
    setFixedHeight(size);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* image = new SvgImageView(QString::fromLatin1(kResource), this);
    image->setObjectName(QStringLiteral("authLogoImage"));
    image->setFixedSize(size, size);
    image->setAccessibleName(BrandWordmark::kName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image, 0, Qt::AlignHCenter);
}

BrandWordmark::BrandWordmark(int pixelSize, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("brandWordmark"));
    setAlignment(Qt::AlignCenter);
    setFont(appFont(pixelSize, QFont::Bold));
    // The label's text is markup, so the plain name is given for screen readers.
    setAccessibleName(kName);
    // Fixed text of ours: rich text only to colour the last character.
    setTextFormat(Qt::RichText);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &BrandWordmark::applyColors);
    applyColors();
}

// The colours are written into the markup itself, so a theme change has to set the whole text
// again. The two spans together must spell kName.
void BrandWordmark::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setText(QStringLiteral("<span style=\"color:%1;\">维斯</span><span style=\"color:%2;\">聊</span>")
                .arg(colors.appBarText.name(), brandAccentColor().name()));
}

}  // namespace quillo
