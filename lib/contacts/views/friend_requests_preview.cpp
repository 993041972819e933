#include "lib/contacts/views/friend_requests_preview.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/models/user_summary.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quillo {

// Plain text wrapped at word boundaries into at most `maxLines` lines of the
// widget's width, the last one elided when the text goes on. Its height
// follows its width, so the card around it grows with its lines.
class LineCappedText : public QWidget {
public:
    LineCappedText(int maxLines, QFont font) : maxLines_(maxLines)
    {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setText(QString text)
    {
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    void setColor(QColor color)
    {
        color_ = color;
        update();
    }
    QStringList linesAt(int width) const
    {
        QStringList lines;
        if (text_.isEmpty() || width <= 0)
            return lines;
        QTextLayout layout(text_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == maxLines_ - 1) {
                // The last line allowed takes the rest of the text, elided.
                const QFontMetrics metrics(font());
                lines.append(metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }
    QStringList lines() const { return linesAt(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return static_cast<int>(linesAt(width).size()) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 240;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(color_);
        const QFontMetrics metrics(font());
        int y = 0;
        for (const QString& line : lines()) {
            painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
    }

private:
    int maxLines_;
    QString text_;
    QColor color_;
};

FriendRequestsPreview::FriendRequestsPreview(FriendRequestEntry request, std::function<void()> onAccept,
                                             std::function<void()> onDecline, QWidget* parent)
    : QFrame(parent), request_(std::move(request)), title_(new QLabel()),
      name_(new LineCappedText(kNameLines, appFont(15, QFont::DemiBold))),
      note_(new LineCappedText(kNoteLines, appFont(12))), decline_(new QPushButton()), accept_(new QPushButton())
{
    setObjectName(QStringLiteral("friendRequestsPreview"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    title_->setObjectName(QStringLiteral("friendRequestsTitle"));
    title_->setFont(appFont(13, QFont::DemiBold));
    layout->addWidget(title_);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    UserAvatarConfig avatar;
    avatar.name = userProfileName(request_.user);
    avatar.avatarUrl =
        request_.user->avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(request_.user->avatarUrl);
    avatar.size = 48;
    avatar.deleted = request_.user->deleted;
    row->addWidget(new UserAvatar(avatar));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    name_->setObjectName(QStringLiteral("friendRequestName"));
    name_->setText(userDisplayName(request_.user));
    note_->setObjectName(QStringLiteral("friendRequestNote"));
    // The request's note, else the sender's bio, else nothing.
    QString note = request_.message.value_or(QString()).trimmed();
    if (note.isEmpty())
        note = request_.user->bio.value_or(QString()).trimmed();
    note_->setText(note.simplified());
    note_->setVisible(!note_->text().isEmpty());
    texts->addWidget(name_);
    texts->addWidget(note_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    decline_->setObjectName(QStringLiteral("friendRequestDecline"));
    accept_->setObjectName(QStringLiteral("friendRequestAccept"));
    // Decline is a close symbol with its name as the tooltip.
    decline_->setText(QStringLiteral("\u2715"));
    decline_->setFixedSize(34, 34);
    accept_->setFixedHeight(34);
    accept_->setMinimumWidth(76);
    for (QPushButton* button : {decline_, accept_}) {
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(accept_, &QPushButton::clicked, this, [onAccept = std::move(onAccept)] {
        if (onAccept)
            onAccept();
    });
    connect(decline_, &QPushButton::clicked, this, [onDecline = std::move(onDecline)] {
        if (onDecline)
            onDecline();
    });
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
    applyColors();
}

QStringList FriendRequestsPreview::nameLines() const
{
    return name_->lines();
}

QStringList FriendRequestsPreview::noteLines() const
{
    return note_->lines();
}

void FriendRequestsPreview::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void FriendRequestsPreview::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("好友请求", "Friend requests").toUpper());
    decline_->setToolTip(texts.pick("拒绝", "Decline"));
    decline_->setAccessibleName(decline_->toolTip());
    accept_->setText(texts.pick("接受", "Accept"));
}

void FriendRequestsPreview::applyColors()
{
    // Style sheets change the palette themselves: apply once per theme.
    const int dark = isDarkTheme(nullptr) ? 1 : 0;
    if (dark == appliedTheme_)
        return;
    appliedTheme_ = dark;
    const AppThemeColors& colors = themeColorsOf(nullptr);
    setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QFrame#friendRequestsPreview { background: %1; border-radius: 14px; }")
            .arg(themed.surface.name());
    });
    setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    name_->setColor(colors.appBarText);
    note_->setColor(colors.secondaryText);
    setThemedStyleSheet(accept_, [=, this](const AppThemeColors& themed) { return filledButtonStyle(themed.primary); });
    decline_->setStyleSheet(outlinedButtonStyle());
}

}  // namespace quillo
