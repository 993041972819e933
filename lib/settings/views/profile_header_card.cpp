/*
 * Lays out the profile header and its photo badge and refreshes them from a config. setConfig()
 * stores the config, then passes its parts to the avatar, badge and labels; the name takes a
 * detour through layOutName(), which fits it to the label's present width and runs again on each
 * resize. Colours come by two routes: a style sheet for the card and its labels, and direct
 * painting for the badge.
 */
#include "lib/settings/views/profile_header_card.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/settings/views/profile_tab_symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QColor kOnlineGreen(0x22, 0xC5, 0x5E);

// Missing, empty and whitespace-only text all count as blank.
bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// The text in at most two lines of `width`, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width)
{
    // There is nothing to measure against without a width, so the text passes through unchanged; a
    // later resize fits it.
    if (width <= 0 || text.isEmpty())
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    // The line is filled when its width is set, so its length can be read only after this.
    first.setLineWidth(width);
    // Index of the first character that did not fit. If the first line takes 10 characters, rest
    // is 10: head keeps characters 0 to 9 and tail starts at 10. A text of 10 characters or fewer
    // is returned whole.
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest >= text.size())
        return text;
    const QString head = text.left(rest);
    const QString tail = QFontMetrics(font).elidedText(text.mid(rest), Qt::ElideRight, width);
    return head + QLatin1Char('\n') + tail;
}

}  // namespace

QString profileHeaderName(const std::optional<MyProfile>& profile)
{
    if (!profile)
        return {};
    if (!blank(profile->displayName))
        return *profile->displayName;
    if (!blank(profile->nickname))
        return *profile->nickname;
    return {};
}

ProfilePhotoBadge::ProfilePhotoBadge(QWidget* parent) : QWidget(parent), spinner_(new ActivitySpinner(12, 1.5, this))
{
    setObjectName(QStringLiteral("profilePhotoBadge"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    spinner_->setColor(QColor(Qt::white));
    // Centres the 12 px spinner in the 20 px badge: (20 - 12) / 2 puts it at 4, 4.
    spinner_->move((kSize - 12) / 2, (kSize - 12) / 2);
    spinner_->hide();
}

// The repaint is needed as well as the spinner, because paintEvent() leaves out the camera symbol
// during an upload.
void ProfilePhotoBadge::setUploading(bool uploading)
{
    uploading_ = uploading;
    spinner_->setVisible(uploading);
    update();
}

void ProfilePhotoBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = appThemeColors(AppAppearance::isDark() ? Brightness::Dark : Brightness::Light);
    // The ring has the card's surface colour, which sets the badge apart from the avatar beneath
    // it.
    painter.setPen(QPen(colors.surface, 2));
    painter.setBrush(brandAccentColor());
    // Half of the 2 px pen falls outside the ellipse, so the 1 px inset keeps the ring within the
    // widget.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (!uploading_)
        drawProfileTabSymbol(painter, ProfileTabSymbol::Camera, QRectF(rect()).adjusted(5, 5, -5, -5),
                             QColor(Qt::white));
}

void ProfilePhotoBadge::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Calling an empty std::function throws, so a badge without an action must stop here.
    if (uploading_ || !action_)
        return;
    action_();
}

ProfileHeaderCard::ProfileHeaderCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("profileHeaderCard"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    // The holder is 56 px square, 4 more than the avatar. The badge lands at 56 - 20 = 36 and so
    // reaches 4 px beyond the avatar's right and bottom edges without being clipped.
    auto* avatarHolder = new QWidget(this);
    avatarHolder->setFixedSize(kAvatarSize + 4, kAvatarSize + 4);
    UserAvatarConfig avatarConfig;
    avatarConfig.size = kAvatarSize;
    avatar_ = new UserAvatar(avatarConfig, avatarHolder);
    avatar_->setObjectName(QStringLiteral("profileAvatar"));
    badge_ = new ProfilePhotoBadge(avatarHolder);
    badge_->move(kAvatarSize + 4 - ProfilePhotoBadge::kSize, kAvatarSize + 4 - ProfilePhotoBadge::kSize);
    // Both are children of the holder; raising keeps the badge painted above the avatar and first
    // in line for clicks.
    badge_->raise();
    layout->addWidget(avatarHolder, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("profileName"));
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(appFont(18, QFont::DemiBold));
    name_->setMinimumWidth(0);
    // With the width hint ignored, a long name cannot widen the card; the layout sets the width
    // and the text is fitted to it.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name_);
    handle_ = new QLabel(this);
    handle_->setObjectName(QStringLiteral("profileHandle"));
    handle_->setTextFormat(Qt::PlainText);
    handle_->setFont(appFont(13));
    handle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(handle_);
    online_ = new QLabel(this);
    online_->setObjectName(QStringLiteral("profileOnlineBadge"));
    online_->setTextFormat(Qt::PlainText);
    online_->setFont(appFont(11, QFont::DemiBold));
    texts->addWidget(online_, 0, Qt::AlignLeft);
    layout->addLayout(texts, 1);

    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    retranslate();
    restyle();
}

void ProfileHeaderCard::setConfig(ProfileHeaderConfig config)
{
    // Must come first, since layOutName() and the lines below read config_.
    config_ = std::move(config);
    UserAvatarConfig avatarConfig = avatar_->config();
    avatarConfig.name = config_.name;
    avatarConfig.avatarUrl = config_.avatarUrl;
    // The avatar is reconfigured just when its name or URL differs, so a change of the upload flag
    // alone leaves it untouched.
    if (avatarConfig.name != avatar_->config().name || avatarConfig.avatarUrl != avatar_->config().avatarUrl)
        avatar_->setConfig(avatarConfig);
    badge_->setUploading(config_.uploadingAvatar);
    badge_->setAction(config_.onChangePhoto);
    handle_->setText(QStringLiteral("ID: @") + config_.handle);
    layOutName();
}

void ProfileHeaderCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layOutName();
}

// Starts from the full name in config_, not from the label, whose text may already be cut; that
// way a wider card brings the hidden part back.
void ProfileHeaderCard::layOutName()
{
    const QString shown = twoLines(config_.name, name_->font(), name_->width());
    if (name_->text() != shown)
        name_->setText(shown);
}

void ProfileHeaderCard::retranslate()
{
    online_->setText(appTextsOf(this).pick("在线", "Online"));
}

void ProfileHeaderCard::restyle()
{
    // The card carries its own style sheet, so its palette no longer tells the theme.
    setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
        // The selectors match the object names given in the constructor, so renaming one there
        // drops its style. The colours fill %1 to %5 in order. The badge background is
        // kOnlineGreen with alpha 0x26, 38 of 255 or about 15 percent.
        return QStringLiteral("QFrame#profileHeaderCard { background: %1; border-radius: 16px; }"
                              "QLabel#profileName { color: %2; }"
                              "QLabel#profileHandle { color: %3; }"
                              "QLabel#profileOnlineBadge { color: %4; background: %5; border-radius: 9px;"
                              " padding: 2px 8px; }")
            .arg(cssColor(themed.surface), cssColor(themed.appBarText), cssColor(themed.secondaryText),
                 cssColor(kOnlineGreen), cssColor(QColor(0x22, 0xC5, 0x5E, 0x26)));
    });
    // The badge picks its colours while painting, so it needs a repaint to follow the theme.
    badge_->update();
}

}  // namespace quillo
