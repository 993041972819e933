/*
 * Shows a conversation's shared media, files and links as three tabs over one view model. The
 * screen owns the view model, asks it to load a kind when its tab is chosen, and on each change
 * signal refreshes the tab labels and has the tabs rebuild themselves. A tab picks between a
 * skeleton, an empty page and its items, and asks for more when scrolled near the end. Item
 * widgets call back into their tab, which opens, saves or jumps to the message; the last closes
 * the screen with the message id as its result. Work that waits runs as detached coroutines, so
 * code after an await checks that the tab still exists.
 */
#include "lib/screens/chats/chat/shared_content_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/uri_utils.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/views/attachment_thumbnail_image.h"
#include "lib/media/views/image_viewers.h"
#include "lib/messages/message_links.h"
#include "lib/screens/chats/chat/shared_content_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kGridSpacing = 8;
constexpr int kGridColumns = 3;
constexpr int kTileRadius = 10;
// Distance in pixels from the end of the scroll range at which the next page is requested.
constexpr int kLoadMoreDistance = 200;
// The choices start at 1 because runItemMenu() reads the sheet's result with toInt(), which gives
// 0 when the result holds no number.
constexpr int kMenuChoiceView = 1;
constexpr int kMenuChoiceOpenLink = 2;
constexpr int kMenuChoiceOpen = 3;
constexpr int kMenuChoiceSave = 4;

// Turns a missing registration into a null pointer, so the screen can be built with only some of
// its services registered.
template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    if (ServiceLocator::instance().isRegistered<T>())
        return ServiceLocator::instance().get<T>();
    return nullptr;
}

QString trimmedAttachmentId(const ChatMessage& message)
{
    return message->attachmentId().value_or(QString()).trimmed();
}

bool hasAttachmentId(const ChatMessage& message)
{
    return message->attachmentId() && !message->attachmentId()->isEmpty();
}

// Either source is enough. Both are trimmed first, so a value made of blanks counts as absent and
// the file row gets no open button.
bool hasFileOrUrl(const ChatMessage& message)
{
    return !trimmedAttachmentId(message).isEmpty() || !message->mediaUrl().value_or(QString()).trimmed().isEmpty();
}

QString localeTagOf(const QWidget* widget)
{
    return appTextsOf(widget).formattingLocale().bcp47Name();
}

// A round symbol box: the file, link and picture marks of the rows.
class SymbolBadge : public QWidget {
public:
    enum class Mark { File, Link, Picture };
    SymbolBadge(Mark mark, int size, bool filled, QWidget* parent) : QWidget(parent), mark_(mark), filled_(filled)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = themeColorsOf(this).primary;
        QColor light = accent;
        // Unfilled badges put accent ink on a 14% tint of the same accent; filled ones put white
        // ink on the solid colour.
        light.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(filled_ ? accent : light);
        if (mark_ == Mark::Picture)
            painter.drawRoundedRect(rect(), kTileRadius, kTileRadius);
        else
            painter.drawEllipse(rect());
        const QColor ink = filled_ ? QColor(Qt::white) : accent;
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The mark scales with the badge's shorter side but stops growing at 56 px. A 40 px badge
        // gets a 14.4 x 17.6 box, while a placeholder stretched over a large tile keeps one of
        // about 20 x 25.
        const qreal side = std::min<qreal>(std::min(width(), height()), 56);
        const QRectF box = QRectF(QPointF(width() / 2.0 - side * 0.18, height() / 2.0 - side * 0.22),
                                  QSizeF(side * 0.36, side * 0.44));
        if (mark_ == Mark::File) {
            painter.drawRect(box);
            painter.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
        } else if (mark_ == Mark::Link) {
            painter.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.6, box.height() * 0.6));
            // The second ring starts 1 px before the box's centre, so it overlaps the first and
            // the two read as a chain.
            painter.drawEllipse(
                QRectF(box.center().x() - 1, box.center().y() - 1, box.width() * 0.6, box.height() * 0.6));
        } else {
            painter.drawRect(box);
            painter.drawEllipse(QRectF(box.left() + 3, box.top() + 3, 4, 4));
        }
    }

private:
    Mark mark_;
    bool filled_;
};

QToolButton* menuButton(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(16, QFont::Bold));
    return button;
}

QLabel* elidedLabel(const QString& text, int lines, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Titles come from messages, so they must not be taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(pixelSize));
    const QFontMetrics metrics(label->font());
    // The limit on lines is a limit on height: text beyond it is cut off and no ellipsis is added.
    // The 2 px are slack for the last line.
    label->setMaximumHeight(metrics.lineSpacing() * lines + 2);
    label->setText(text);
    return label;
}

// A widget whose context menu (the desktop's long press) runs an action.
class ItemFrame : public QWidget {
public:
    ItemFrame(std::function<void()> onMenu, QWidget* parent) : QWidget(parent), onMenu_(std::move(onMenu)) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Accepting stops the event here; otherwise it would travel on to the parent widgets.
        event->accept();
        // Called without a check, so the constructor must be given a callable.
        onMenu_();
    }

private:
    std::function<void()> onMenu_;
};

// The media grid's cell: square at whatever width its column gives, with the
// picture (or a placeholder), the tap area over it and the menu button.
class MediaTile : public ItemFrame {
public:
    // The lambdas hold the tab as a plain pointer, which works because rebuild() puts the tile
    // under the tab's own item box, so the tab outlives it. The message is captured by copy and
    // does not depend on the view model's list.
    MediaTile(SharedContentTab* tab, const ChatMessage& message)
        : ItemFrame([tab, message] { tab->showItemMenu(message); }, nullptr)
    {
        setObjectName(QStringLiteral("sharedMediaTile"));
        // Together with the overrides below, this lets the grid ask for a height that matches the
        // column width, so cells stay square when the window is resized.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const QString attachmentId = trimmedAttachmentId(message);
        const QString mediaUrl = message->mediaUrl().value_or(QString());
        if (!attachmentId.isEmpty() || !mediaUrl.isEmpty()) {
            AttachmentImageInputs inputs;
            // The id and link are set only when they hold text, so an empty string is not passed
            // on as if it were a source.
            if (!attachmentId.isEmpty())
                inputs.attachmentId = attachmentId;
            inputs.message = message;
            if (!mediaUrl.isEmpty())
                inputs.url = mediaUrl;
            picture_ = new AttachmentThumbnailImage(inputs, {}, this);
            picture_->setObjectName(QStringLiteral("sharedMediaPicture"));
            // A see-through button laid over the picture takes the click. It exists only along
            // with the picture, so a placeholder tile cannot be opened but still has its menu.
            open_ = new QPushButton(this);
            open_->setObjectName(QStringLiteral("sharedMediaOpen"));
            open_->setFlat(true);
            open_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            open_->setCursor(Qt::PointingHandCursor);
            QObject::connect(open_, &QPushButton::clicked, this, [this, mediaUrl, attachmentId, message] {
                openImageViewer(this, mediaUrl, std::nullopt, attachmentId, message);
            });
        } else {
            placeholder_ = new SymbolBadge(SymbolBadge::Mark::Picture, 96, false, this);
            placeholder_->setObjectName(QStringLiteral("sharedMediaPlaceholder"));
        }
        menu_ = menuButton(QStringLiteral("sharedItemMenu"), QStringLiteral("⋯"), this);
        menu_->setStyleSheet(
            QStringLiteral("QToolButton { color: white; background: rgba(0,0,0,0.45); border-radius: 12px; }"));
        menu_->setFixedSize(24, 24);
        QObject::connect(menu_, &QToolButton::clicked, this, [tab, message] { tab->showItemMenu(message); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {160, 160}; }

protected:
    // The tile has no layout, so its children are placed by hand here and all of them follow the
    // new size.
    void resizeEvent(QResizeEvent*) override
    {
        const QRect box = rect();
        // picture_ and open_ are created together, so this one check covers both.
        if (picture_) {
            picture_->setGeometry(box);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(box), kTileRadius, kTileRadius);
            // Masks follow the widget's pixel size and must be made again on each resize.
            picture_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
            open_->setGeometry(box);
        }
        if (placeholder_) {
            // The badge fixed its own size at 96 px when it was made, so the fixed size has to be
            // replaced; a plain resize would be held to the old one.
            placeholder_->setFixedSize(box.size());
            placeholder_->move(0, 0);
        }
        menu_->move(box.width() - menu_->width() - 4, 4);
        // Keeps the menu button above the open button, which covers the whole tile and would
        // otherwise take its clicks.
        menu_->raise();
    }

private:
    AttachmentThumbnailImage* picture_ = nullptr;
    QPushButton* open_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QToolButton* menu_ = nullptr;
};

// A row of the files or links list.
QWidget* listRow(SharedContentTab* tab, const ChatMessage& message)
{
    // Media goes to the grid instead, so a row that is not a file is a link.
    const bool isFile = tab->kind() == SharedKind::files;
    const AppLocalizations texts = appTextsOf(tab);
    auto* row = new ItemFrame([tab, message] { tab->showItemMenu(message); }, nullptr);
    row->setObjectName(isFile ? QStringLiteral("sharedFileRow") : QStringLiteral("sharedLinkRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(12);
    layout->addWidget(new SymbolBadge(isFile ? SymbolBadge::Mark::File : SymbolBadge::Mark::Link, 40, !isFile, row), 0,
                      Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    // A link row shows the whole message text, not just the address, and so may use four lines
    // where a file name gets two.
    const QString title = isFile ? sharedFileRowTitle(message) : message->content;
    QLabel* titleLabel = elidedLabel(title, isFile ? 2 : 4, 15, row);
    titleLabel->setObjectName(QStringLiteral("sharedItemTitle"));
    column->addWidget(titleLabel);
    auto* date = new QLabel(sharedItemDate(message, localeTagOf(tab)), row);
    date->setObjectName(QStringLiteral("sharedItemDate"));
    date->setFont(appFont(12));
    QPalette palette = date->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(tab).secondaryText);
    date->setPalette(palette);
    column->addWidget(date);
    layout->addLayout(column, 1);
    if (isFile) {
        // A file with neither an attachment id nor a link has nothing to open. Its row keeps the
        // menu button.
        if (hasFileOrUrl(message)) {
            auto* open = menuButton(QStringLiteral("sharedFileOpen"), QStringLiteral("↗"), row);
            open->setToolTip(texts.pick("打开", "Open"));
            // Naming the row as the context object ends the connection when the row is deleted on
            // a rebuild.
            QObject::connect(open, &QToolButton::clicked, row, [tab, message] { tab->openFile(message); });
            layout->addWidget(open);
        }
    } else {
        auto* open = menuButton(QStringLiteral("sharedLinkOpen"), QStringLiteral("↗"), row);
        open->setToolTip(texts.pick("打开链接", "Open link"));
        QObject::connect(open, &QToolButton::clicked, row, [tab, message] { tab->openLink(message); });
        layout->addWidget(open);
    }
    auto* menu = menuButton(QStringLiteral("sharedItemMenu"), QStringLiteral("⋮"), row);
    QObject::connect(menu, &QToolButton::clicked, row, [tab, message] { tab->showItemMenu(message); });
    layout->addWidget(menu);
    return row;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sharedDivider"));
    line->setFixedHeight(1);
    // The colour comes from a function of the theme rather than a fixed sheet, so it can be worked
    // out again for another theme.
    setThemedStyleSheet(
        line, [=](const AppThemeColors& themed) { return QStringLiteral("background: %1;").arg(themed.line.name()); });
    return line;
}

// The loading blocks of the media grid and the lists under the app's shimmer.
class SharedSkeleton : public ShimmerSurface {
public:
    SharedSkeleton(bool media, QWidget* parent)
        : ShimmerSurface(Motion::Slide, ShimmerPalette::Surface, parent), media_(media)
    {
        setObjectName(media ? QStringLiteral("sharedMediaSkeleton") : QStringLiteral("sharedListSkeleton"));
    }

protected:
    void paintBones(QPainter& painter, const QSize& size) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        if (media_) {
            // Takes the same margins, gaps and columns as the real grid, so little moves when the
            // tiles arrive. At 400 px the side is (400 - 24 - 16) / 3 = 120, which puts the
            // columns at x = 12, 140 and 268.
            const int side = (size.width() - 2 * 12 - (kGridColumns - 1) * kGridSpacing) / kGridColumns;
            for (int i = 0; i < 12; ++i) {
                const int x = 12 + (i % kGridColumns) * (side + kGridSpacing);
                const int y = 12 + (i / kGridColumns) * (side + kGridSpacing);
                painter.drawRoundedRect(QRectF(x, y, side, side), kTileRadius, kTileRadius);
            }
            return;
        }
        constexpr int kRow = 64;
        for (int i = 0; i < 10; ++i) {
            // A row is 64 px plus a 1 px divider, so the third one starts at 2 * 65 = 130.
            const int top = i * (kRow + 1);
            painter.drawEllipse(QRectF(16, top + 12, 40, 40));
            // Alternating widths make the blocks look like titles of different lengths.
            const int first = i % 2 == 0 ? 180 : 130;
            painter.drawRoundedRect(QRectF(68, top + 16, first, 13), 4, 4);
            painter.drawRoundedRect(QRectF(68, top + 16 + 13 + 8, 90, 11), 4, 4);
            // Dividers go between rows, so the tenth row has none below it.
            if (i < 9)
                painter.drawRect(QRectF(0, top + kRow, size.width(), 1));
        }
    }

private:
    bool media_;
};

// Clicking closes the sheet with the choice as its result, which is the value runItemMenu() is
// waiting for. The button does none of the work itself.
QWidget* sheetAction(const QString& text, const QString& objectName, int choice, QWidget* content)
{
    auto* button = new QPushButton(text, content);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setMinimumHeight(48);
    button->setFont(appFont(16));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, content, [content, choice] { closeBottomSheet(content, choice); });
    return button;
}

}  // namespace

// A file name that is present decides the title even when it is empty: an empty name gives the
// dash and not the content. The sheet's title differs here, as it moves on to the content.
QString sharedFileRowTitle(const ChatMessage& message)
{
    const QString title = message->fileName() ? *message->fileName() : message->content;
    return title.isEmpty() ? QStringLiteral("—") : title;
}

QString sharedFileSheetTitle(const ChatMessage& message)
{
    if (message->fileName() && !message->fileName()->isEmpty())
        return *message->fileName();
    if (!message->content.isEmpty())
        return message->content;
    return QStringLiteral("—");
}

QString sharedItemDate(const ChatMessage& message, const QString& localeTag)
{
    // An invalid time gives an empty label instead of a made-up date.
    if (!message->createdAt.isValid())
        return QString();
    // The skeleton names the parts (year, short month, day) and the locale decides their order and
    // punctuation.
    return formatDateSkeleton(message->createdAt, QStringLiteral("yMMMd"), localeTag);
}

// Any of the three may come back null.
SharedContentServices SharedContentServices::fromLocator()
{
    SharedContentServices services;
    services.chats = lookUpIfRegistered<ChatRepository>();
    services.conversations = lookUpIfRegistered<ConversationRepository>();
    services.downloads = lookUpIfRegistered<AttachmentDownloadService>();
    return services;
}

SharedContentScreen::SharedContentScreen(QString conversationId, SharedContentServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("sharedContentScreen"));
    // Held by a shared pointer because saveItem() takes a second reference that has to survive the
    // screen.
    viewModel_ = std::make_shared<SharedContentViewModel>(std::move(conversationId), services_.chats,
                                                          services_.conversations, services_.downloads);
    const AppLocalizations texts = appTextsOf(this);
    // Built without a parent because the page that will hold it needs it as an argument first; it
    // is handed to that page below.
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar_ = new QTabBar(body);
    tabBar_->setObjectName(QStringLiteral("sharedContentTabs"));
    tabBar_->setExpanding(true);
    tabBar_->setDrawBase(true);
    tabBar_->setFont(appFont(15));
    setThemedStyleSheet(tabBar_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QTabBar::tab { background: transparent; border: none; padding: 12px 16px; "
                              "color: %1; border-bottom: 1px solid %3; }"
                              "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(themed.tabInactive.name(), themed.primary.name(), themed.line.name());
    });
    pages_ = new QStackedWidget(body);
    // This order is a contract: tab() uses the enum's value as an index into tabs_, and rebuild()
    // writes the labels by the numbers 0, 1 and 2. A new or moved kind has to change in all these
    // places.
    for (const SharedKind kind : {SharedKind::media, SharedKind::files, SharedKind::links}) {
        // The label stays empty until rebuild() fills it in with the count.
        tabBar_->addTab(QString());
        auto* tab = new SharedContentTab(this, kind, pages_);
        tabs_.append(tab);
        pages_->addWidget(tab);
    }
    column->addWidget(tabBar_);
    column->addWidget(pages_, 1);
    auto* page =
        new AppBackButton(texts.pick("媒体、文件和链接", "Media, files & links"), body, QStringLiteral("/chats"), this);
    body->setParent(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // Connected after the tabs are added, because QTabBar reports a change when its first tab
    // becomes current. That report is missed on purpose of order here, so the media load is
    // started by hand below.
    connect(tabBar_, &QTabBar::currentChanged, this, &SharedContentScreen::onTabChanged);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &SharedContentScreen::rebuild);
    // Gives the tabs their labels and a first view before the view model has reported anything.
    rebuild();
    startDetached(viewModel_->loadCounts(), QStringLiteral("SharedContentScreen"), QStringLiteral("loadCounts"));
    startDetached(viewModel_->load(SharedKind::media), QStringLiteral("SharedContentScreen"), QStringLiteral("load"));
}

// The child widgets are destroyed after this body has run, and a tab bar being torn down may still
// report a change; cutting the connection keeps that from reaching a half-destroyed screen. The
// view model is disposed explicitly because a running save may still hold a reference to it.
SharedContentScreen::~SharedContentScreen()
{
    disconnect(tabBar_, nullptr, this, nullptr);
    viewModel_->dispose();
}

SharedContentTab* SharedContentScreen::tab(SharedKind kind) const
{
    const int index = static_cast<int>(kind);
    // Gives null when the index is past the tabs that have been added.
    return index < tabs_.size() ? tabs_[index] : nullptr;
}

QString SharedContentScreen::tabLabel(const QString& name, qint64 count)
{
    // Zero shows the bare name: "Files" for 0, "Files (12)" for 12.
    if (count < 1)
        return name;
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// Pops only while this screen is on top, so a late call cannot close some other page that was
// opened over it. The message id becomes the result for whoever opened the screen.
void SharedContentScreen::closeWith(const QString& messageId)
{
    AppRouter* router = AppRouter::of(this);
    if (router && router->canPop() && router->topPage() == this)
        router->pop(messageId);
}

void SharedContentScreen::onTabChanged(int index)
{
    pages_->setCurrentIndex(index);
    // The switch settles on the next turn of the event loop; only then does
    // the newly shown kind start loading (a later switch replaces this one).
    const quint64 generation = ++switchGeneration_;
    // Going to Files and then Links within one turn makes generations 1 and 2. The first timer
    // finds 2 stored, returns, and only the links start loading.
    QPointer<SharedContentScreen> self(this);
    QTimer::singleShot(0, this, [self, generation, index] {
        // QTabBar reports -1 when it has no current tab, so the index is checked before it is
        // used.
        if (!self || generation != self->switchGeneration_ || index < 0 || index >= self->tabs_.size())
            return;
        const SharedKind kind = self->tabs_[index]->kind();
        startDetached(self->viewModel_->load(kind), QStringLiteral("SharedContentScreen"), QStringLiteral("load"));
    });
}

// Runs on each change the view model reports and passes it to all the tabs, hidden ones included.
// That stays cheap because a tab keeps its item widgets while its ids are unchanged.
void SharedContentScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const SharedCounts& counts = viewModel_->counts();
    tabBar_->setTabText(0, tabLabel(texts.pick("媒体", "Media"), counts.media));
    tabBar_->setTabText(1, tabLabel(texts.pick("文件", "Files"), counts.files));
    tabBar_->setTabText(2, tabLabel(texts.pick("链接", "Links"), counts.links));
    for (SharedContentTab* tab : tabs_)
        tab->rebuild();
}

// Creates the three stack pages once; rebuild() then only switches between them and refills the
// item box.
SharedContentTab::SharedContentTab(SharedContentScreen* screen, SharedKind kind, QWidget* parent)
    : QWidget(parent), screen_(screen), kind_(kind)
{
    setObjectName(QStringLiteral("sharedContentTab"));
    const AppLocalizations texts = appTextsOf(this);
    stack_ = new QStackedLayout(this);
    skeleton_ = new SharedSkeleton(kind == SharedKind::media, this);
    stack_->addWidget(skeleton_);

    itemsArea_ = new PullToRefreshArea(this);
    itemsArea_->setObjectName(QStringLiteral("sharedItemsArea"));
    itemsArea_->setWidgetResizable(true);
    itemsArea_->setFrameShape(QFrame::NoFrame);
    itemsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    itemsBox_ = new QWidget(content);
    contentColumn->addWidget(itemsBox_);
    // The footer sits inside the scrolled content, below the item box, so it scrolls with the
    // items and survives when they are replaced.
    auto* footerBox = new QWidget(content);
    auto* footerRow = new QHBoxLayout(footerBox);
    footerRow->setContentsMargins(0, 12, 0, 16);
    footer_ = new QLabel(texts.pick("没有更多了", "No more items"), footerBox);
    footer_->setObjectName(QStringLiteral("sharedFooterText"));
    footer_->setFont(appFont(13));
    footer_->setAlignment(Qt::AlignCenter);
    auto* spinner = new ActivitySpinner(18, 2, footerBox);
    spinner_ = spinner;
    spinner_->setObjectName(QStringLiteral("sharedFooterSpinner"));
    footerRow->addStretch(1);
    footerRow->addWidget(footer_);
    footerRow->addWidget(spinner_);
    footerRow->addStretch(1);
    contentColumn->addWidget(footerBox);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    contentColumn->addStretch(1);
    itemsArea_->setWidget(content);
    stack_->addWidget(itemsArea_);

    emptyArea_ = new PullToRefreshArea(this);
    emptyArea_->setObjectName(QStringLiteral("sharedEmptyArea"));
    emptyArea_->setWidgetResizable(true);
    emptyArea_->setFrameShape(QFrame::NoFrame);
    auto* emptyBox = new QWidget();
    auto* emptyColumn = new QVBoxLayout(emptyBox);
    auto* empty = new QLabel(texts.pick("未找到结果", "No results found"), emptyBox);
    empty->setObjectName(QStringLiteral("sharedEmptyText"));
    empty->setFont(appFont(15));
    empty->setAlignment(Qt::AlignCenter);
    QPalette palette = empty->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
    empty->setPalette(palette);
    emptyColumn->addWidget(empty);
    emptyArea_->setWidget(emptyBox);
    stack_->addWidget(emptyArea_);

    // Both areas can be pulled, so a tab that came back empty can be refreshed too. The second
    // argument sets this call apart from the plain load made on a tab switch.
    for (PullToRefreshArea* area : {itemsArea_, emptyArea_}) {
        connect(area, &PullToRefreshArea::refreshRequested, this, [this] {
            startDetached(screen_->viewModel().load(kind_, true), QStringLiteral("SharedContentTab"),
                          QStringLiteral("refresh"));
        });
    }
    connect(itemsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SharedContentTab::onScroll);
}

QWidget* SharedContentTab::currentView() const
{
    return stack_->currentWidget();
}

// Chooses the page from the state in a fixed order: skeleton, empty page, items. The early returns
// leave the old item widgets and shownIds_ in place, so they can be shown again if the same ids
// come back.
void SharedContentTab::rebuild()
{
    const SharedTabState& state = screen_->viewModel().tabStateOf(kind_);
    // The skeleton is for a load with nothing to show; a refresh over existing items leaves them
    // on screen.
    if (state.loading && state.items.isEmpty()) {
        stack_->setCurrentWidget(skeleton_);
        return;
    }
    if (state.items.isEmpty()) {
        stack_->setCurrentWidget(emptyArea_);
        // Gives the message a tall area to be centred in: 480 px in a window 800 px high.
        emptyArea_->widget()->setMinimumHeight(static_cast<int>(window()->height() * 0.6));
        return;
    }
    QList<QString> ids;
    ids.reserve(state.items.size());
    for (const ChatMessage& item : state.items)
        ids.append(item->id);
    // Compares ids and their order only. A report that merely flips loadingMore keeps the widgets,
    // while a further page changes the list and makes them all anew.
    if (ids != shownIds_ || itemViews_.isEmpty()) {
        qDeleteAll(itemViews_);
        itemViews_.clear();
        // A widget takes a new layout only once the old one is gone.
        delete itemsBox_->layout();
        // Iterates over a copy, since deleting a child changes the box's own list. This pass
        // removes the dividers, which are not kept in itemViews_.
        const QObjectList children = itemsBox_->children();
        for (QObject* child : children) {
            if (child->isWidgetType())
                delete child;
        }
        if (kind_ == SharedKind::media) {
            auto* grid = new QGridLayout(itemsBox_);
            grid->setContentsMargins(12, 12, 12, 0);
            grid->setSpacing(kGridSpacing);
            for (int column = 0; column < kGridColumns; ++column)
                grid->setColumnStretch(column, 1);
            for (int i = 0; i < state.items.size(); ++i) {
                auto* tile = new MediaTile(this, state.items[i]);
                tile->setParent(itemsBox_);
                // Fills row by row: item 4 lands in row 1, column 1.
                grid->addWidget(tile, i / kGridColumns, i % kGridColumns);
                itemViews_.append(tile);
            }
        } else {
            auto* list = new QVBoxLayout(itemsBox_);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(0);
            for (int i = 0; i < state.items.size(); ++i) {
                // Put before each row but the first, so n rows get n - 1 dividers.
                if (i > 0)
                    list->addWidget(divider(itemsBox_));
                QWidget* row = listRow(this, state.items[i]);
                row->setParent(itemsBox_);
                list->addWidget(row);
                itemViews_.append(row);
            }
        }
        shownIds_ = ids;
    }
    // The two never show together: the text needs loading to be over and nothing left to fetch,
    // the spinner needs loading to be running. With more to fetch and no load running, both are
    // hidden.
    footer_->setVisible(!state.loadingMore && !state.hasMore());
    spinner_->setVisible(state.loadingMore);
    stack_->setCurrentWidget(itemsArea_);
}

void SharedContentTab::onScroll()
{
    QScrollBar* bar = itemsArea_->verticalScrollBar();
    // The scroll bar can change its value while another page is showing, and that must not request
    // items.
    if (stack_->currentWidget() != itemsArea_)
        return;
    // With a maximum of 1000, loading starts from 800. A range shorter than 200 px meets the
    // condition at any position, and further steps within the zone call loadMore() again.
    if (bar->value() >= bar->maximum() - kLoadMoreDistance)
        startDetached(screen_->viewModel().loadMore(kind_), QStringLiteral("SharedContentTab"),
                      QStringLiteral("loadMore"));
}

// The plain entry point for buttons and context menus, which cannot await; the coroutine runs
// detached.
void SharedContentTab::showItemMenu(const ChatMessage& message)
{
    startDetached(runItemMenu(message), QStringLiteral("SharedContentTab"), QStringLiteral("showItemMenu"));
}

// Takes the message by value because the coroutine goes on after the caller's reference may be
// gone. The copy in its frame also stays valid if the chosen action closes the screen.
QCoro::Task<void> SharedContentTab::runItemMenu(ChatMessage message)
{
    const AppLocalizations texts = appTextsOf(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("sharedItemSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(4);
    // Files get a handle and a header with name and date; the other kinds get their actions alone.
    if (kind_ == SharedKind::files) {
        column->addWidget(new SheetHandleBar(content), 0, Qt::AlignHCenter);
        auto* header = new QHBoxLayout();
        header->setSpacing(12);
        header->addWidget(new SymbolBadge(SymbolBadge::Mark::File, 48, false, content));
        auto* titles = new QVBoxLayout();
        QLabel* title = elidedLabel(sharedFileSheetTitle(message), 2, 16, content);
        title->setObjectName(QStringLiteral("sharedSheetTitle"));
        titles->addWidget(title);
        auto* date = new QLabel(sharedItemDate(message, localeTagOf(this)), content);
        date->setObjectName(QStringLiteral("sharedSheetDate"));
        titles->addWidget(date);
        header->addLayout(titles, 1);
        column->addLayout(header);
        column->addWidget(sheetAction(texts.pick("在聊天中查看", "View in chat"), QStringLiteral("sharedSheetView"),
                                      kMenuChoiceView, content));
        column->addWidget(
            sheetAction(texts.pick("打开", "Open"), QStringLiteral("sharedSheetOpen"), kMenuChoiceOpen, content));
        // Saving is offered only for a message with an attachment id; a plain link is not enough.
        if (hasAttachmentId(message)) {
            QWidget* save = sheetAction(texts.pick("保存到设备", "Save to device"), QStringLiteral("sharedSheetSave"),
                                        kMenuChoiceSave, content);
            save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(save);
        }
    } else {
        column->addWidget(sheetAction(texts.pick("在聊天中查看", "View in chat"), QStringLiteral("sharedSheetView"),
                                      kMenuChoiceView, content));
        if (kind_ == SharedKind::links)
            column->addWidget(sheetAction(texts.pick("打开链接", "Open link"), QStringLiteral("sharedSheetOpenLink"),
                                          kMenuChoiceOpenLink, content));
        if (kind_ == SharedKind::media && hasAttachmentId(message))
            column->addWidget(sheetAction(texts.pick("保存到设备", "Save to device"), QStringLiteral("sharedSheetSave"),
                                          kMenuChoiceSave, content));
    }
    // The tab can be destroyed while the sheet is open, so it is checked before any member is used
    // after the await.
    QPointer<SharedContentTab> self(this);
    auto showing = showBottomSheet(this, content);
    const QVariant choice = co_await std::move(showing);
    if (!self)
        co_return;
    switch (choice.toInt()) {
    case kMenuChoiceView: viewInChat(message); break;
    case kMenuChoiceOpenLink: openLink(message); break;
    case kMenuChoiceOpen: openFile(message); break;
    // The one action that waits. Nothing after it uses the tab, which may be gone by the time it
    // ends.
    case kMenuChoiceSave: co_await saveItem(message); break;
    default: break;
    }
}

void SharedContentTab::viewInChat(const ChatMessage& message)
{
    // Without an id there is no message to jump to, so the screen stays open.
    if (!message->id.isEmpty())
        screen_->closeWith(message->id);
}

void SharedContentTab::openLink(const ChatMessage& message)
{
    const std::optional<QUrl> uri = tryParseUri(message->content.trimmed());
    // A scheme is required: "example.com" parses but has none, so it goes straight to the toast.
    if (uri && !uri->scheme().isEmpty()) {
        QPointer<SharedContentTab> self(this);
        // Only the launcher's allow-list (http, https, mailto) leaves the app.
        const bool launched = launchExternalUrl(*uri);
        // The tab is checked again after the launch because the toast's text is looked up through
        // it.
        if (launched || !self)
            return;
    }
    showToast(appTextsOf(this).pick("无法打开此文件", "Could not open this file"));
}

void SharedContentTab::openFile(const ChatMessage& message)
{
    // The file is opened by the same helper the chat's file bubbles use, and the tab goes along as
    // a guarded pointer because the work may outlast it.
    startDetached(FileBubbleActions::open(QPointer<QObject>(this), message, screen_->services().downloads),
                  QStringLiteral("SharedContentTab"), QStringLiteral("open"));
}

QCoro::Task<void> SharedContentTab::saveItem(ChatMessage message)
{
    // Lets one save run at a time for the whole screen. A second request ends here without a
    // toast, before "Downloading..." could be shown again.
    if (screen_->viewModel().savingMessageId())
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    showToast(texts.pick("正在下载...", "Downloading..."));
    QPointer<SharedContentTab> self(this);
    // This reference keeps the view model alive through the await even if the screen is destroyed
    // meanwhile. The code below uses it instead of going through screen_ again.
    const std::shared_ptr<SharedContentViewModel> viewModel = screen_->viewModel().shared_from_this();
    auto saving = viewModel->saveToDevice(message);
    const std::optional<QString> path = co_await std::move(saving);
    if (!self)
        co_return;
    // A path means success; without one, the reason is read from the view model's last error.
    if (path) {
        showToast(texts.pick("已保存到 ", "Saved to ") + *path);
        co_return;
    }
    const std::optional<QString> fallback = texts.pick("无法下载此文件", "Could not download this file");
    const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback);
    // The error lookup may return no text, and then nothing is shown.
    if (text)
        showToast(*text);
}

}  // namespace quillo
