/*
 * Previews a wallpaper, or the default look when there is no item, behind sample messages and
 * carries out the change once confirmed. The page builds its body in rebuildBody(), which runs
 * again on each changed signal of the controller, and the bar's two signals lead to leave() and
 * confirm(). The latter starts a detached task that asks in a dialog, awaits setWallpaper() and
 * closes the page with an outcome. While the dialog is open confirming_ blocks a second one;
 * during the change the controller's busy state does. An organization background that appears
 * meanwhile empties the body and closes the page with accessChanged.
 */
#include "lib/settings/wallpapers/views/chat_background_preview_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/settings/wallpapers/views/chat_background_sheet.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChatBackgroundPreviewPage");
constexpr int kNarrowWidth = 360;

// A picture frame with a hill and a sun: the wallpaper sign of the dialog.
QIcon wallpaperIcon(const QColor& color)
{
    // The coordinates below are pixels of this 48 by 48 canvas: the frame spans 7 to 41 across and
    // 9 to 39 down, so the hill's feet at y 35 stay inside it.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(roundStrokePen(color, 3));
    painter.drawRoundedRect(QRectF(7, 9, 34, 30), 5, 5);
    QPainterPath hill;
    hill.moveTo(9, 35);
    hill.lineTo(19, 24);
    hill.lineTo(26, 31);
    hill.lineTo(31, 26);
    hill.lineTo(39, 35);
    painter.drawPath(hill);
    painter.drawEllipse(QPointF(31, 17), 3, 3);
    return QIcon(pixmap);
}

QLabel* bubble(const QString& text, const QColor& fill, const QColor& ink, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(15));
    label->setContentsMargins(12, 8, 12, 8);
    // The lambda outlives this function, so it captures the colours by value. HexArgb keeps their
    // alpha, which a plain name() would drop.
    setThemedStyleSheet(label, [=](const AppThemeColors&) {
        return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 14px; }")
            .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb));
    });
    return label;
}

class SampleAvatar : public QWidget {
public:
    explicit SampleAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read at each paint, so a repaint after a theme change picks up the new colour.
        painter.setBrush(themeColorsOf(this).secondaryAccent);
        painter.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

ChatBackgroundConfirmBar::ChatBackgroundConfirmBar(bool isDefault, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatBackgroundConfirmBar"));
    // A QWidget subclass does not draw a style sheet background by itself; without this attribute
    // the rounded surface would be missing.
    setAttribute(Qt::WA_StyledBackground);
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
        // The id selector keeps this rule off the label and buttons inside the bar.
        return QStringLiteral("#chatBackgroundConfirmBar { background: %1; border-radius: 16px; }")
            .arg(themed.surface.name(QColor::HexArgb));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* note = new QLabel(
        texts.pick("聊天中的所有成员都会看到此背景。", "Everyone in this chat will see this background."), this);
    note->setObjectName(QStringLiteral("chatBackgroundConfirmNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(appFont(13));
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, colors.secondaryText);
    note->setPalette(notePalette);
    column->addWidget(note);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    cancel_ = new QPushButton(texts.pick("取消", "Cancel"), this);
    cancel_->setObjectName(QStringLiteral("chatBackgroundCancel"));
    confirm_ = new QPushButton(isDefault ? texts.pick("恢复", "Restore") : texts.pick("设置", "Set"), this);
    confirm_->setObjectName(QStringLiteral("chatBackgroundConfirm"));
    // Equal stretch gives both buttons the same share of the row.
    for (QPushButton* button : {cancel_, confirm_}) {
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(appFont(15, QFont::DemiBold));
        row->addWidget(button, 1);
    }
    setThemedStyleSheet(confirm_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; }"
                              "QPushButton:disabled { background: %3; }")
            .arg(themed.primary.name(), themed.onPrimary.name(), themed.line.name());
    });
    // setBusy() looks for exactly this prefix, a check and two spaces, and cuts three characters;
    // change both places together.
    confirm_->setText(QStringLiteral("\u2713  ") + confirm_->text());
    // A child of the button outside any layout, so setBusy() has to place it by hand.
    spinner_ = new ActivitySpinner(16, 2, confirm_);
    spinner_->setColor(colors.onPrimary);
    spinner_->hide();
    column->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &ChatBackgroundConfirmBar::cancelled);
    connect(confirm_, &QPushButton::clicked, this, &ChatBackgroundConfirmBar::confirmed);
}

void ChatBackgroundConfirmBar::setBusy(bool busy)
{
    // Both buttons lock together, so a running change can be neither repeated nor cancelled from
    // the bar.
    cancel_->setEnabled(!busy);
    confirm_->setEnabled(!busy);
    // The ring stands where the check was.
    QString label = confirm_->text();
    // The label is brought back to its bare word first, so repeated calls with the same value are
    // harmless. "✓  Set" loses its check here, the five spaces of the busy form go in trimmed(),
    // and both end as "Set".
    if (label.startsWith(QStringLiteral("\u2713  ")))
        label = label.mid(3);
    label = label.trimmed();
    confirm_->setText((busy ? QStringLiteral("     ") : QStringLiteral("\u2713  ")) + label);
    const QFontMetrics metrics(confirm_->font());
    const int textWidth = metrics.horizontalAdvance(confirm_->text());
    // Puts the ring just left of where the centred text begins: a button 200 wide with text 80
    // wide gives (200 - 80) / 2 - 2 = 58. Text wider than the button would give a negative place,
    // so 4 is the least. The sum uses the width at the time of the call.
    spinner_->move(std::max(4, (confirm_->width() - textWidth) / 2 - 2), (confirm_->height() - spinner_->height()) / 2);
    spinner_->setVisible(busy);
}

ChatBackgroundSampleConversation::ChatBackgroundSampleConversation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatBackgroundSample"));
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    column_ = new QVBoxLayout(this);
    column_->setSpacing(12);
    auto* chip = new QLabel(QStringLiteral("10:24"), this);
    chip->setObjectName(QStringLiteral("chatBackgroundSampleTime"));
    chip->setFont(appFont(12));
    chip->setContentsMargins(10, 3, 10, 3);
    setThemedStyleSheet(chip, [](const AppThemeColors& themed) {
        QColor chipFill = themed.surface;
        chipFill.setAlphaF(0.85);
        return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }")
            .arg(chipFill.name(QColor::HexArgb), themed.secondaryText.name());
    });
    column_->addWidget(chip, 0, Qt::AlignHCenter);
    const QColor incomingInk = colors.appBarText;
    // Capturing by reference works because the lambda is only called inside this constructor.
    // Bubbles are collected in bubbles_ so that resizeEvent() can cap their width; the time chip
    // is not among them.
    auto incoming = [&](const QString& text) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(new SampleAvatar(this), 0, Qt::AlignTop);
        QLabel* label = bubble(text, colors.surface, incomingInk, this);
        bubbles_.append(label);
        row->addWidget(label, 0, Qt::AlignLeft);
        row->addStretch(1);
        column_->addLayout(row);
    };
    incoming(texts.pick("周末一起去爬山吗？", "Shall we go hiking this weekend?"));
    auto* outRow = new QHBoxLayout();
    // The stretch comes before the bubble here and after it in the incoming rows, which is what
    // sets the two sides apart.
    outRow->addStretch(1);
    outgoing_ = bubble(texts.pick("好啊，几点出发？", "Sure, what time?"), colors.primary, colors.onPrimary, this);
    outgoing_->setObjectName(QStringLiteral("chatBackgroundSampleOutgoing"));
    bubbles_.append(outgoing_);
    outRow->addWidget(outgoing_, 0, Qt::AlignRight);
    column_->addLayout(outRow);
    incoming(texts.pick("早上8点，地铁站见", "8 AM, see you at the station"));
    // Takes the spare height, so the messages stay together at the top.
    column_->addStretch(1);
    // A first value from the width before layout; resizeEvent() sets the side margins again for
    // the real size.
    column_->setContentsMargins(sideMargin(), 16, sideMargin(), 16);
}

int ChatBackgroundSampleConversation::sideMargin() const
{
    // A width of 360 already gets 16; 359 gets 12.
    return width() >= kNarrowWidth ? 16 : 12;
}

void ChatBackgroundSampleConversation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = sideMargin();
    column_->setContentsMargins(margin, 16, margin, 16);
    // The share is taken of the width between the margins: 360 - 32 = 328 for a widget 360 wide,
    // 320 - 24 = 296 for one 320 wide. A widget narrower than its margins would give a negative
    // limit, hence the floor of 0 below.
    const int limit = static_cast<int>((width() - 2 * margin) * kOutgoingShare);
    for (QLabel* label : std::as_const(bubbles_))
        label->setMaximumWidth(std::max(0, limit));
}

// The preview's asynchronous steps: each holds the page only by a guard.
struct ChatBackgroundPreviewTasks {
    // Parameters are taken by value and so live in the coroutine's frame: the controller stays
    // alive through the waits even if the page goes, while self turns null. After each co_await
    // the page must be checked again before it is used.
    static QCoro::Task<void> confirm(QPointer<ChatBackgroundPreviewPage> self,
                                     std::shared_ptr<ConversationWallpaperController> controller,
                                     std::optional<ChatWallpaper> item)
    {
        const QVariant accessChanged = chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome::accessChanged);
        // Checked before asking, so nobody confirms a change that an organization background
        // already rules out.
        if (controller->hasOrganizationBackground()) {
            popPageWith(self, accessChanged);
            co_return;
        }
        const AppLocalizations texts = appTextsOf(self);
        // No item stands for going back to the default; it chooses the dialog's words, the id that
        // is sent and the outcome at the end.
        const bool isDefault = !item.has_value();
        ConfirmDialogRequest request(
            texts.pick("聊天背景", "Chat background"),
            texts.pick("聊天中的所有成员都会看到此背景。", "Everyone in this chat will see this background."),
            texts.pick("设置", "Set"));
        if (isDefault) {
            request.title = texts.pick("恢复默认背景", "Restore default background");
            request.confirmLabel = texts.pick("恢复", "Restore");
        }
        request.icon = wallpaperIcon(themeColorsOf(self).primary);
        // The controller is not busy while the dialog is open, so this flag is what keeps
        // confirm() from opening a second one.
        self->confirming_ = true;
        auto asking = showConfirmDialog(request);
        const bool confirmed = co_await std::move(asking);
        // Cleared ahead of the exits below, so a declined dialog leaves the page ready for another
        // try.
        if (self)
            self->confirming_ = false;
        if (!self || !isOnNavigator(self))
            co_return;
        // Comes before the look at the answer: a background set while the dialog was open closes
        // the page even if the user declined.
        if (controller->hasOrganizationBackground()) {
            popPageWith(self, accessChanged);
            co_return;
        }
        if (!confirmed)
            co_return;
        // Stays none for the default, which asks the controller to remove the wallpaper.
        std::optional<QString> wallpaperId;
        if (item)
            wallpaperId = item->id;
        auto setting = controller->setWallpaper(wallpaperId);
        const bool changed = co_await std::move(setting);
        // The page may have been destroyed or taken off the navigator during the request; its
        // result then has nowhere to go, and no toast is shown.
        if (!self || !isOnNavigator(self))
            co_return;
        if (changed) {
            ChatWallpaperChangeOutcome outcome = ChatWallpaperChangeOutcome::wallpaper;
            if (isDefault)
                outcome = ChatWallpaperChangeOutcome::restoreDefault;
            popPageWith(self, chatWallpaperOutcomeValue(outcome));
            co_return;
        }
        const std::optional<ApiError>& error = controller->changeError();
        // A change that was never taken (another one running, an organization
        // background meanwhile) has no error to tell.
        if (!error)
            co_return;
        const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        // errorMessageOf() may give no text, in which case the failure is not shown, but the
        // status below still counts.
        if (const std::optional<QString> text = errorMessageOf(error, fallback))
            showToast(*text);
        // 404 closes the page with libraryChanged and 403 with accessChanged, after the toast.
        // Another status, or none, leaves the page open so the user can try again with the same
        // item.
        const std::optional<int> status = error->statusCode();
        if (status == 404)
            popPageWith(self, chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome::libraryChanged));
        else if (status == 403)
            popPageWith(self, accessChanged);
    }
};

ChatBackgroundPreviewPage::ChatBackgroundPreviewPage(std::shared_ptr<ConversationWallpaperController> controller,
                                                     std::optional<ChatWallpaper> item, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), item_(std::move(item))
{
    setObjectName(QStringLiteral("chatBackgroundPreviewPage"));
    setFocusPolicy(Qt::StrongFocus);
    const AppLocalizations texts = appTextsOf(this);
    host_ = new QWidget();
    host_->setObjectName(QStringLiteral("chatBackgroundPreviewBody"));
    auto* hostColumn = new QVBoxLayout(host_);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    frame_ = new AppBackButton(texts.pick("预览", "Preview"), host_, QStringLiteral("/"), this);
    // The back button goes through leave(), which knows about a running change.
    frame_->backButton()->disconnect(frame_);
    connect(frame_->backButton(), &QAbstractButton::clicked, this, &ChatBackgroundPreviewPage::leave);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);
    // A page without a controller still works as an empty one: its body stays blank, busy() is
    // false, and the back button leaves.
    if (controller_)
        connect(controller_.get(), &ConversationWallpaperController::changed, this,
                &ChatBackgroundPreviewPage::onControllerChanged);
    // Needs host_ with its layout and frame_ in place, as it adds the layer to the one and sets
    // the back button of the other.
    rebuildBody();
    // checkClosing() acts only for the page on top of the navigator, which this one cannot be
    // while it is being constructed, so the check waits for the event loop.
    if (controller_ && controller_->hasOrganizationBackground())
        QTimer::singleShot(0, this, [this] { checkClosing(); });
    // Another language: the title and, unless a change runs, the sample and bar anew.
    new TextsWatcher(this, [this] {
        frame_->setTitle(appTextsOf(this).pick("预览", "Preview"));
        // rebuildBody() leaves an existing layer alone, so the texts are only built anew once
        // layer_ is null. During a change the old body stays, with its locked bar.
        if (layer_ && !busy()) {
            delete layer_;
            layer_ = nullptr;
        }
        rebuildBody();
    });
}

ChatBackgroundPreviewPage::~ChatBackgroundPreviewPage() = default;

QAbstractButton* ChatBackgroundPreviewPage::backButton() const
{
    return frame_->backButton();
}

bool ChatBackgroundPreviewPage::busy() const
{
    return controller_ && controller_->isBusy();
}

void ChatBackgroundPreviewPage::rebuildBody()
{
    // May be called at any time and handles three cases: with an organization background or no
    // controller the body is removed, with no layer it is built, and with a layer only the busy
    // state is brought up to date.
    const bool organization = !controller_ || controller_->hasOrganizationBackground();
    if (organization) {
        // Empty while an organization background is set.
        delete layer_;
        layer_ = nullptr;
        sample_ = nullptr;
        // Cleared along with the layer so that the busy update below skips the removed bar.
        bar_ = nullptr;
    } else if (!layer_) {
        auto* content = new QWidget();
        auto* contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 0, 16);
        sample_ = new ChatBackgroundSampleConversation(content);
        // The sample takes the spare height, which keeps the bar at the bottom.
        contentColumn->addWidget(sample_, 1);
        bar_ = new ChatBackgroundConfirmBar(!item_.has_value(), content);
        auto* barRow = new QHBoxLayout();
        barRow->setContentsMargins(16, 0, 16, 0);
        barRow->addWidget(bar_);
        contentColumn->addLayout(barRow);
        connect(bar_, &ChatBackgroundConfirmBar::cancelled, this, &ChatBackgroundPreviewPage::leave);
        connect(bar_, &ChatBackgroundConfirmBar::confirmed, this, &ChatBackgroundPreviewPage::confirm);
        // For the default look there is no item, so the layer gets no URL, only the page
        // background colour.
        std::optional<QString> url;
        if (item_)
            url = item_->url;
        layer_ = new ChatWallpaperLayer(url, controller_->cache(), themeColorsOf(this).pageBackground, content, host_);
        layer_->setObjectName(QStringLiteral("chatBackgroundPreviewLayer"));
        host_->layout()->addWidget(layer_);
    }
    const bool isBusy = busy();
    // Runs for a newly built bar too, so one made during a change starts out locked.
    if (bar_)
        bar_->setBusy(isBusy);
    frame_->backButton()->setEnabled(!isBusy);
}

void ChatBackgroundPreviewPage::onControllerChanged()
{
    // The body is emptied first, so nothing can be confirmed during the short time until the page
    // closes.
    rebuildBody();
    checkClosing();
}

void ChatBackgroundPreviewPage::checkClosing()
{
    // closing_ keeps several changed signals in a row from queueing several pops. A page that is
    // covered is left alone; the confirm task makes the same check itself when its dialog ends.
    if (closing_ || !controller_ || !isTopOfNavigator(this) || !controller_->hasOrganizationBackground())
        return;
    closing_ = true;
    const QPointer<ChatBackgroundPreviewPage> self(this);
    // The pop waits for the next turn of the event loop, because this may be running inside the
    // controller's changed signal.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Asked again, since the background may be gone or another page on top by now. In that
        // case closing_ is reset, otherwise a later organization background could no longer close
        // the page.
        if (self->controller_ && isTopOfNavigator(self) && self->controller_->hasOrganizationBackground())
            popPageWith(self, chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome::accessChanged));
        else
            self->closing_ = false;
    });
}

void ChatBackgroundPreviewPage::confirm()
{
    if (!controller_ || busy() || confirming_)
        return;
    // The task gets a guard and its own copies of the controller pointer and the item, so it does
    // not depend on the page's members while it waits.
    startDetached(ChatBackgroundPreviewTasks::confirm(QPointer<ChatBackgroundPreviewPage>(this), controller_, item_),
                  kTag, QStringLiteral("confirm"));
}

void ChatBackgroundPreviewPage::leave()
{
    // Leaving is refused during a change, so the page is still there to be closed with the
    // outcome.
    if (busy())
        return;
    // The empty value carries no outcome: the page was left without a change.
    popPageWith(this, QVariant());
}

}  // namespace quillo
