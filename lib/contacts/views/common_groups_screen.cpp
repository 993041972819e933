/*
 * Lists the groups shared with one user, page by page, with a local search over the pages loaded
 * so far. reload() and loadMore() fetch pages, change items_, nextCursor_ and the loading flags,
 * then call rebuild(), which picks one of four stacked pages from that state and has rebuildList()
 * make the rows anew. A search text makes fillForSearch() load further pages, since the filter
 * sees only what is in items_. The coroutines can outlive the screen or be overtaken by a newer
 * reload, so after a wait they check alive_ before touching members and generation_ before using
 * an answer.
 */
#include "lib/contacts/views/common_groups_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/asset_image.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/contacts/views/user_profile_parts.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[CommonGroupsScreen]");
const QString kPeopleIcon = QStringLiteral(":/assets/icons/contacts_groups_people.svg");
const QString kMuteIcon = QStringLiteral(":/assets/icons/contacts_groups_mute.svg");
const QString kChevronIcon = QStringLiteral(":/assets/icons/contacts_groups_chevron.svg");
// Goes to assetImage(), unlike the three paths above, which go straight to QSvgRenderer and so
// need the ":/" of a Qt resource.
const QString kEmptyIcon = QStringLiteral("assets/icons/contacts_groups_empty.svg");
// Shared by the picture and the gradient tile, so the corners stay the same when one replaces the
// other.
constexpr int kAvatarRadius = 12;

QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

QCoro::Task<void> ignoreOutcome(QCoro::Task<bool> loading)
{
    co_await std::move(loading);
}

void drawSvg(QPainter& painter, const QString& resource, const QRectF& box)
{
    QSvgRenderer renderer(resource);
    renderer.render(&painter, box);
}

// The gradient tile with the people symbol: the placeholder of a group's
// picture and the avatar of a group without one.
class CommonGroupTile : public QWidget {
public:
    CommonGroupTile(int colorIndex, QWidget* parent = nullptr) : QWidget(parent), colorIndex_(colorIndex)
    {
        setFixedSize(CommonGroupRow::kAvatarSize, CommonGroupRow::kAvatarSize);
        // The tile lies on top of the row's button; without this it would take the presses meant
        // for the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto [from, to] = CommonGroupRow::gradientOf(colorIndex_);
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kAvatarRadius, kAvatarRadius);
        painter.fillPath(shape, gradient);
        const qreal icon = width() * 0.5;
        drawSvg(painter, kPeopleIcon, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon));
    }

private:
    int colorIndex_;
};

}  // namespace

CommonGroupRow::CommonGroupRow(GroupConversation group, int colorIndex, QWidget* parent)
    : QAbstractButton(parent), group_(std::move(group)), colorIndex_(colorIndex)
{
    setObjectName(QStringLiteral("commonGroupRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setText(group_->name);
    const QRect avatarBox(16, (kHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
    // A URL of blanks alone counts as no picture. The placeholder and the error view get the same
    // colour index as the plain tile, so a picture that fails looks just like a group without one.
    if (!group_->avatarUrl.trimmed().isEmpty()) {
        AuthenticatedImageConfig config;
        config.url = group_->avatarUrl;
        config.width = kAvatarSize;
        config.height = kAvatarSize;
        config.borderRadius = kAvatarRadius;
        auto* image = new AuthenticatedImage(config, this);
        image->setObjectName(QStringLiteral("commonGroupAvatarImage"));
        image->setGeometry(avatarBox);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->setPlaceholder(new CommonGroupTile(colorIndex_));
        image->setErrorView(new CommonGroupTile(colorIndex_));
    } else {
        auto* tile = new CommonGroupTile(colorIndex_, this);
        tile->setObjectName(QStringLiteral("commonGroupAvatarTile"));
        tile->move(avatarBox.topLeft());
    }
}

std::pair<QColor, QColor> CommonGroupRow::gradientOf(int colorIndex)
{
    static const std::pair<QColor, QColor> kGradients[] = {
        {QColor(0x7D, 0xB4, 0xFF), QColor(0x4A, 0x86, 0xF2)},
        {QColor(0x74, 0xDD, 0xBE), QColor(0x3E, 0xB5, 0x9F)},
        {QColor(0xB9, 0x95, 0xFF), QColor(0x7A, 0x6B, 0xF0)},
    };
    // In C++ the remainder of a negative number is negative or zero, so 3 is added before the
    // second remainder: -1 gives -1 + 3 = 2, and 4 gives 1 + 3 = 4, then 1. Any int thus yields an
    // index from 0 to 2.
    return kGradients[((colorIndex % 3) + 3) % 3];
}

QString CommonGroupRow::memberLine() const
{
    const QString count = QString::number(commonGroupMemberCount(group_));
    return count + appTextsOf(this).pick(" 人", " people");
}

void CommonGroupRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    const int textLeft = 16 + kAvatarSize + 12;
    const int iconSize = 16;
    // right moves leftwards as icons are placed and ends up as the limit for the text. At a width
    // of 360 it goes from 344 to 320 after the chevron, and to 296 for a muted group.
    int right = width() - 16;
    drawSvg(painter, kChevronIcon, QRectF(right - iconSize, (height() - iconSize) / 2.0, iconSize, iconSize));
    right -= iconSize + 8;
    if (group_->muted) {
        drawSvg(painter, kMuteIcon, QRectF(right - iconSize, (height() - iconSize) / 2.0, iconSize, iconSize));
        right -= iconSize + 8;
    }
    const int textWidth = std::max(0, right - textLeft);
    const QFont nameFont = appFont(15, QFont::DemiBold);
    const QFont lineFont = appFont(13);
    painter.setFont(nameFont);
    painter.setPen(colors.appBarText);
    const QString name = QFontMetrics(nameFont).elidedText(group_->name, Qt::ElideRight, textWidth);
    painter.drawText(QRect(textLeft, 12, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(lineFont);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRect(textLeft, 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, memberLine());
}

CommonGroupsScreen::CommonGroupsScreen(QString userId, CommonGroupsServices services, QWidget* parent)
    : QWidget(parent), userId_(std::move(userId)), services_(std::move(services)), back_(new ProfileBackButton(this)),
      title_(new QLabel(this)), search_(nullptr), countLine_(new QLabel(this)), body_(new QStackedWidget(this)),
      spinnerPage_(new QWidget(body_)), retryPage_(new QWidget(body_)), retry_(new QPushButton(retryPage_)),
      emptyPage_(new QWidget(body_)), emptyTitle_(new QLabel(emptyPage_)), emptyMessage_(new QLabel(emptyPage_)),
      listArea_(new PullToRefreshArea(body_))
{
    // Filled before anything can call reload() or fillForSearch(), which use them without a null
    // check. The clock is a raw pointer that this screen does not delete, so a caller's clock must
    // live at least as long.
    if (!services_.users)
        services_.users = ServiceLocator::instance().get<UsersRepository>();
    if (!services_.clock)
        services_.clock = &appClock();
    setObjectName(QStringLiteral("commonGroupsScreen"));
    back_->setObjectName(QStringLiteral("commonGroupsBack"));
    connect(back_, &QAbstractButton::clicked, this, [] { routerPopIfPossible(); });
    title_->setObjectName(QStringLiteral("commonGroupsTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(17, QFont::Bold));

    SearchFieldOptions options;
    options.onChanged = [this](const QString& text) { setQuery(text); };
    search_ = new SearchField(options, this);
    search_->setObjectName(QStringLiteral("commonGroupsSearch"));
    countLine_->setObjectName(QStringLiteral("commonGroupsCount"));
    countLine_->setTextFormat(Qt::PlainText);
    countLine_->setFont(appFont(12));

    auto* spinner = new ActivitySpinner(32, 3, spinnerPage_);
    spinner->setObjectName(QStringLiteral("commonGroupsSpinner"));
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);

    retry_->setObjectName(QStringLiteral("commonGroupsRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    // A direct connection is enough here, as rebuild() only switches away from this button's page.
    // The retry button under the list is deleted by a rebuild and is therefore connected queued.
    connect(retry_, &QPushButton::clicked, this, [this] { startDetached(reload(), kTag, QStringLiteral("Retry")); });
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryLayout->addWidget(retry_, 0, Qt::AlignCenter);

    auto* emptyTile = assetImage(kEmptyIcon, 96, 96, emptyPage_);
    emptyTile->setObjectName(QStringLiteral("commonGroupsEmptyTile"));
    emptyTitle_->setObjectName(QStringLiteral("commonGroupsEmptyTitle"));
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setFont(appFont(16, QFont::DemiBold));
    emptyMessage_->setObjectName(QStringLiteral("commonGroupsEmptyMessage"));
    emptyMessage_->setTextFormat(Qt::PlainText);
    emptyMessage_->setAlignment(Qt::AlignCenter);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setFont(appFont(13));
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyTile, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyMessage_);
    emptyLayout->addStretch(2);

    listArea_->setObjectName(QStringLiteral("commonGroupsList"));
    listArea_->setWidgetResizable(true);
    listArea_->setFrameShape(QFrame::NoFrame);
    connect(listArea_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(reload(), kTag, QStringLiteral("Refresh")); });
    // The user's scrolls only (wheel, keys, the bar): a list that grows or
    // shrinks moves the bar too, and must not load by itself.
    connect(listArea_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CommonGroupsScreen::onScrolled);

    body_->addWidget(spinnerPage_);
    body_->addWidget(retryPage_);
    body_->addWidget(emptyPage_);
    body_->addWidget(listArea_);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 6, 16, 6);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(16, 4, 16, 8);
    searchRow->addWidget(search_);
    auto* countRow = new QHBoxLayout();
    countRow->setContentsMargins(20, 0, 20, 6);
    countRow->addWidget(countLine_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(searchRow);
    layout->addLayout(countRow);
    layout->addWidget(body_, 1);

    // The count line, the empty texts and the rows' member lines depend on the language too, and
    // they come from rebuild() rather than retranslate().
    new TextsWatcher(this, [this] {
        retranslate();
        rebuild();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &CommonGroupsScreen::restyle);
    retranslate();
    restyle();
    rebuild();
    startDetached(reload(), kTag, QStringLiteral("Load"));
}

CommonGroupsScreen::~CommonGroupsScreen()
{
    *alive_ = false;
    // A fill that waits ends now rather than with a clock that may never move.
    if (fillWait_) {
        // complete() may resume the waiting fill at once. The member is therefore cleared first
        // and the completion made through a copy; the fill then reads false from its own alive
        // pointer and returns without touching the screen.
        Completer<void> waiting = *fillWait_;
        fillWait_.reset();
        waiting.complete();
    }
}

// Fetches the first page again. The groups already loaded stay in items_ until a new answer
// replaces them, so a failed refresh does not lose them; the full retry page is left for a screen
// that has none.
QCoro::Task<void> CommonGroupsScreen::reload()
{
    // Copied into the coroutine frame, as are the repository and the user id below: the screen can
    // be destroyed during the wait, and its members with it.
    const std::shared_ptr<bool> alive = alive_;
    loading_ = true;
    error_ = false;
    nextCursor_.reset();
    hasMore_ = true;
    // Numbers the reloads. If a second starts while the first waits, the member is 2 when the
    // first resumes with its 1; the first then returns without a change, and loading_ stays set
    // until the second has its answer.
    const int generation = ++generation_;
    rebuild();
    const std::shared_ptr<UsersRepository> users = services_.users;
    const QString userId = userId_;
    std::optional<CommonGroupsResult> page;
    try {
        // Named locals rather than temporaries, so that they last through the co_await even if the
        // request refers to them.
        const std::optional<QString> noCursor;
        const std::optional<qint64> noLimit;
        auto request = users->listCommonGroups(userId, noCursor, noLimit);
        CommonGroupsResult answer = co_await std::move(request);
        page = std::move(answer);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Load failed: ") + describeError(std::current_exception()));
    }
    // Gone, or a newer reload runs: that one's answer counts.
    if (!*alive || generation != generation_)
        co_return;
    loading_ = false;
    if (!page) {
        error_ = true;
        rebuild();
        co_return;
    }
    items_ = std::move(page->groups);
    nextCursor_ = std::move(page->nextCursor);
    total_ = page->total;
    // A missing cursor and an empty one both mark the last page.
    hasMore_ = nextCursor_ && !nextCursor_->isEmpty();
    error_ = false;
    rebuild();
    if (!query_.trimmed().isEmpty() && hasMore_)
        startDetached(fillForSearch(), kTag, QStringLiteral("Search fill"));
}

// Appends the next page and answers true only when it did. False covers a call that was turned
// away, a failure, a page made stale by a reload and a destroyed screen; fillForSearch() stops on
// it.
QCoro::Task<bool> CommonGroupsScreen::loadMore()
{
    // While the first page loads there is no cursor to go on from; its
    // answer starts the search fill itself.
    if (loadingMore_ || !hasMore_ || loading_)
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    const int generation = generation_;
    loadingMore_ = true;
    error_ = false;
    rebuild();
    const std::shared_ptr<UsersRepository> users = services_.users;
    const QString userId = userId_;
    const std::optional<QString> cursor = nextCursor_;
    std::optional<CommonGroupsResult> page;
    try {
        const std::optional<qint64> noLimit;
        auto request = users->listCommonGroups(userId, cursor, noLimit);
        CommonGroupsResult answer = co_await std::move(request);
        page = std::move(answer);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" Next page failed: ") + describeError(std::current_exception()));
    }
    if (!*alive)
        co_return false;
    // loadingMore_ has to be cleared on this path too: reload() does not touch it, and a leftover
    // true would turn away every later call.
    if (generation != generation_) {
        // A reload started meanwhile: its first page stands, this one is dropped.
        loadingMore_ = false;
        rebuild();
        co_return false;
    }
    if (!page) {
        error_ = true;
        loadingMore_ = false;
        rebuild();
        co_return false;
    }
    items_ = appendNewCommonGroups(items_, page->groups);
    nextCursor_ = std::move(page->nextCursor);
    hasMore_ = nextCursor_ && !nextCursor_->isEmpty();
    total_ = page->total;
    loadingMore_ = false;
    rebuild();
    co_return true;
}

// Loads page after page while a search text stands and more is to come. With three pages and one
// loaded, it calls loadMore() twice; the third page brings no cursor, hasMore_ turns false and the
// loop ends. Clearing the search ends it after the page under way.
QCoro::Task<void> CommonGroupsScreen::fillForSearch()
{
    // One fill is enough, since the loop reads query_ anew each round and so serves later texts as
    // well.
    if (searchFillRunning_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    Clock* clock = services_.clock;
    searchFillRunning_ = true;
    while (!query_.trimmed().isEmpty() && hasMore_) {
        if (!loadingMore_) {
            const bool loaded = co_await loadMore();
            if (!*alive)
                co_return;
            // Stopping here keeps a failing request from being repeated without end.
            if (!loaded)
                break;
            continue;
        }
        // Another caller's page is loading: look again shortly.
        Completer<void> waited;
        // Gives the destructor a way to end this wait. The copies share one completion, which is
        // why the timer's callback asks isCompleted() before it completes.
        fillWait_ = waited;
        const std::unique_ptr<ClockTimer> timer = clock->start(kFillWait, [waited]() mutable {
            if (!waited.isCompleted())
                waited.complete();
        });
        co_await waited.future();
        if (!*alive)
            co_return;
        fillWait_.reset();
    }
    // The early returns above leave the flag alone, because there the screen that holds it is
    // gone.
    searchFillRunning_ = false;
}

void CommonGroupsScreen::setQuery(const QString& text)
{
    // Brings the field in line when the text comes from elsewhere. If setText() reports back
    // through onChanged, the inner call does the work and the outer one stops at the comparison
    // below, so a text is handled once either way.
    if (search_->text() != text)
        search_->setText(text);
    if (query_ == text)
        return;
    query_ = text;
    rebuild();
    if (!query_.trimmed().isEmpty() && hasMore_)
        startDetached(fillForSearch(), kTag, QStringLiteral("Search fill"));
}

// The positions point into items_ and hold only until a page or a reload changes it. rebuildList()
// needs them, rather than copies of the groups, to colour a row by its unfiltered place.
QList<qsizetype> CommonGroupsScreen::shownPositions() const
{
    return filterCommonGroups(items_, query_);
}

QList<CommonGroupRow*> CommonGroupsScreen::rows() const
{
    QList<CommonGroupRow*> shown;
    // The list area keeps its last content while another page shows, so its rows could be out of
    // date then.
    if (body_->currentWidget() != listArea_ || !listArea_->widget())
        return shown;
    return listArea_->widget()->findChildren<CommonGroupRow*>();
}

void CommonGroupsScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    back_->setAccessibleName(texts.pick("返回", "Back"));
    title_->setText(texts.pick("共同群聊", "Common groups"));
    search_->setHint(texts.pick("搜索群聊", "Search groups"));
    retry_->setText(texts.pick("重试", "Retry"));
}

// Renews the colours that are stored in palettes and style sheets rather than read at each paint.
// The list is rebuilt as well, since its retry button gets its colour when it is made.
void CommonGroupsScreen::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    const auto paint = [](QWidget* widget, const QColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    };
    paint(title_, colors.appBarText);
    paint(countLine_, colors.secondaryText);
    paint(emptyTitle_, colors.appBarText);
    paint(emptyMessage_, colors.secondaryText);
    paint(retry_, colors.primary);
    const QString background = colors.pageBackground.name();
    setThemedStyleSheet(listArea_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#commonGroupsContent { background: %1; }")
            .arg(background);
    });
    rebuildList();
    update();
}

// The order of the cases matters. loading_ comes first, so a refresh shows the spinner even when
// groups are loaded. The retry page needs an error and no groups at all. An empty filter result
// shows the spinner while a page that may hold a match is loading, and the empty page otherwise.
// The current page must be set before rebuildList(), which does nothing unless the list is
// showing.
void CommonGroupsScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    countLine_->setVisible(!items_.isEmpty() && !error_);
    // total_ comes with the answer and is not cut down by the search or by how many pages are
    // loaded.
    countLine_->setText(QString::number(total_) + texts.pick(" 个共同群聊", " common groups"));
    const QList<qsizetype> shown = shownPositions();
    if (loading_) {
        body_->setCurrentWidget(spinnerPage_);
    } else if (error_ && items_.isEmpty()) {
        body_->setCurrentWidget(retryPage_);
    } else if (shown.isEmpty()) {
        if (loadingMore_) {
            body_->setCurrentWidget(spinnerPage_);
        } else {
            const bool searching = !query_.trimmed().isEmpty();
            emptyTitle_->setText(searching ? texts.pick("没有找到群聊", "No groups found")
                                           : texts.pick("暂无共同群聊", "No common groups"));
            emptyMessage_->setText(
                searching ? texts.pick("试试其他群聊名称", "Try another group name.")
                          : texts.pick("你们还没有加入相同的群聊", "You haven't joined any groups together yet."));
            body_->setCurrentWidget(emptyPage_);
        }
    } else {
        body_->setCurrentWidget(listArea_);
    }
    rebuildList();
}

void CommonGroupsScreen::rebuildList()
{
    if (body_->currentWidget() != listArea_)
        return;
    const AppThemeColors& colors = themeColorsOf(this);
    const QList<qsizetype> shown = shownPositions();
    QScrollBar* scroll = listArea_->verticalScrollBar();
    // Read before setWidget() below, which deletes the old content and sets the bar back to 0.
    const int scrolled = scroll->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("commonGroupsContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(8);
    auto* card = new QWidget(content);
    card->setObjectName(QStringLiteral("commonGroupsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QWidget#commonGroupsCard { background: %1; border-radius: 14px; }")
            .arg(themed.surface.name());
    });
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            auto* divider = new QWidget(card);
            divider->setObjectName(QStringLiteral("commonGroupsDivider"));
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("background: %1;").arg(themed.line.name());
            });
            cardLayout->addWidget(divider);
        }
        const GroupConversation& group = items_[shown[i]];
        // The colour follows the place in items_, not in the filtered list: a search that leaves
        // positions 1, 4 and 5 gives colours 1, 1 and 2, the same as without the search.
        auto* row = new CommonGroupRow(group, static_cast<int>(shown[i] % 3), card);
        // group is copied into the lambda, because items_ may be replaced while the row still
        // exists.
        connect(row, &QAbstractButton::clicked, this, [this, group] { openGroup(group); });
        cardLayout->addWidget(row);
    }
    layout->addWidget(card);
    if (loadingMore_) {
        auto* more = new ActivitySpinner(20, 2, content);
        more->setObjectName(QStringLiteral("commonGroupsMoreSpinner"));
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
    if (error_) {
        auto* retryMore = new QPushButton(appTextsOf(this).pick("重试", "Retry"), content);
        retryMore->setObjectName(QStringLiteral("commonGroupsRetryMore"));
        retryMore->setFlat(true);
        retryMore->setCursor(Qt::PointingHandCursor);
        retryMore->setFont(appFont(15, QFont::DemiBold));
        QPalette palette = retryMore->palette();
        palette.setColor(QPalette::ButtonText, colors.primary);
        retryMore->setPalette(palette);
        // Queued: the page rebuilds at once, which replaces this button.
        connect(
            retryMore, &QPushButton::clicked, this,
            [this] { startDetached(ignoreOutcome(loadMore()), kTag, QStringLiteral("Retry page")); },
            Qt::QueuedConnection);
        layout->addWidget(retryMore, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    // Always taller than the view, so that the list can be pulled.
    content->setMinimumHeight(listArea_->viewport()->height() + 1);
    listArea_->setWidget(content);
    scroll->setValue(scrolled);
}

void CommonGroupsScreen::onScrolled()
{
    // Once the scroll has moved the list, and outside the area's own event:
    // the next page replaces the list's content.
    QTimer::singleShot(0, this, [this] {
        const QScrollBar* scroll = listArea_->verticalScrollBar();
        // A search loads its pages through fillForSearch() instead. With a maximum of 1000 and a
        // value of 900, 100 is left, and a page is asked for if that is below kLoadMoreDistance.
        // Quick scrolling queues several of these calls, and loadMore() turns them away while a
        // page is loading.
        if (!query_.trimmed().isEmpty() || scroll->maximum() - scroll->value() >= kLoadMoreDistance)
            return;
        startDetached(ignoreOutcome(loadMore()), kTag, QStringLiteral("Next page"));
    });
}

// Hands over every loaded group as groupRows, including those a search hides.
void CommonGroupsScreen::openGroup(const GroupConversation& group)
{
    GroupChatRouteArgs args;
    args.group = group;
    args.groupRows = items_;
    startDetached(ignoreResult(pushRoute(QStringLiteral("/group-chat"), QVariant::fromValue(args))), kTag,
                  QStringLiteral("Open group"));
}

void CommonGroupsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued so that restyle(), which replaces the list's content, runs after this event has been
    // dealt with.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &CommonGroupsScreen::restyle, Qt::QueuedConnection);
}

void CommonGroupsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
