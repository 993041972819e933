/*
 * Shows the user's groups and keeps the page in step with a shared view model: its `changed`
 * signal, a search edit or a change of language runs rebuild(), which picks one page of the stack
 * and hands the list its lines. Loads start at the first show, from the retry button, a pull or a
 * scroll near the end, and after a pushed route has answered. They run as detached coroutines that
 * hold the view model by shared_ptr and the page by QPointer, since the page can be destroyed
 * while they wait. The destructor disposes the view model, and the coroutines test for that before
 * they load again.
 */
#include "lib/groups/views/my_groups_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/asset_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/contacts/views/contacts_group_row.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[MyGroupsScreen]");
const QString kBackIcon = QStringLiteral(":/assets/icons/contacts_groups_back.svg");
const QString kPlusIcon = QStringLiteral(":/assets/icons/contacts_groups_plus.svg");
const QString kClearIcon = QStringLiteral(":/assets/icons/find_user_clear.svg");
// Goes to assetImage() and has no ":/" prefix; the three above are opened as Qt resources by
// QSvgRenderer and need it.
const QString kEmptyIcon = QStringLiteral("assets/icons/contacts_groups_empty.svg");
// Equal to MyGroupsListView::kPullDistance, so the pages without a list react to the same drag as
// the list; change both together.
constexpr int kPullDistance = 64;

// An icon of the top bar or the field, tinted in the theme's text colour.
class TintedIconButton : public QAbstractButton {
public:
    TintedIconButton(QString resource, int box, int icon, QWidget* parent)
        : QAbstractButton(parent), resource_(std::move(resource)), box_(box), icon_(icon)
    {
        setFixedSize(box, box);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a click does not move the focus onto it.
        setFocusPolicy(Qt::TabFocus);
    }
    bool secondary = false;
    QSize sizeHint() const override { return QSize(box_, box_); }

protected:
    // The icon is drawn into an image of its own, recoloured there and then laid on the button.
    // Recolouring on the widget itself would also affect what is already painted behind the icon.
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors& colors = themeColorsOf(this);
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels, then given the ratio, so drawing goes on in logical units: a 22
        // px icon at ratio 2 is a sharp 44 px image.
        QImage image(QSize(icon_, icon_) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn below.
            QPainter shape(&image);
            QSvgRenderer renderer(resource_);
            renderer.render(&shape, QRectF(0, 0, icon_, icon_));
            // SourceIn keeps the alpha of what the SVG drew and takes the colour of the fill, so
            // the file's own colours do not matter.
            shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shape.fillRect(QRectF(0, 0, icon_, icon_), secondary ? colors.searchIcon : colors.appBarText);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pressed circle comes before the icon, or it would cover it.
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.searchFill);
            painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        // Centred: a 22 px icon in a 40 px box starts at 9, 9.
        painter.drawImage(QPointF((width() - icon_) / 2.0, (height() - icon_) / 2.0), image);
    }

private:
    QString resource_;
    int box_;
    int icon_;
};

// Four placeholder cards of group rows under the slide shimmer.
class MyGroupsSkeleton : public ShimmerSurface {
public:
    static constexpr int kCards = 4;
    explicit MyGroupsSkeleton(QWidget* parent) : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface, parent)
    {
        setObjectName(QStringLiteral("myGroupsPlaceholders"));
    }

protected:
    void paintBones(QPainter& painter, const QSize& size) override
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // 16 px stay free at each side, so 360 px give cards of 328 px; a surface narrower than 32
        // px gives 0, not a negative width.
        const int width = std::max(0, size.width() - 32);
        for (int i = 0; i < kCards; ++i) {
            // Each card starts one row height plus a 12 px gap below the one before, the first at
            // 12.
            const QRectF card(16, 12 + i * (ContactsGroupRow::kHeight + 12), width, ContactsGroupRow::kHeight);
            painter.drawRoundedRect(card, 14, 14);
        }
    }
};

// Waits until the chat route answers and reloads whatever the answer is. The parameters are taken
// by value, so they live in the coroutine's frame while it is suspended.
QCoro::Task<void> openChatAndReload(QPointer<MyGroupsScreen> screen, std::shared_ptr<MyGroupsViewModel> viewModel,
                                    QVariant extra)
{
    const QString location = QStringLiteral("/group-chat");
    auto pushed = pushRoute(location, extra);
    co_await std::move(pushed);
    // Both can have changed during the wait: the page may be gone, and the shared_ptr keeps the
    // view model in memory without telling whether it is still in use.
    if (!screen || viewModel->isDisposed())
        co_return;
    co_await viewModel->loadFirstPage();
}

// Like openChatAndReload(), but the answer decides: a reload follows only when the route closed
// with a GroupConversation.
QCoro::Task<void> createGroupAndReload(QPointer<MyGroupsScreen> screen, std::shared_ptr<MyGroupsViewModel> viewModel)
{
    const QString location = QStringLiteral("/new-group");
    auto pushed = pushRoute(location);
    const QVariant answer = co_await std::move(pushed);
    if (!screen || viewModel->isDisposed())
        co_return;
    // Backing out of the flow answers nothing: the list stays as it is.
    if (answer.metaType() != QMetaType::fromType<GroupConversation>())
        co_return;
    co_await viewModel->loadFirstPage();
}

// Given to the chat as its refresh callback. The weak pointer lets the view model go when the page
// does; once locked, it is held until the load ends.
QCoro::Task<void> reloadIfOpen(std::weak_ptr<MyGroupsViewModel> weak)
{
    const std::shared_ptr<MyGroupsViewModel> viewModel = weak.lock();
    if (!viewModel || viewModel->isDisposed())
        co_return;
    co_await viewModel->loadFirstPage();
}

// Plain text format makes a label show markup characters as they are, where QLabel would otherwise
// guess at rich text.
QLabel* plainLabel(const char* name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

}  // namespace

// Builds the widgets once and without their texts, which retranslate() fills in. Both
// retranslate() and rebuild() reach into nearly all of the widgets, so they run last.
MyGroupsScreen::MyGroupsScreen(MyGroupsServices services, QWidget* parent)
    : QWidget(parent), viewModel_(MyGroupsViewModel::make(std::move(services)))
{
    setObjectName(QStringLiteral("myGroupsScreen"));
    back_ = new TintedIconButton(kBackIcon, 40, 22, this);
    back_->setObjectName(QStringLiteral("myGroupsBack"));
    connect(back_, &QAbstractButton::clicked, this, [] { routerPopIfPossible(); });
    title_ = plainLabel("myGroupsTitle", 17, QFont::Bold, this);
    title_->setAlignment(Qt::AlignCenter);
    plus_ = new TintedIconButton(kPlusIcon, 40, 22, this);
    plus_->setObjectName(QStringLiteral("myGroupsPlus"));
    connect(plus_, &QAbstractButton::clicked, this, &MyGroupsScreen::openCreateGroup);

    auto* clear = new TintedIconButton(kClearIcon, 32, 18, nullptr);
    // Set through the typed local, as clear_ is a plain QAbstractButton pointer without this
    // field.
    clear->secondary = true;
    clear_ = clear;
    clear_->setObjectName(QStringLiteral("myGroupsSearchClear"));
    SearchFieldOptions options;
    // The handler ends in rebuild(), which uses stack_ and list_, so the field's text must not
    // change before those exist.
    options.onChanged = [this](const QString& text) {
        viewModel_->setSearchText(text);
        rebuild();
    };
    options.suffix = clear_;
    search_ = new SearchField(std::move(options), this);
    search_->setObjectName(QStringLiteral("myGroupsSearch"));
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        search_->setText(QString());
        // Applied even when the field already read empty.
        viewModel_->setSearchText(QString());
        rebuild();
    });

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("myGroupsBody"));
    placeholders_ = new MyGroupsSkeleton(stack_);

    retryPage_ = new QWidget(stack_);
    retryPage_->setObjectName(QStringLiteral("myGroupsRetryPage"));
    retry_ = new QPushButton(retryPage_);
    retry_->setObjectName(QStringLiteral("myGroupsRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    connect(retry_, &QPushButton::clicked, this, &MyGroupsScreen::refresh);
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryLayout->addWidget(retry_, 0, Qt::AlignCenter);

    list_ = new MyGroupsListView(stack_);
    connect(list_, &MyGroupsListView::refreshRequested, this, &MyGroupsScreen::refresh);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MyGroupsScreen::onScrolled);

    emptyPage_ = new QWidget(stack_);
    emptyPage_->setObjectName(QStringLiteral("myGroupsEmptyPage"));
    auto* emptyIcon = assetImage(kEmptyIcon, 96, 96, emptyPage_);
    emptyIcon->setObjectName(QStringLiteral("myGroupsEmptyIcon"));
    emptyTitle_ = plainLabel("myGroupsEmptyTitle", 16, QFont::DemiBold, emptyPage_);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyMessage_ = plainLabel("myGroupsEmptyMessage", 13, QFont::Normal, emptyPage_);
    emptyMessage_->setAlignment(Qt::AlignCenter);
    emptyMessage_->setWordWrap(true);
    create_ = new QPushButton(emptyPage_);
    create_->setObjectName(QStringLiteral("myGroupsCreate"));
    create_->setCursor(Qt::PointingHandCursor);
    create_->setFont(appFont(15, QFont::DemiBold));
    create_->setMinimumSize(160, 44);
    connect(create_, &QPushButton::clicked, this, &MyGroupsScreen::openCreateGroup);
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    emptyLayout->setSpacing(12);
    // The free height is shared one part above to two below, which puts the block higher than the
    // middle.
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyMessage_);
    emptyLayout->addSpacing(8);
    emptyLayout->addWidget(create_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);

    stack_->addWidget(placeholders_);
    stack_->addWidget(retryPage_);
    stack_->addWidget(list_);
    stack_->addWidget(emptyPage_);
    // The pages without a list are pulled too.
    for (QWidget* page : {placeholders_, retryPage_, emptyPage_})
        page->installEventFilter(this);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    bar->addWidget(plus_);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(16, 0, 16, 4);
    searchRow->addWidget(search_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(searchRow);
    layout->addWidget(stack_, 1);

    connect(viewModel_.get(), &ViewModelBase::changed, this, &MyGroupsScreen::rebuild);
    // Section titles and the "No results found" line are made in itemsNow(), so new texts need a
    // rebuild() besides retranslate().
    new TextsWatcher(this, [this] {
        retranslate();
        rebuild();
    });
    // The lines carry no colours, so a new theme needs fresh palettes and a repaint, but no
    // rebuild().
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] {
        retranslate();
        update();
        list_->viewport()->update();
    });
    retranslate();
    rebuild();
}

// Coroutines may still hold the view model after the page is gone; disposing it here is what makes
// them stop at their isDisposed() checks.
MyGroupsScreen::~MyGroupsScreen()
{
    viewModel_->dispose();
}

// A show event comes again whenever the page is shown anew; started_ limits the first load to the
// first of them.
void MyGroupsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // After the first frame: the language the app shows, then the first page.
    QPointer<MyGroupsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->viewModel_->isDisposed())
            return;
        // The language is set before the load starts, so the first page is already asked for with
        // it.
        self->viewModel_->setLanguageCode(currentLanguageCode());
        startDetached(self->viewModel_->loadFirstPage(), kTag, QStringLiteral("First page"));
    });
}

// The retry button and both kinds of pull end here. While the model keeps its rows they stay on
// screen, as rebuild() shows placeholders only when there are none.
void MyGroupsScreen::refresh()
{
    startDetached(viewModel_->loadFirstPage(), kTag, QStringLiteral("Refresh"));
}

// Sets the fixed texts and the colours together. It runs again at each change of language or
// theme, so it may only overwrite, not add.
void MyGroupsScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    back_->setAccessibleName(texts.pick("返回", "Back"));
    title_->setText(texts.pick("我的群聊", "My groups"));
    plus_->setAccessibleName(texts.pick("创建群组", "Create group"));
    plus_->setToolTip(plus_->accessibleName());
    clear_->setAccessibleName(texts.pick("清除", "Clear"));
    search_->setHint(texts.pick("搜索群聊", "Search groups"));
    retry_->setText(texts.pick("重试", "Retry"));
    emptyTitle_->setText(texts.pick("还没有群聊", "No groups yet"));
    emptyMessage_->setText(
        texts.pick("创建或加入群聊后，会显示在这里", "Create or join a group and it will appear here"));
    create_->setText(texts.pick("创建群组", "Create group"));
    // Both roles are set because labels draw their text with WindowText and buttons with
    // ButtonText.
    const auto tint = [](QWidget* widget, const QColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    };
    tint(title_, colors.appBarText);
    tint(emptyTitle_, colors.appBarText);
    tint(emptyMessage_, colors.secondaryText);
    tint(retry_, colors.primary);
    // The radius of 22 is half the minimum height of 44, which gives the button round ends.
    setThemedStyleSheet(create_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral(
                   "QPushButton#myGroupsCreate { background: %1; color: %2; border: none; border-radius: 22px;"
                   " padding: 0 24px; }")
            .arg(themed.primary.name(), themed.onPrimary.name());
    });
}

// Turns the sections into the flat lines of the list. Two created groups a and b and one joined
// group d, with a page loading, give the keys h:created, c:a, c:b, gap, h:joined, j:d, more. Keys
// must be unique and stay the same between calls, since the model matches old and new lines by
// them.
QList<MyGroupsItem> MyGroupsScreen::itemsNow() const
{
    const AppLocalizations texts = appTextsOf(this);
    const MyGroupSections sections = viewModel_->sections();
    QList<MyGroupsItem> items;
    // rebuild() calls this only when the model has rows, so empty sections mean that the search
    // leaves none of them. The early return also leaves out the loading line.
    if (sections.isEmpty()) {
        MyGroupsItem none;
        none.kind = MyGroupsItem::Kind::NoResults;
        none.key = QStringLiteral("none");
        none.text = texts.pick("未找到结果", "No results found");
        items << none;
        return items;
    }
    // The cast only serves to make the QPointer; the page is touched later, when a line is tapped,
    // and by then it may be gone.
    QPointer<MyGroupsScreen> self(const_cast<MyGroupsScreen*>(this));
    const auto section = [&](const QList<MyGroupRow>& rows, bool created) {
        if (rows.isEmpty())
            return;
        MyGroupsItem header;
        header.kind = MyGroupsItem::Kind::Header;
        header.key = created ? QStringLiteral("h:created") : QStringLiteral("h:joined");
        // Counts the rows in this section now, so the number can grow as further pages arrive.
        header.text =
            (created ? texts.pick("我创建的 · ", "Created by me · ") : texts.pick("我加入的 · ", "Joined by me · ")) +
            QString::number(rows.size());
        items << header;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            MyGroupsItem item;
            item.kind = MyGroupsItem::Kind::Group;
            // The prefix keeps the two sections apart: a group that moves from one to the other is
            // removed and inserted, not changed in place.
            item.key = (created ? QStringLiteral("c:") : QStringLiteral("j:")) + rows[i].group->id;
            item.row = rows[i];
            item.index = static_cast<int>(i);
            item.inCreatedSection = created;
            // Copied for the handler, because `rows` belongs to the local `sections` and does not
            // outlive this call.
            const MyGroupRow row = rows[i];
            item.onTap = [self, row] {
                if (self)
                    self->openGroup(row);
            };
            items << item;
        }
    };
    section(sections.createdByMe, true);
    // The gap separates two sections, so one section alone gets none.
    if (!sections.createdByMe.isEmpty() && !sections.joinedByMe.isEmpty()) {
        MyGroupsItem gap;
        gap.kind = MyGroupsItem::Kind::Gap;
        gap.key = QStringLiteral("gap");
        items << gap;
    }
    section(sections.joinedByMe, false);
    if (viewModel_->loadingMore()) {
        MyGroupsItem more;
        more.kind = MyGroupsItem::Kind::LoadingMore;
        more.key = QStringLiteral("more");
        items << more;
    }
    return items;
}

// Chooses the body by asking first whether there are rows. It looks at rows(), not sections(), so
// a search without a match stays on the list and shows its line there. With rows present a failed
// refresh keeps the list; Retry needs a failure and no rows.
void MyGroupsScreen::rebuild()
{
    const MyGroupsViewModel& model = *viewModel_;
    clear_->setVisible(!model.searchText().isEmpty());
    // Before the first load has begun nothing is loading yet, and !loaded() keeps the placeholders
    // up instead of the empty page. Loading is tested before failure, so a retry shows
    // placeholders again.
    if (model.rows().isEmpty() && (model.loading() || !model.loaded()))
        body_ = Body::Placeholders;
    else if (model.rows().isEmpty() && model.loadFailed())
        body_ = Body::Retry;
    else if (!model.rows().isEmpty())
        body_ = Body::List;
    else
        body_ = Body::Empty;
    switch (body_) {
    case Body::Placeholders: stack_->setCurrentWidget(placeholders_); break;
    case Body::Retry: stack_->setCurrentWidget(retryPage_); break;
    case Body::List: stack_->setCurrentWidget(list_); break;
    case Body::Empty: stack_->setCurrentWidget(emptyPage_); break;
    }
    // body_ must be set by now: new lines can move the scroll bar, and onScrolled() reads body_.
    // Off the list, the lines are cleared, so the next list starts from none.
    if (body_ == Body::List)
        list_->groupsModel()->setItems(itemsNow());
    else
        list_->groupsModel()->setItems({});
}

// Runs at each change of the scroll value, also when emptying the list moves the bar; hasPosition
// is then false, as another page is shown.
void MyGroupsScreen::onScrolled()
{
    const QScrollBar* scroll = list_->verticalScrollBar();
    const bool hasPosition = body_ == Body::List;
    if (!myGroupsWantsNextPage(hasPosition, viewModel_->nextCursor(), scroll->value(), scroll->maximum()))
        return;
    startDetached(viewModel_->loadNextPage(), kTag, QStringLiteral("Next page"));
}

// Passes on all loaded groups, not just those of the tapped section or the current search.
void MyGroupsScreen::openGroup(const MyGroupRow& row)
{
    GroupChatRouteArgs args;
    args.group = row.group;
    for (const MyGroupRow& each : viewModel_->rows())
        args.groupRows << each.group;
    // Does nothing by intent of the flow: the reload comes when the chat closes, or through
    // onRefresh.
    args.onChanged = [] {};
    const std::weak_ptr<MyGroupsViewModel> weak = viewModel_;
    // Returns the reload's task, so the caller can wait for it to finish.
    args.onRefresh = [weak] { return reloadIfOpen(weak); };
    startDetached(openChatAndReload(QPointer<MyGroupsScreen>(this), viewModel_, QVariant::fromValue(args)), kTag,
                  QStringLiteral("Open group"));
}

void MyGroupsScreen::openCreateGroup()
{
    startDetached(createGroupAndReload(QPointer<MyGroupsScreen>(this), viewModel_), kTag,
                  QStringLiteral("Create group"));
}

// Gives the placeholder, retry and empty pages the pull that the list has of its own. pullDrag_ is
// the y of the press, or -1 when no pull is under way; a press lies inside the page, so its y is
// never negative.
bool MyGroupsScreen::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: pullDrag_ = static_cast<QMouseEvent*>(event)->position().toPoint().y(); break;
    case QEvent::MouseMove:
        // A press at y 100 refreshes when the pointer reaches 164. Setting -1 first keeps the rest
        // of the same drag from refreshing again.
        if (pullDrag_ >= 0 && static_cast<QMouseEvent*>(event)->position().toPoint().y() - pullDrag_ >= kPullDistance) {
            pullDrag_ = -1;
            refresh();
        }
        break;
    case QEvent::MouseButtonRelease: pullDrag_ = -1; break;
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Upward turns add up and anything else starts over, so two steps of 60 in a row refresh,
        // while 60 up, 60 down, 60 up does not.
        pullWheel_ = delta > 0 ? pullWheel_ + delta : 0;
        if (pullWheel_ >= 120) {
            pullWheel_ = 0;
            refresh();
        }
        break;
    }
    default: break;
    }
    // The event is only watched, not consumed, so the pages still receive it.
    return QWidget::eventFilter(watched, event);
}

void MyGroupsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
