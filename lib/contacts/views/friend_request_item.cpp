/*
 * Shows one friend request as a rounded card. The constructor creates just the widgets that the
 * entry and its direction call for and leaves the other pointers null; retranslate() and restyle()
 * then fill in texts and colours, skip the null ones, and run again when the language or theme
 * changes. The buttons only invoke the callbacks passed in, so what happens to the request is up
 * to the owner. Bio and message are cut to a number of lines that is worked out anew on each
 * resize.
 */
#include "lib/contacts/views/friend_request_item.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kAvatarSize = 48;
constexpr int kRadius = 12;

// An unset text and one of nothing but whitespace both come out empty, so the constructor needs a
// single test to leave out the label.
QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// A wrapped label cut to `lines` lines, the last one ending in an ellipsis.
class LineLimitedLabel : public QLabel {
public:
    LineLimitedLabel(QString text, int lines, QWidget* parent) : QLabel(parent), full_(std::move(text)), lines_(lines)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(full_);
    }
    QString fullText() const { return full_; }

protected:
    // The cut starts from full_ each time, not from the text shown, so a wider label regains its
    // words. Setting a text can lead to another resize; at the same width the result is the same,
    // and the comparison ends the cycle.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = limited(width());
        if (shown != text())
            setText(shown);
    }

private:
    QString limited(int width) const
    {
        // Nothing can be measured without a width, so the text stays whole until a real resize
        // arrives.
        if (width <= 0)
            return full_;
        const QFontMetrics metrics(font());
        // The height of 100000 leaves the box open downwards, so only the width limits the
        // wrapping and the result tells how tall the full text would be.
        const QRect whole = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, full_);
        // With a line spacing of 16 px and two lines, 32 px are allowed; a text that wraps to
        // three lines, about 48 px, is cut.
        if (whole.height() <= metrics.lineSpacing() * lines_)
            return full_;
        // Shorten until the text with its ellipsis fits the lines.
        QString cut = full_;
        // Drops one character at a time and measures again, so a long text in a narrow label costs
        // many measurements. Trimming keeps a space from standing before the ellipsis: "Hello w…"
        // is followed by "Hello…".
        while (!cut.isEmpty()) {
            cut.chop(1);
            const QString candidate = cut.trimmed() + QStringLiteral("…");
            const QRect box = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, candidate);
            if (box.height() <= metrics.lineSpacing() * lines_)
                return candidate;
        }
        // Reached when even the lone ellipsis is too tall for the limit.
        return QStringLiteral("…");
    }

    QString full_;
    int lines_;
};

}  // namespace

// Returns nothing for an entry without a creation time. The time is made local before its date is
// taken: 23:30 UTC on the 4th is already the 5th one hour further east.
std::optional<QString> FriendRequestItem::dateLine(const FriendRequestEntry& entry, bool incoming)
{
    if (!entry.createdAt)
        return std::nullopt;
    const AppLocalizations texts = appTextsOf();
    const QString date = texts.formattingLocale().toString(entry.createdAt->toLocalTime().date(), QLocale::ShortFormat);
    return (incoming ? texts.pick("收到于 ", "Received ") : texts.pick("发送于 ", "Sent ")) + date;
}

FriendRequestItem::FriendRequestItem(FriendRequestEntry entry, bool incoming, Actions actions, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), incoming_(incoming), title_(new QLabel(this))
{
    setObjectName(QStringLiteral("friendRequestItem"));
    const UserSummary& user = entry_.user;
    UserAvatarConfig avatar;
    avatar.name = userProfileName(user);
    avatar.avatarUrl = user->avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->avatarUrl);
    avatar.size = kAvatarSize;
    avatar.deleted = user->deleted;
    avatar_ = new UserAvatar(avatar, this);
    avatar_->setObjectName(QStringLiteral("friendRequestAvatar"));

    title_->setObjectName(QStringLiteral("friendRequestTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(16, QFont::Bold));

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(title_);
    const QString bio = trimmedOrEmpty(user->bio);
    if (!bio.isEmpty()) {
        bio_ = new LineLimitedLabel(bio, 2, this);
        bio_->setObjectName(QStringLiteral("friendRequestBio"));
        bio_->setFont(appFont(13));
        texts->addWidget(bio_);
    }
    const QString message = trimmedOrEmpty(entry_.message);
    if (!message.isEmpty()) {
        message_ = new LineLimitedLabel(message, 4, this);
        message_->setObjectName(QStringLiteral("friendRequestMessage"));
        message_->setFont(appFont(14));
        texts->addWidget(message_);
    }
    if (entry_.createdAt) {
        date_ = new QLabel(this);
        date_->setObjectName(QStringLiteral("friendRequestDate"));
        date_->setTextFormat(Qt::PlainText);
        date_->setFont(appFont(12));
        texts->addWidget(date_);
    }

    // The callback moves into the connection, and an empty one leaves the button without effect.
    // restyle() reads the "filled" property to choose between the two looks.
    const auto makeButton = [this](const char* name, bool filled, std::function<void()> onClick) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setProperty("filled", filled);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(36);
        button->setFont(appFont(14, QFont::DemiBold));
        connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
            if (onClick)
                onClick();
        });
        return button;
    };

    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    top->addWidget(avatar_, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addLayout(top);
    if (incoming_) {
        decline_ = makeButton("friendRequestDecline", false, std::move(actions.decline));
        accept_ = makeButton("friendRequestAccept", true, std::move(actions.accept));
        auto* buttons = new QHBoxLayout();
        // The avatar's 48 px plus the 12 px spacing: the buttons start 60 px in, level with the
        // text column above them.
        buttons->setContentsMargins(kAvatarSize + 12, 0, 0, 0);
        buttons->setSpacing(12);
        buttons->addWidget(decline_, 1);
        buttons->addWidget(accept_, 1);
        layout->addLayout(buttons);
    } else {
        // An outgoing request has a single button, which joins the top row beside the texts;
        // accept_ and decline_ stay null.
        recall_ = makeButton("friendRequestRecall", false, std::move(actions.recall));
        recall_->setMinimumWidth(88);
        top->addWidget(recall_, 0, Qt::AlignVCenter);
    }
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &FriendRequestItem::restyle);
    retranslate();
    restyle();
}

void FriendRequestItem::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(userDisplayName(entry_.user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English));
    // The whole line is composed again, since both its wording and its date format follow the
    // language. date_ exists only if the entry has a creation time.
    if (date_)
        date_->setText(dateLine(entry_, incoming_).value_or(QString()));
    if (accept_)
        accept_->setText(texts.pick("接受", "Accept"));
    if (decline_)
        decline_->setText(texts.pick("拒绝", "Decline"));
    if (recall_)
        recall_->setText(texts.pick("撤回", "Recall"));
}

void FriendRequestItem::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    for (QLabel* label : {bio_, message_, date_}) {
        if (label)
            label->setPalette(palette);
    }
    // Has to come after the loop, which gave the message the secondary colour along with the bio
    // and the date.
    if (message_) {
        QPalette strong = palette;
        strong.setColor(QPalette::WindowText, colors.dialogContent);
        message_->setPalette(strong);
    }
    // The radius of 18 is half the buttons' fixed height of 36, so their ends are fully round.
    const QString outlined = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                            " border-radius: 18px; padding: 0 16px; }")
                                 .arg(colors.appBarText.name(), colors.line.name());
    const QString filled = QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                          " border-radius: 18px; padding: 0 16px; }")
                               .arg(colors.primary.name(), colors.onPrimary.name());
    for (QPushButton* button : {accept_, decline_, recall_}) {
        if (button)
            button->setStyleSheet(button->property("filled").toBool() ? filled : outlined);
    }
    // The card's own colours are read in paintEvent(), so a repaint is enough for them.
    update();
}

// restyle() sets palettes on the labels, not on this widget, so it does not bring itself back
// here.
void FriendRequestItem::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled on the next turn: a theme change reaches this widget while the
    // application is still polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &FriendRequestItem::restyle, Qt::QueuedConnection);
}

void FriendRequestItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QPainterPath card;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(card, colors.surface);
    painter.setPen(QPen(colors.line, 1));
    painter.drawPath(card);
}

}  // namespace quillo
