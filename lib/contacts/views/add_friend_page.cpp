/*
 * Builds the page for adding a contact: three tappable rows, each pushing another screen through
 * the router, above the user's own QR card. The constructor fills missing services first, creates
 * and connects the widgets, puts in texts, colours and counts, and then starts the card view
 * model's load. After that, signals drive the page: a view model change reruns rebuild(), a
 * language change retranslate() and rebuild(), a theme change restyle(). The rows and the back
 * button pick their icons at each paint, so a repaint is enough for them to follow the theme.
 */
#include "lib/contacts/views/add_friend_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/contacts/views/find_user_screen.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "lib/contacts/views/my_qr_card.h"
#include "lib/contacts/views/qr_scan_screen.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[AddFriendPage]");
constexpr int kRowHeight = 76;
constexpr int kTileSize = 40;

// Joins the stem and the widget's current theme into a resource path: "add_friend_back" on a dark
// theme gives ":/assets/icons/add_friend_back_dark.svg". A new icon therefore needs both a _dark
// and a _light file.
QString themedAsset(const QWidget* widget, const char* stem)
{
    return QStringLiteral(":/assets/icons/%1_%2.svg")
        .arg(QLatin1String(stem), isDarkTheme(widget) ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Keeps the push task in this coroutine's frame until it finishes, then drops its QVariant, as the
// page makes no use of a pushed screen's result.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

// The header's back button, drawn with the theme's arrow asset.
class AddFriendBackButton : public QAbstractButton {
public:
    explicit AddFriendBackButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(themedAsset(this, "add_friend_back"));
        renderer.render(&painter, QRectF(10, 10, 24, 24));
    }
};

}  // namespace

// iconStem is kept as a bare pointer and read at every paint, so it must outlive the row; the page
// passes string literals. The badge stays hidden until setBadge() gets a count of at least 1.
AddFriendEntryRow::AddFriendEntryRow(const char* iconStem, QWidget* parent)
    : QAbstractButton(parent), iconStem_(iconStem), badge_(new TabBadge(0, this))
{
    setFixedHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
    badge_->setObjectName(QStringLiteral("addFriendBadge"));
    badge_->hide();
}

void AddFriendEntryRow::setTexts(const QString& title, const QString& subtitle)
{
    // The title lives in the button's own text, which paintEvent() reads back through text().
    // QAbstractButton has no place for the subtitle, hence the member and the explicit update().
    setText(title);
    subtitle_ = subtitle;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    update();
}

void AddFriendEntryRow::setBadge(int count)
{
    badge_->setCount(count);
    badge_->setVisible(count >= 1);
    // A new count can change the badge's size hint while the row keeps its size, and then Qt sends
    // no resize event. The override ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

void AddFriendEntryRow::resizeEvent(QResizeEvent*)
{
    const QSize hint = badge_->sizeHint();
    // From the right edge: 16 of margin, 16 of chevron, 8 of gap, then the badge. In a row 360
    // wide, a badge 20 wide starts at 360 - 40 - 20 = 300. paintEvent() repeats these numbers, so
    // change them together.
    badge_->setGeometry(width() - 16 - 16 - 8 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                        hint.height());
}

void AddFriendEntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    QSvgRenderer tile(themedAsset(this, iconStem_));
    tile.render(&painter, QRectF(16, (height() - kTileSize) / 2.0, kTileSize, kTileSize));
    QSvgRenderer chevron(themedAsset(this, "add_friend_chevron"));
    chevron.render(&painter, QRectF(width() - 16 - 16, (height() - 16) / 2.0, 16, 16));
    // The texts end 8 before the chevron, or 8 before a visible badge. At a width of 360 that is
    // 320, or 292 with a badge starting at 300; from left = 68 this leaves 252 or 224.
    int right = width() - 16 - 16 - 8;
    if (badge_->isVisible())
        right = badge_->geometry().left() - 8;
    const int left = 16 + kTileSize + 12;
    const int textWidth = std::max(0, right - left);
    const QFont titleFont = appFont(16, QFont::Bold);
    const QFont subtitleFont = appFont(13);
    const int subtitleLine = QFontMetrics(subtitleFont).lineSpacing();
    // The subtitle in at most two lines, the second one elided.
    QStringList lines;
    {
        const QFontMetrics metrics(subtitleFont);
        QString rest = subtitle_;
        while (!rest.isEmpty() && lines.size() < 2) {
            if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= textWidth) {
                lines.append(metrics.elidedText(rest, Qt::ElideRight, textWidth));
                break;
            }
            int cut = rest.size();
            // Shrinks one character at a time until the start fits, but not below 1, so that each
            // round uses up some text even in a row with no room.
            while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > textWidth)
                --cut;
            // Prefers the last space in the part that fits. If 20 characters of "Search by phone
            // number or @username" fit, the space found is at 15, and the lines become "Search by
            // phone" and "number or @username". Without a space the cut stays at the character.
            const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
            if (space > 0)
                cut = space;
            lines.append(rest.left(cut));
            rest = rest.mid(cut).trimmed();
        }
    }
    const int titleHeight = QFontMetrics(titleFont).lineSpacing();
    // Title and subtitle are centred as one block. With a title of 20 and two lines of 16 the
    // block is 20 + 2 + 32 = 54, so y starts at (76 - 54) / 2 = 11.
    const int block = titleHeight + 2 + subtitleLine * static_cast<int>(lines.size());
    int y = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.appBarText);
    painter.drawText(QRect(left, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textWidth));
    y += titleHeight + 2;
    painter.setFont(subtitleFont);
    painter.setPen(colors.secondaryText);
    for (const QString& line : lines) {
        painter.drawText(QRect(left, y, textWidth, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += subtitleLine;
    }
}

AddFriendPage::AddFriendPage(AddFriendPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), back_(new AddFriendBackButton(this)), title_(new QLabel(this)),
      requests_(new AddFriendEntryRow("add_friend_requests")), findUser_(new AddFriendEntryRow("add_friend_search")),
      scan_(new AddFriendEntryRow("add_friend_scan")), sectionLabel_(new QLabel()), card_(nullptr)
{
    // Has to come before the card is made and the signal connected below, since both use
    // services_.card. Each service gets its own default, so a caller can replace just one.
    if (!services_.card)
        services_.card = ServiceLocator::instance().get<MyQrCardViewModel>();
    if (!services_.friendRequests)
        services_.friendRequests = [] { return new FriendRequestsScreen(); };
    if (!services_.findUser)
        services_.findUser = [] { return new FindUserScreen(); };
    if (!services_.qrScan)
        services_.qrScan = [] { return new QrScanScreen(QrScanServices{}); };
    setObjectName(QStringLiteral("addFriendPage"));
    back_->setObjectName(QStringLiteral("addFriendBack"));
    connect(back_, &QAbstractButton::clicked, this, [] { routerPopIfPossible(); });
    title_->setObjectName(QStringLiteral("addFriendTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(17, QFont::Bold));

    requests_->setObjectName(QStringLiteral("addFriendRequestsRow"));
    findUser_->setObjectName(QStringLiteral("addFriendFindUserRow"));
    scan_->setObjectName(QStringLiteral("addFriendScanRow"));
    connect(requests_, &QAbstractButton::clicked, this, [this] { open(services_.friendRequests); });
    connect(findUser_, &QAbstractButton::clicked, this, [this] { open(services_.findUser); });
    connect(scan_, &QAbstractButton::clicked, this, [this] { open(services_.qrScan); });

    // restyle() finds this widget, the dividers and the two labels by object name; a renamed one
    // loses its colours.
    auto* entries = new QWidget();
    entries->setObjectName(QStringLiteral("addFriendEntries"));
    entries->setAttribute(Qt::WA_StyledBackground);
    auto* entriesLayout = new QVBoxLayout(entries);
    entriesLayout->setContentsMargins(0, 0, 0, 0);
    entriesLayout->setSpacing(0);
    bool first = true;
    // The rows were made without a parent, and adding them to this layout hands them to entries. A
    // divider precedes each row but the first, so three rows get two.
    for (AddFriendEntryRow* row : {requests_, findUser_, scan_}) {
        if (!first) {
            auto* divider = new QWidget();
            divider->setObjectName(QStringLiteral("addFriendDivider"));
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setFixedHeight(1);
            entriesLayout->addWidget(divider);
        }
        first = false;
        entriesLayout->addWidget(row);
    }
    sectionLabel_->setObjectName(QStringLiteral("addFriendSectionLabel"));
    sectionLabel_->setTextFormat(Qt::PlainText);
    sectionLabel_->setFont(appFont(13, QFont::DemiBold));
    card_ = new MyQrCard(services_.card);
    card_->setObjectName(QStringLiteral("addFriendQrCard"));

    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("addFriendBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 8, 16, 24);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(entries);
    bodyLayout->addSpacing(24);
    bodyLayout->addWidget(sectionLabel_);
    bodyLayout->addSpacing(10);
    bodyLayout->addWidget(card_);
    bodyLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("addFriendScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 6, 16, 6);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);

    connect(services_.card.get(), &ViewModelBase::changed, this, &AddFriendPage::rebuild);
    // Both calls are needed: the requests row takes its texts from rebuild(), the rest from
    // retranslate().
    new TextsWatcher(this, [this] {
        retranslate();
        rebuild();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] {
        restyle();
        update();
    });
    retranslate();
    restyle();
    rebuild();
    startDetached(services_.card->load(), kTag, QStringLiteral("Load"));
}

AddFriendPage::~AddFriendPage() = default;

// Without a router above the page, or with an empty builder, a tap does nothing. The builder runs
// after both checks, so no screen is made that nobody would take over.
void AddFriendPage::open(const std::function<QWidget*()>& builder)
{
    AppRouter* router = AppRouter::of(this);
    if (!router || !builder)
        return;
    startDetached(ignoreResult(router->pushPage(builder())), kTag, QStringLiteral("Open"));
}

void AddFriendPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("添加好友", "Add friend"));
    back_->setToolTip(texts.pick("返回", "Back"));
    back_->setAccessibleName(texts.pick("返回", "Back"));
    sectionLabel_->setText(texts.pick("我的二维码", "MY QR CODE"));
    findUser_->setTexts(texts.pick("手机号或账号", "Phone number or account"),
                        texts.pick("通过手机号或 @用户名 搜索", "Search by phone number or @username"));
    scan_->setTexts(texts.pick("扫描二维码", "Scan QR code"),
                    texts.pick("扫一扫好友的二维码添加", "Scan a friend's code to connect"));
}

void AddFriendPage::restyle()
{
    setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QWidget#addFriendEntries { background: %1; border-radius: 16px; }"
                              " QWidget#addFriendDivider { background: %2; }"
                              " QLabel#addFriendSectionLabel { color: %3; }"
                              " QLabel#addFriendTitle { color: %4; }")
            .arg(themed.surface.name(), themed.line.name(), themed.secondaryText.name(), themed.appBarText.name());
    });
}

// Refreshes the requests row alone; the QR card was given the view model itself. A count of 0
// still shows in the subtitle while the badge hides.
void AddFriendPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const int count = services_.card->incomingRequestCount();
    const QString n = QString::number(count);
    requests_->setTexts(texts.pick("好友请求", "Friend requests"),
                        texts.isChinese() ? n + QStringLiteral(" 个请求等待处理")
                                          : n + QStringLiteral(" requests waiting for you"));
    requests_->setBadge(count);
}

}  // namespace quillo
