/*
 * Shows a person as a round avatar in one of three looks, with an optional presence dot above it.
 * setConfig is the single entry for new data: it fixes the size, lets rebuild create or remove the
 * picture component, then places the dot. look decides between the deleted symbol, the picture and
 * the initials, and both rebuild and paintEvent follow it, so the widget paints nothing itself
 * while a picture is in place.
 */
#include "lib/app/widgets/components/user_avatar.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>

#include <cmath>

namespace quillo {
namespace {

const QColor kPresenceGreen(0x22, 0xC5, 0x5E);
const QColor kDeletedDark(0x2A, 0x30, 0x40);
const QColor kDeletedLight(0xE2, 0xE9, 0xF5);
const QColor kDeletedSymbolDark(0x7C, 0x85, 0x96);
const QColor kDeletedSymbolLight(0x8F, 0x9A, 0xB0);

bool hasUrl(const std::optional<QString>& url)
{
    // A URL made only of blanks counts as none, so such a person gets initials.
    return url && !url->trimmed().isEmpty();
}

}  // namespace

// The presence dot stands above the picture, so it is a widget of its own.
class UserAvatar::Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).pageBackground);
        painter.drawEllipse(box);
        painter.setBrush(kPresenceGreen);
        // The page-coloured disc stays visible as a 2 px ring, which sets the green dot apart from
        // the picture.
        painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    }
};

UserAvatar::UserAvatar(UserAvatarConfig config, QWidget* parent) : QWidget(parent)
{
    // Created before setConfig, which uses dot_ without a null check.
    dot_ = new Dot(this);
    dot_->setObjectName(QStringLiteral("presenceDot"));
    setConfig(std::move(config));
}

void UserAvatar::setConfig(UserAvatarConfig config)
{
    config_ = std::move(config);
    const int side = static_cast<int>(std::lround(config_.size));
    setFixedSize(side, side);
    rebuild();
    // At size 40 the dot's box starts at 28.8 and is 11.2 wide; toAlignedRect widens it to whole
    // pixels, 28 to 40.
    dot_->setGeometry(presenceDotRect(config_.size).toAlignedRect());
    dot_->setVisible(showsPresenceDot());
    // rebuild may just have added the picture, and a new child is stacked above older ones, so the
    // dot has to be raised afterwards.
    dot_->raise();
    update();
}

UserAvatar::Look UserAvatar::look() const
{
    // Deleted comes first: a deleted account shows the symbol even if a URL is still set, and
    // showsPresenceDot leaves its dot out too.
    if (config_.deleted)
        return Look::Deleted;
    if (hasUrl(config_.avatarUrl))
        return Look::Picture;
    return Look::Initials;
}

bool UserAvatar::showsPresenceDot() const
{
    return config_.showPresence && config_.online && !config_.deleted;
}

QString UserAvatar::initials() const
{
    return avatarInitials(config_.name);
}

int UserAvatar::gradientIndex() const
{
    // An index of 3 is used as it is; 7 or -1 is ignored and the name picks the gradient, as when
    // no index is set.
    if (config_.colorIndex && *config_.colorIndex >= 0 && *config_.colorIndex < 5)
        return *config_.colorIndex;
    return senderColorIndex(config_.name);
}

QRectF UserAvatar::presenceDotRect(qreal size)
{
    const qreal dot = size * 0.28;
    return QRectF(size - dot, size - dot, dot, dot);
}

void UserAvatar::rebuild()
{
    if (look() != Look::Picture) {
        // The QPointer turns null with the delete, which keeps image() true to the current look.
        delete image_.data();
        return;
    }
    AuthenticatedImageConfig imageConfig;
    imageConfig.url = *config_.avatarUrl;
    imageConfig.width = config_.size;
    imageConfig.height = config_.size;
    imageConfig.fit = ImageFit::Cover;
    imageConfig.circular = true;
    placeAvatarPicture(image_, this, imageConfig, QStringLiteral("userAvatarImage"));
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = config_.size;
    const QRectF box(0, 0, size, size);
    const bool dark = isDarkTheme(this);
    switch (look()) {
    case Look::Deleted: {
        const QColor fill = dark ? kDeletedDark : kDeletedLight;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        const qreal symbol = size * 0.48;
        // The disc's fill is passed along with the symbol's colour. At size 40 the symbol is 19.2
        // wide and starts at 10.4.
        drawCrossedPersonSymbol(painter, QRectF((size - symbol) / 2, (size - symbol) / 2, symbol, symbol),
                                dark ? kDeletedSymbolDark : kDeletedSymbolLight, fill);
        break;
    }
    case Look::Picture: break;  // the picture component paints itself
    case Look::Initials: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(avatarGradient(gradientIndex(), box));
        painter.drawEllipse(box);
        painter.setPen(Qt::white);
        // At size 40 this is 12.8, rounded to 13; the minimum of 1 keeps the pixel size valid for
        // tiny avatars.
        painter.setFont(appFont(std::max(1, static_cast<int>(std::lround(size * 0.32))), QFont::Bold));
        painter.drawText(box, Qt::AlignCenter, initials());
        break;
    }
    }
}

}  // namespace quillo
