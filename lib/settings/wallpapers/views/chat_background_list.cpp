/*
 * Shows a settings row that is recomputed as a whole from its controller, and runs the picker flow
 * for a page. The constructor builds the widgets once; after that the controller's changed signal
 * and a language change both lead to refresh(), which sets tappable_. The mouse handlers obey that
 * flag and keep pressed_, which paintEvent() turns into a shade. openChatBackgroundPicker() does
 * not touch the row: it pushes a page, awaits its result and reports it in a toast.
 */
#include "lib/settings/wallpapers/views/chat_background_list.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_background_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quillo {
namespace {

constexpr int kRowHeight = 56;
constexpr int kIconSize = 20;
constexpr int kSpinnerSize = 16;

QLabel* rowLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    // Plain text keeps Qt from reading a string as rich text. An invalid colour, as the title
    // passes, leaves the label's own palette in place.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(size, weight));
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

bool libraryPending(const ConversationWallpaperController& controller)
{
    // Loading with no items is pending, but loading with three items is not, so a reload does not
    // take the value away from a filled row. A status other than idle or loading ends the wait
    // even when the library is empty.
    const ChatWallpaperLibraryStatus status = controller.libraryStatus();
    return controller.library().isEmpty() &&
           (status == ChatWallpaperLibraryStatus::idle || status == ChatWallpaperLibraryStatus::loading);
}

}  // namespace

bool chatBackgroundEntryVisible(bool allowChatBackground,
                                const std::shared_ptr<ConversationWallpaperController>& controller)
{
    if (!allowChatBackground || !controller || controller->hasOrganizationBackground())
        return false;
    // An empty library that is still idle or loading keeps the entry, since items may yet arrive.
    return !(controller->libraryStatus() == ChatWallpaperLibraryStatus::ready && controller->library().isEmpty());
}

ChatBackgroundList::ChatBackgroundList(std::shared_ptr<ConversationWallpaperController> controller, QIcon icon,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("chatBackgroundList"));
    setFixedHeight(kRowHeight);
    const AppLocalizations texts = appTextsOf(this);
    const QColor secondary = themeColorsOf(this).secondaryText;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(12);
    // Added even without an icon, so the title starts at the same place either way.
    auto* iconView = new QLabel(this);
    iconView->setFixedSize(kIconSize, kIconSize);
    if (!icon.isNull())
        iconView->setPixmap(icon.pixmap(kIconSize, kIconSize));
    row->addWidget(iconView);
    title_ = rowLabel(texts.pick("聊天背景", "Chat background"), 15, QFont::DemiBold, QColor(), this);
    // The stretch gives the title the spare width and pushes the rest to the right edge.
    row->addWidget(title_, 1);
    spinner_ = new ActivitySpinner(kSpinnerSize, 2, this);
    row->addWidget(spinner_);
    value_ = rowLabel(QString(), 13, QFont::Normal, secondary, this);
    value_->setObjectName(QStringLiteral("chatBackgroundValue"));
    row->addWidget(value_);
    chevron_ = rowLabel(QStringLiteral("\u203A"), 18, QFont::Normal, secondary, this);
    row->addWidget(chevron_);
    if (controller_)
        connect(controller_.get(), &ConversationWallpaperController::changed, this, [this] { refresh(); });
    new TextsWatcher(this, [this] { refresh(); });
    // Has to come after all labels and the ring exist, because refresh() uses them without
    // checking.
    refresh();
}

void ChatBackgroundList::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    // A missing controller also gives false: the row then shows the ring and takes no taps.
    tappable_ = controller_ && !libraryPending(*controller_);
    spinner_->setVisible(!tappable_);
    value_->setVisible(tappable_);
    chevron_->setVisible(tappable_);
    QString value = texts.pick("默认", "Default");
    // Worked out even while the value label is hidden; the accessible description stays empty
    // until the row is tappable.
    if (controller_ && controller_->wallpaperId())
        value = texts.pick("已设置", "Applied");
    value_->setText(value);
    title_->setText(texts.pick("聊天背景", "Chat background"));
    setAccessibleName(texts.pick("聊天背景", "Chat background"));
    setAccessibleDescription(tappable_ ? value : QString());
    setCursor(tappable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The row greys out while it takes no taps.
    for (QLabel* label : findChildren<QLabel*>())
        label->setEnabled(tappable_);
    // Drops a press that began before the row went pending, so its release runs nothing and the
    // shade goes away.
    if (!tappable_)
        pressed_ = false;
    update();
}

void ChatBackgroundList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !tappable_)
        return;
    pressed_ = true;
    update();
}

void ChatBackgroundList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    update();
    // Releasing any button ends the press, but only the left one, let go inside the row, counts as
    // a tap. The action runs last, with the row's own state already settled.
    if (event->button() == Qt::LeftButton && tappable_ && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

void ChatBackgroundList::paintEvent(QPaintEvent*)
{
    if (!pressed_)
        return;
    // Children paint after their parent, so the half-transparent shade lies behind the labels.
    QPainter painter(this);
    QColor shade = themeColorsOf(this).line;
    shade.setAlphaF(0.5);
    painter.fillRect(rect(), shade);
}

QCoro::Task<void> openChatBackgroundPicker(QWidget* page, std::shared_ptr<ConversationWallpaperController> controller)
{
    if (!page || !controller || controller->hasOrganizationBackground())
        co_return;
    AppRouter* router = AppRouter::of(page);
    if (!router)
        router = AppRouter::instance();
    if (!router)
        co_return;
    // The page may be destroyed while the picker is open, so only a guard is kept across the wait.
    const QPointer<QWidget> shown(page);
    auto* sheet = new ChatBackgroundSheet(controller);
    auto picking = router->pushPage(sheet);
    const QVariant result = co_await std::move(picking);
    const std::optional<ChatWallpaperChangeOutcome> outcome = chatWallpaperOutcomeOf(result);
    // A picker closed without an outcome gives no toast, and neither does a page that is gone,
    // since the texts are looked up through it.
    if (!shown || !outcome)
        co_return;
    // Read after the wait: the language may have changed meanwhile.
    const AppLocalizations texts = appTextsOf(shown);
    QString done = texts.pick("已设置聊天背景", "Chat background updated");
    if (*outcome == ChatWallpaperChangeOutcome::restoreDefault)
        done = texts.pick("已恢复默认聊天背景", "Default background restored");
    showToast(done);
}

}  // namespace quillo
