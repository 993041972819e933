/*
 * Shows the chat backgrounds a user can choose from as a three-column grid, and opens a preview
 * page for the tile that is clicked. The controller holds the state: its changed signal leads to
 * refresh(), which picks one of four bodies (empty, loading, error, grid), rebuilds the tiles if
 * the library differs and sets the selection. A click does not select anything by itself; it
 * pushes a preview and waits for its result, which then closes the picker, reloads the library or
 * does nothing. Once an organization background is set the picker empties itself and, when it is
 * the top page, leaves. Results travel between pages as strings in a QVariant, written and read by
 * the two outcome functions here.
 */
#include "lib/settings/wallpapers/views/chat_background_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/views/chat_background_preview_page.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_image.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChatBackgroundSheet");
// Width divided by height, used for the default tile and for backgrounds without a usable size. A
// tile 99 px wide with this shape is 150 px high.
constexpr qreal kDefaultShape = 0.66;
constexpr qreal kTileRadius = 12;
constexpr int kBadgeSize = 20;
constexpr int kPullDistance = 64;

// The grid's scroll area: dragging the grid down 64 px past its top, or a
// full wheel notch up while at the top, asks for a reload. One per pull.
class PullArea : public QScrollArea {
public:
    explicit PullArea(std::function<void()> onPull, QWidget* parent) : QScrollArea(parent), onPull_(std::move(onPull))
    {
        setObjectName(QStringLiteral("chatBackgroundGrid"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    // Watches the events and then hands every one to the base class, so normal scrolling goes on.
    // The position is read before the base class handles the event, so a wheel step that brings
    // the grid to its top does not yet count as one made at the top.
    bool viewportEvent(QEvent* event) override
    {
        const bool atTop = verticalScrollBar()->value() <= verticalScrollBar()->minimum();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Each press starts a new pull. The start position stays empty when the grid is not at
            // its top, so a drag that begins further down cannot ask for a reload even if it
            // reaches the top on the way.
            pulled_ = false;
            pressY_.reset();
            if (mouse->button() == Qt::LeftButton && atTop)
                pressY_ = qRound(mouse->position().y());
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Pressed at y = 100, the pull fires at y = 164. The flag then holds it back for the
            // rest of the drag, however far the pointer goes on.
            if (pressY_ && !pulled_ && qRound(mouse->position().y()) - *pressY_ >= kPullDistance) {
                pulled_ = true;
                onPull_();
            }
            break;
        }
        case QEvent::MouseButtonRelease: pressY_.reset(); break;
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->angleDelta().y() > 0 && atTop) {
                // Fine-grained wheels send a notch in parts, so the parts are added up: three
                // steps of 40 make 120 and fire once. A step down, or one made away from the top,
                // starts the sum again from zero.
                wheelUp_ += wheel->angleDelta().y();
                if (wheelUp_ >= 120) {
                    wheelUp_ = 0;
                    onPull_();
                }
            } else {
                wheelUp_ = 0;
            }
            break;
        }
        default: break;
        }
        return QScrollArea::viewportEvent(event);
    }

private:
    std::function<void()> onPull_;
    std::optional<int> pressY_;
    bool pulled_ = false;
    int wheelUp_ = 0;
};

// A cloud with a slash through it.
class CloudOffIcon : public QWidget {
public:
    explicit CloudOffIcon(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatBackgroundCloudOff"));
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The path is drawn in fixed coordinates for the 56 by 56 size set in the constructor, so
        // a change of one needs a change of the other. The colour is read at each paint and so
        // follows the theme.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = themeColorsOf(this).secondaryText;
        painter.setPen(roundStrokePen(color, 3));
        QPainterPath cloud;
        cloud.moveTo(14, 40);
        cloud.arcTo(QRectF(6, 26, 16, 14), 270, -180);
        cloud.arcTo(QRectF(14, 12, 24, 24), 160, -150);
        cloud.arcTo(QRectF(34, 22, 16, 18), 90, -180);
        cloud.closeSubpath();
        painter.drawPath(cloud);
        painter.drawLine(QPointF(10, 10), QPointF(46, 46));
    }
};

// A tile is announced as a button (not a check box) that carries its
// selected state.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(QWidget* tile) : QAccessibleWidget(tile, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // Taken from the tile's own selection and not from the button's checked flag, which a
        // click flips for a moment before the tile puts it back.
        state.checked = static_cast<const ChatBackgroundTile*>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Goes through click(), so a press from assistive technology takes the same path as the
        // mouse: the clicked signal and then openTile().
        if (action == pressAction())
            static_cast<ChatBackgroundTile*>(widget())->click();
    }
};

// Qt asks with the class name from the meta-object, namespace included, so the string must follow
// any renaming of the tile class. Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* tileAccessibleFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("quillo::ChatBackgroundTile") && object && object->isWidgetType())
        return new TileAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// The controller is taken by value, so the coroutine keeps it alive until the load ends, even when
// the picker is closed meanwhile.
QCoro::Task<void> loadLibraryForced(std::shared_ptr<ConversationWallpaperController> controller)
{
    auto loading = controller->loadLibrary(true);
    co_await std::move(loading);
}

}  // namespace

QVariant chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome outcome)
{
    return QVariant(toString(outcome));
}

// Reads back what chatWallpaperOutcomeValue() wrote. An invalid QVariant, as from a page closed
// without a result, and an unknown string both give none. The list must name each outcome: one
// left out would be read as no result.
std::optional<ChatWallpaperChangeOutcome> chatWallpaperOutcomeOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    for (const ChatWallpaperChangeOutcome outcome :
         {ChatWallpaperChangeOutcome::wallpaper, ChatWallpaperChangeOutcome::restoreDefault,
          ChatWallpaperChangeOutcome::accessChanged, ChatWallpaperChangeOutcome::libraryChanged}) {
        if (toString(outcome) == value.toString())
            return outcome;
    }
    return std::nullopt;
}

bool isOnNavigator(const QWidget* page)
{
    // The navigator keeps its pages in a stack widget; a popped or replaced
    // page is taken out of it at once (and deleted later).
    const auto* pages = page ? qobject_cast<const QStackedWidget*>(page->parentWidget()) : nullptr;
    return pages && pages->indexOf(const_cast<QWidget*>(page)) >= 0 && AppRouter::of(page);
}

bool isTopOfNavigator(const QWidget* page)
{
    // Being on top is not enough: the page must also still be in the navigator's stack, which
    // isOnNavigator() checks.
    const AppRouter* router = page ? AppRouter::of(page) : nullptr;
    return router && router->topPage() == page && isOnNavigator(page);
}

// The router's pop takes no page, so the page is first checked to be the top one; otherwise
// another page lying over it would be closed. Returns false, with nothing popped, if the page is
// covered, gone or the router cannot pop.
bool popPageWith(QWidget* page, const QVariant& value)
{
    if (!isTopOfNavigator(page))
        return false;
    AppRouter* router = AppRouter::of(page);
    if (!router->canPop())
        return false;
    router->pop(value);
    return true;
}

DefaultBackgroundSketch::DefaultBackgroundSketch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("defaultBackgroundSketch"));
    // The sketch covers its whole tile, so the mouse has to pass through it for the tile to get
    // the click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DefaultBackgroundSketch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const qreal w = width();
    const qreal h = height();
    // All sizes follow the tile, but a bar is at least 8 px thick. On a tile of 100 by 150 the
    // bars are 10.5 px thick with tops at 45, 66 and 87, and the accent bar runs from x = 43 to
    // 88.
    const qreal bar = std::max<qreal>(8, h * 0.07);
    const qreal side = w * 0.12;
    painter.setPen(Qt::NoPen);
    QColor incoming = colors.secondaryText;
    incoming.setAlphaF(0.35);
    painter.setBrush(incoming);
    painter.drawRoundedRect(QRectF(side, h * 0.3, w * 0.5, bar), bar / 2, bar / 2);
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(QRectF(w - side - w * 0.45, h * 0.3 + bar * 2, w * 0.45, bar), bar / 2, bar / 2);
    painter.setBrush(incoming);
    painter.drawRoundedRect(QRectF(side, h * 0.3 + bar * 4, w * 0.38, bar), bar / 2, bar / 2);
}

ChatBackgroundTile::ChatBackgroundTile(std::optional<ChatWallpaper> item, std::shared_ptr<ChatWallpaperCache> cache,
                                       bool selected, QString label, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), selected_(selected)
{
    setObjectName(QStringLiteral("chatBackgroundTile"));
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    // A static local runs its initializer once, so the first tile of the process installs the
    // factory and later tiles skip it.
    static const bool announced = [] {
        QAccessible::installFactory(&tileAccessibleFactory);
        return true;
    }();
    Q_UNUSED(announced);
    setAccessibleName(label);
    shape_ = ChatBackgroundSheet::shapeOf(item_);
    // Equal ends mean that a tile built as selected shows its badge at once, without fading in.
    from_ = to_ = selected ? 1.0 : 0.0;
    animation_ = new AnimationController(kAnimationMs, appAnimationClock(), this);
    connect(animation_, &AnimationController::valueChanged, this, [this] { update(); });
    const QColor fill = themeColorsOf(this).searchFill;
    if (item_) {
        image_ = new ChatWallpaperImage(std::move(cache), item_->url, fill, fill, this);
    } else {
        sketch_ = new DefaultBackgroundSketch(this);
    }
    // A click toggles a checkable button; the selection follows the controller only.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked != selected_)
            setChecked(selected_);
    });
}

ChatBackgroundTile::~ChatBackgroundTile() = default;

// Moves the tile to a new selection with a fade. Setting the present value again returns early,
// which matters because refresh() calls this for every tile on each change of the controller.
void ChatBackgroundTile::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    // Must come before to_, selected_ and the animation change, because selection() is worked out
    // from the running fade. A tile that is 0.4 selected when it loses its selection fades from
    // 0.4 to 0 and does not jump to 1 first.
    from_ = selection();
    to_ = selected ? 1.0 : 0.0;
    // Set before setChecked(), or the toggled handler would see a mismatch and undo the change.
    selected_ = selected;
    setChecked(selected);
    animation_->reset();
    animation_->start(AnimationController::Mode::Once);
    QAccessible::State state;
    // In this event the flag names which state changed, not its new value, so it is true for
    // deselecting as well. The new value is read from TileAccessible::state().
    state.checked = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
    update();
}

// How far the tile is selected, from 0 to 1. At rest it is the target; during a fade it lies
// between the ends, so from 1 to 0 at an animation value of 0.25 gives 0.75.
double ChatBackgroundTile::selection() const
{
    if (!animation_->isAnimating())
        return to_;
    return from_ + (to_ - from_) * animation_->value();
}

void ChatBackgroundTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (image_)
        image_->setGeometry(rect());
    if (sketch_)
        sketch_->setGeometry(rect());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    // The image is a child widget with a rectangular area of its own, which the tile's rounded
    // corners do not clip. The mask depends on the size, so it is made anew on each resize.
    if (image_)
        image_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void ChatBackgroundTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const double t = selection();
    const qreal border = borderWidth();
    if (sketch_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    }
    QColor line = colors.line;
    if (t > 0) {
        const QColor accent = colors.primary;
        // Blends each colour channel by the same share, so the border turns to the accent colour
        // in step with the badge.
        line = QColor::fromRgbF(line.redF() + (accent.redF() - line.redF()) * t,
                                line.greenF() + (accent.greenF() - line.greenF()) * t,
                                line.blueF() + (accent.blueF() - line.blueF()) * t);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(line, border));
    // A pen draws half its width on each side of the path. Moving the path in by that half keeps
    // the whole border inside the widget.
    const qreal inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kTileRadius, kTileRadius);
    if (t <= 0)
        return;
    // The check badge, fading in with the selection.
    painter.setOpacity(t);
    // Sits 6 px from the top and right edges: on a tile 110 px wide it spans x = 84 to 104.
    const QRectF badge(width() - kBadgeSize - 6, 6, kBadgeSize, kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawEllipse(badge);
    painter.setPen(roundStrokePen(colors.onPrimary, 2));
    const QPointF c = badge.center();
    painter.drawPolyline(QPolygonF({c + QPointF(-4.5, 0.5), c + QPointF(-1.5, 3.5), c + QPointF(4.5, -3)}));
}

// The picker's asynchronous steps: each holds the page only by a guard.
struct ChatBackgroundSheetTasks {
    // Runs from the click until the preview is closed. The page may be deleted during the wait, so
    // it is held by a QPointer, while the controller and the item are the coroutine's own copies.
    static QCoro::Task<void> openPreview(QPointer<ChatBackgroundSheet> self,
                                         std::shared_ptr<ConversationWallpaperController> controller,
                                         std::optional<ChatWallpaper> item)
    {
        AppRouter* router = AppRouter::of(self);
        if (!router)
            co_return;
        auto* preview = new ChatBackgroundPreviewPage(controller, std::move(item));
        auto previewing = router->pushPage(preview);
        const QVariant result = co_await std::move(previewing);
        // Cleared before the result is looked at, so that a preview left without a result also
        // lets the next click open one.
        if (self)
            self->opening_ = false;
        // The page may still exist and yet be out of the navigator, since a popped page is deleted
        // later. Its result then no longer matters.
        if (!self || !isOnNavigator(self))
            co_return;
        const std::optional<ChatWallpaperChangeOutcome> outcome = chatWallpaperOutcomeOf(result);
        if (!outcome)
            co_return;
        switch (*outcome) {
        case ChatWallpaperChangeOutcome::accessChanged: popPageWith(self, QVariant()); break;
        case ChatWallpaperChangeOutcome::libraryChanged: self->reload(); break;
        // The preview's result is passed on unchanged, so whoever opened the picker can read it
        // with chatWallpaperOutcomeOf().
        case ChatWallpaperChangeOutcome::wallpaper:
        case ChatWallpaperChangeOutcome::restoreDefault: popPageWith(self, result); break;
        }
    }
};

ChatBackgroundSheet::ChatBackgroundSheet(std::shared_ptr<ConversationWallpaperController> controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chatBackgroundSheet"));
    setAutoFillBackground(true);
    const AppLocalizations texts = appTextsOf(this);
    stack_ = new QStackedWidget();
    frame_ = new AppBackButton(texts.pick("聊天背景", "Chat background"), stack_, QStringLiteral("/"), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);

    emptyView_ = new QWidget(stack_);
    stack_->addWidget(emptyView_);

    loadingView_ = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loadingView_);
    loadingColumn->addStretch(1);
    auto* spinner = new ActivitySpinner(28, 2.5, loadingView_);
    spinner->setObjectName(QStringLiteral("chatBackgroundLoading"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    stack_->addWidget(loadingView_);

    errorView_ = new QWidget(stack_);
    auto* errorColumn = new QVBoxLayout(errorView_);
    errorColumn->setContentsMargins(32, 0, 32, 0);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new CloudOffIcon(errorView_), 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorView_);
    errorText_->setObjectName(QStringLiteral("chatBackgroundError"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setFont(appFont(15));
    errorColumn->addWidget(errorText_);
    retry_ = new QPushButton(texts.pick("重试", "Retry"), errorView_);
    retry_->setObjectName(QStringLiteral("chatBackgroundRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setMinimumHeight(40);
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
    stack_->addWidget(errorView_);

    // The area does not resize its widget by itself, so layoutTiles() gives the grid its size.
    gridArea_ = new PullArea([this] { pullToReload(); }, stack_);
    grid_ = new QWidget();
    grid_->setObjectName(QStringLiteral("chatBackgroundTiles"));
    gridArea_->setWidget(grid_);
    // The tiles are laid out by the viewport's width, which can change while the page keeps its
    // size, for example when the vertical scroll bar appears.
    gridArea_->viewport()->installEventFilter(this);
    stack_->addWidget(gridArea_);

    // Comes after all the views are built, because it runs refresh() at once, which switches the
    // stack and may fill the grid.
    setController(std::move(controller));
    new TextsWatcher(this, [this] { retranslate(); });
}

void ChatBackgroundSheet::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    frame_->setTitle(texts.pick("聊天背景", "Chat background"));
    retry_->setText(texts.pick("重试", "Retry"));
    // Tile 0 is the default, so tile i shows library entry i - 1 and is numbered i. The labels
    // must stay the same as those made in rebuildTiles().
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
        QString label = texts.pick("默认", "Default");
        if (i > 0)
            label = texts.pick("背景 %1", "Chat background %1").arg(i);
        tiles_[i]->setAccessibleName(label);
    }
    // Renews the error text too, which is put together there in the current language.
    refresh();
}

ChatBackgroundSheet::~ChatBackgroundSheet()
{
    // The controller is shared and can outlive the page. The child widgets are deleted by the
    // QWidget destructor, after this class's members are gone, so both ways back into this class
    // are cut first.
    disconnect(controllerConnection_);
    gridArea_->viewport()->removeEventFilter(this);
}

bool ChatBackgroundSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridArea_->viewport() && event->type() == QEvent::Resize)
        layoutTiles();
    return QWidget::eventFilter(watched, event);
}

// Replaces the controller and shows its state at once. The same controller is ignored while its
// connection stands; the connection is part of the test so that a first call with null still goes
// through and shows the empty body.
void ChatBackgroundSheet::setController(std::shared_ptr<ConversationWallpaperController> controller)
{
    if (controller == controller_ && controllerConnection_)
        return;
    disconnect(controllerConnection_);
    controller_ = std::move(controller);
    if (controller_)
        controllerConnection_ = connect(controller_.get(), &ConversationWallpaperController::changed, this,
                                        &ChatBackgroundSheet::onControllerChanged);
    shownLibrary_.clear();
    onControllerChanged();
}

qreal ChatBackgroundSheet::tileWidthFor(qreal available)
{
    // Three columns have two gaps between them and a margin on each side. A viewport narrower than
    // these gives 0, not a negative width.
    return std::max<qreal>(0, (available - 2 * kSideMargin - 2 * kGap) / 3);
}

qreal ChatBackgroundSheet::shapeOf(const std::optional<ChatWallpaper>& item)
{
    if (!item || !item->width || !item->height || *item->width <= 0 || *item->height <= 0)
        return kDefaultShape;
    // Keeps very tall or wide images from breaking up the grid: 1080 by 1920 is 0.5625 and becomes
    // 0.58, 1600 by 1200 is 1.33 and becomes 0.9, and 900 by 1200 stays at 0.75.
    return std::clamp(*item->width / *item->height, 0.58, 0.9);
}

void ChatBackgroundSheet::onControllerChanged()
{
    refresh();
    checkClosing();
}

// Brings the whole page in line with the controller and can be called at any time, also without a
// controller.
void ChatBackgroundSheet::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    Body body = Body::empty;
    if (controller_ && !controller_->hasOrganizationBackground()) {
        const ChatWallpaperLibraryStatus status = controller_->libraryStatus();
        // Loading and failure fill the page only while there is nothing to show. With a library
        // already present the grid stays in view during a reload and after a failed one.
        const bool empty = controller_->library().isEmpty();
        if (empty && status == ChatWallpaperLibraryStatus::loading)
            body = Body::loading;
        else if (empty && status == ChatWallpaperLibraryStatus::failed)
            body = Body::error;
        else
            body = Body::grid;
    }
    body_ = body;
    switch (body) {
    case Body::empty: stack_->setCurrentWidget(emptyView_); break;
    case Body::loading: stack_->setCurrentWidget(loadingView_); break;
    case Body::error: {
        const QString unable = texts.pick("无法加载聊天背景", "Unable to load chat backgrounds");
        ErrorMessageOptions options;
        options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        // None: the error was already shown to the user.
        errorText_->setText(errorMessageOf(controller_->libraryError(), unable, options).value_or(unable));
        stack_->setCurrentWidget(errorView_);
        break;
    }
    case Body::grid:
        // Tiles are rebuilt only for a different library, so other changes keep them and their
        // running fades. The second test covers the first showing of an empty library, which
        // equals the empty shownLibrary_ but still needs its default tile.
        if (controller_->library() != shownLibrary_ || tiles_.isEmpty())
            rebuildTiles();
        stack_->setCurrentWidget(gridArea_);
        break;
    }
    // The selection follows the controller.
    if (controller_) {
        const std::optional<QString> current = controller_->wallpaperId();
        for (ChatBackgroundTile* tile : std::as_const(tiles_)) {
            const std::optional<ChatWallpaper>& item = tile->item();
            // No wallpaper id means that the default tile is selected. An id that is not in the
            // library leaves all tiles unselected.
            tile->setSelected(item ? current == item->id : !current.has_value());
        }
    }
}

void ChatBackgroundSheet::rebuildTiles()
{
    // The tiles are deleted at once, so no pointer to one may be kept across a rebuild. The click
    // handlers carry a position instead.
    qDeleteAll(tiles_);
    tiles_.clear();
    shownLibrary_ = controller_->library();
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<QString> current = controller_->wallpaperId();
    auto add = [this, &current](std::optional<ChatWallpaper> item, const QString& label) {
        const bool selected = item ? current == item->id : !current.has_value();
        auto* tile = new ChatBackgroundTile(item, controller_->cache(), selected, label, grid_);
        // Read before the append, so it is the index this tile is about to get.
        const int position = static_cast<int>(tiles_.size());
        connect(tile, &QAbstractButton::clicked, this, [this, position] { openTile(position); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        tiles_.append(tile);
    };
    add(std::nullopt, texts.pick("默认", "Default"));
    for (qsizetype i = 0; i < shownLibrary_.size(); ++i)
        add(shownLibrary_[i], texts.pick("背景 %1", "Chat background %1").arg(i + 1));
    layoutTiles();
}

// Places the tiles in rows of three. Each tile keeps its own shape, and the tallest one sets the
// row's height: widths of 100 with shapes 0.66, 0.9 and 0.58 give heights of about 152, 111 and
// 172, so the next row starts 172 plus a gap further down.
void ChatBackgroundSheet::layoutTiles()
{
    const qreal available = gridArea_->viewport()->width();
    const qreal tileWidth = tileWidthFor(available);
    qreal top = kGap;
    for (qsizetype row = 0; row * 3 < tiles_.size(); ++row) {
        qreal rowHeight = 0;
        for (qsizetype column = 0; column < 3 && row * 3 + column < tiles_.size(); ++column) {
            ChatBackgroundTile* tile = tiles_[row * 3 + column];
            const qreal left = kSideMargin + column * (tileWidth + kGap);
            const qreal height = tileWidth / tile->shape();
            tile->setLogicalWidth(tileWidth);
            tile->setGeometry(QRectF(left, top, tileWidth, height).toRect());
            rowHeight = std::max(rowHeight, height);
        }
        top += rowHeight + kGap;
    }
    // As wide as the viewport, so nothing needs to scroll sideways. The height is what gives the
    // scroll area its range.
    grid_->setFixedSize(qRound(available), qRound(top + kGap));
}

void ChatBackgroundSheet::openTile(int position)
{
    // The flag opening_ stops a quick second click from pushing a second preview while the first
    // is open.
    if (!controller_ || controller_->isBusy() || controller_->hasOrganizationBackground() || opening_)
        return;
    if (position < 0 || position >= tiles_.size())
        return;
    opening_ = true;
    // The item is copied into the coroutine, so a rebuild that deletes this tile during the
    // preview does no harm.
    startDetached(ChatBackgroundSheetTasks::openPreview(QPointer<ChatBackgroundSheet>(this), controller_,
                                                        tiles_[position]->item()),
                  kTag, QStringLiteral("openPreview"));
}

void ChatBackgroundSheet::pullToReload()
{
    reload();
}

void ChatBackgroundSheet::reload()
{
    if (!controller_ || controller_->hasOrganizationBackground())
        return;
    startDetached(loadLibraryForced(controller_), kTag, QStringLiteral("loadLibrary"));
}

// Closes the page once an organization background is set. While a preview covers the picker
// nothing happens here, and openPreview() deals with the preview's result after it closes.
void ChatBackgroundSheet::checkClosing()
{
    if (closing_ || !controller_ || !isTopOfNavigator(this) || !controller_->hasOrganizationBackground())
        return;
    // Further changes of the controller before the timer fires must not start a second close.
    closing_ = true;
    const QPointer<ChatBackgroundSheet> self(this);
    // After the frame: the check runs again then, and only then the page goes.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->controller_ && isTopOfNavigator(self) && self->controller_->hasOrganizationBackground())
            popPageWith(self, chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome::accessChanged));
        else
            self->closing_ = false;
    });
}

void ChatBackgroundSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget is shown again each time it comes back into view, for example after a preview. The
    // flag keeps those from fetching the library again.
    if (firstFrameDone_)
        return;
    firstFrameDone_ = true;
    const QPointer<ChatBackgroundSheet> self(this);
    // After the first frame; every opening fetches the library again.
    QTimer::singleShot(0, this, [self] {
        if (self && self->controller_ && !self->controller_->hasOrganizationBackground())
            self->reload();
    });
}

void ChatBackgroundSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

}  // namespace quillo
