// Every shared component on one 1280 × 720 page, in both themes and both
// languages: geometry and texts are checked and each render is kept as a
// PNG under test-artifacts/components for a look.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/empty_state_view.h"
#include "lib/app/widgets/components/error_state_view.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/home_tab_bar.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/app/widgets/components/presence_dot.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "tests/app/widgets/components/component_test_support.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

using testing::waitUntil;

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(appFont(12, QFont::DemiBold));
    return label;
}

// The page every render shows; built anew for each theme and language, as
// the app rebuilds its screens.
struct Gallery {
    // Owns the whole page. The plain pointers below only borrow widgets of it and must not be used
    // after root is gone.
    std::unique_ptr<QWidget> root;
    AppBackButton* page = nullptr;
    HomeTabBar* tabBar = nullptr;
    SearchField* search = nullptr;
    SearchField* searchButton = nullptr;
    PresenceDot* presence = nullptr;
    VerifiedBadge* verified = nullptr;
    // In build order: the five names, the deleted account, then the one with a picture, which the
    // test reaches as people.back().
    std::vector<UserAvatar*> people;
    GroupAvatar* group = nullptr;
    GroupAvatar* groupPicture = nullptr;
    TileAvatar* tile = nullptr;
    ErrorStateView* refreshable = nullptr;
    ConversationListSkeleton* conversations = nullptr;
    SpinningOpenCoin* coin = nullptr;
    QLabel* emptyMessage = nullptr;
};

// Builds three columns inside a back-button page, with the tab bar below. Texts and the accent
// colour are read here once, so theme and language have to be set before the call; a later change
// would not reach the captions.
Gallery buildGallery(const QString& picturePath)
{
    const AppLocalizations texts = appTextsOf();
    Gallery g;
    g.root = std::make_unique<QWidget>();
    g.root->setObjectName(QStringLiteral("gallery"));
    // The geometry checks count from this size: the tab bar has to end at x = 1280 and y = 720.
    g.root->resize(1280, 720);
    auto* outer = new QVBoxLayout(g.root.get());
    // Zero margins let the tab bar touch the sides and the bottom of the page, as the test
    // expects.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget();
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(16, 8, 16, 8);
    columns->setSpacing(20);

    // Inputs, texts and avatars.
    auto* left = new QVBoxLayout();
    left->setSpacing(8);
    left->addWidget(caption(texts.pick("搜索", "Search")));
    g.search = new SearchField({.hint = texts.pick("搜索聊天、联系人", "Search chats and contacts")});
    g.search->setText(texts.pick("张", "Ann"));
    left->addWidget(g.search);
    auto* clear = new QPushButton(QStringLiteral("×"));
    clear->setFlat(true);
    clear->setFixedSize(28, 28);
    g.searchButton = new SearchField({.hint = texts.pick("搜索", "Search"), .suffix = clear, .readOnly = true});
    left->addWidget(g.searchButton);
    left->addWidget(caption(texts.pick("名字与状态", "Names and presence")));
    g.verified = new VerifiedBadge(texts.pick("客服小助手", "Customer Service"), true, appFont(16, QFont::DemiBold));
    left->addWidget(g.verified);
    g.presence = new PresenceDot(texts.online());
    left->addWidget(g.presence);
    left->addWidget(caption(texts.pick("头像", "Avatars")));
    auto* avatars = new QHBoxLayout();
    avatars->setSpacing(10);
    const QString names[] = {QStringLiteral("Alice"), QStringLiteral("zhang san feng"), QStringLiteral("李雷"),
                             QStringLiteral("Wang Fang"), QStringLiteral("Bob")};
    for (int i = 0; i < 5; ++i) {
        // Online for i = 0, 2 and 4, offline for 1 and 3, so one render shows both states.
        auto* person = new UserAvatar({.name = names[i], .size = 44, .showPresence = true, .online = i % 2 == 0});
        g.people.push_back(person);
        avatars->addWidget(person);
    }
    auto* gone = new UserAvatar({.name = QStringLiteral("gone"), .size = 44, .deleted = true});
    g.people.push_back(gone);
    avatars->addWidget(gone);
    // Has to stay the last one pushed: the test waits on people.back()->image() and checks that it
    // sent headers.
    auto* pictured = new UserAvatar({.name = QStringLiteral("Pic"), .avatarUrl = picturePath, .size = 44});
    g.people.push_back(pictured);
    avatars->addWidget(pictured);
    avatars->addStretch(1);
    left->addLayout(avatars);
    auto* squares = new QHBoxLayout();
    squares->setSpacing(10);
    g.group = new GroupAvatar(texts.pick("项目组", "Project team"), std::nullopt, 48);
    g.groupPicture = new GroupAvatar(QStringLiteral("Pictures"), picturePath, 48);
    g.tile = new TileAvatar(QStringLiteral("Bob Stone"), std::nullopt, 48);
    squares->addWidget(g.group);
    squares->addWidget(g.groupPicture);
    squares->addWidget(g.tile);
    squares->addWidget(new TileAvatar(QStringLiteral("李雷"), std::nullopt, 48));
    // 6 is the count the tab bar gets too, where it reads "5+"; 1 and 5 put lower counts beside
    // it.
    for (int count : {1, 5, 6}) {
        auto* badge = new TabBadge(count);
        // Fixed at its own hint so that the row cannot stretch the badge.
        badge->setFixedSize(badge->sizeHint());
        squares->addWidget(badge, 0, Qt::AlignVCenter);
    }
    squares->addStretch(1);
    left->addLayout(squares);
    left->addWidget(caption(texts.pick("开红包", "Open coin")));
    g.coin = new SpinningOpenCoin(true);
    g.coin->setFixedSize(48, 48);
    left->addWidget(g.coin);
    left->addStretch(1);
    // Stretch 4 to 3 to 3: in a body 1280 wide, margins (32) and gaps (40) leave 1208, so about
    // 483 go to this column and 362 to each of the others, as far as minimum sizes allow.
    columns->addLayout(left, 4);

    // A refreshable empty list.
    auto* middle = new QVBoxLayout();
    middle->addWidget(caption(texts.pick("下拉刷新", "Pull to refresh")));
    g.emptyMessage = new QLabel(texts.pick("未找到结果", "No results found"));
    g.emptyMessage->setAlignment(Qt::AlignCenter);
    g.emptyMessage->setMinimumHeight(90);
    g.refreshable = new ErrorStateView([]() -> QCoro::Task<void> { return QCoro::Task<void>(); },
                                       new EmptyStateView({g.emptyMessage}));
    g.refreshable->setObjectName(QStringLiteral("galleryRefresh"));
    middle->addWidget(g.refreshable, 1);
    middle->addWidget(caption(texts.pick("加载骨架", "Skeletons")));
    auto* pulse = new SkeletonPulse(new SkeletonBone(std::nullopt, 14, 7));
    middle->addWidget(pulse);
    middle->addWidget(new ProfileHeaderSkeleton());
    auto* accent = new QWidget();
    // A plain child widget paints no background of its own. Without this the accent skeleton would
    // lie on the page's colour instead of the brand colour set below.
    accent->setAutoFillBackground(true);
    QPalette blue = accent->palette();
    blue.setColor(QPalette::Window, brandAccentColor());
    accent->setPalette(blue);
    auto* accentLayout = new QVBoxLayout(accent);
    accentLayout->setContentsMargins(0, 0, 0, 0);
    accentLayout->addWidget(new AccentCardSkeleton());
    middle->addWidget(accent);
    middle->addWidget(new WalletRowsSkeleton(2));
    columns->addLayout(middle, 3);

    auto* right = new QVBoxLayout();
    g.conversations = new ConversationListSkeleton();
    right->addWidget(g.conversations);
    // The stretch takes the spare height of the column, so the skeleton is not pulled taller than
    // the 598 pixels the test expects.
    right->addStretch(1);
    columns->addLayout(right, 3);

    g.page = new AppBackButton(texts.pick("组件", "Components"), body, QStringLiteral("/chats"));
    // Stretch 1 gives the page all the height that the tab bar, added without stretch, leaves.
    outer->addWidget(g.page, 1);
    // Selects the first tab and passes 6 unread, which the test reads back as "5+".
    g.tabBar = new HomeTabBar(0, {}, 6);
    outer->addWidget(g.tabBar);
    return g;
}

// The skeleton family and the coin, above the tab bar.
struct SkeletonPage {
    // Owns the page in the same way as the root of Gallery; the pointers below end with it.
    std::unique_ptr<QWidget> root;
    WalletHomeSkeleton* walletHome = nullptr;
    GroupInfoSkeleton* groupInfo = nullptr;
    ShimmerBox* box = nullptr;
    SpinningOpenCoin* coin = nullptr;
    HomeTabBar* tabBar = nullptr;
};

// Needs theme and language set first, as buildGallery does. It loads no picture from the server,
// so the page is complete as soon as it is shown.
SkeletonPage buildSkeletonPage()
{
    const AppLocalizations texts = appTextsOf();
    SkeletonPage p;
    p.root = std::make_unique<QWidget>();
    p.root->resize(1280, 720);
    auto* outer = new QVBoxLayout(p.root.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(20);

    auto* first = new QVBoxLayout();
    first->addWidget(caption(texts.pick("钱包首页", "Wallet home")));
    p.walletHome = new WalletHomeSkeleton();
    first->addWidget(p.walletHome, 1);
    columns->addLayout(first, 1);

    auto* second = new QVBoxLayout();
    second->addWidget(caption(texts.pick("群组信息", "Group info")));
    p.groupInfo = new GroupInfoSkeleton();
    second->addWidget(p.groupInfo, 1);
    columns->addLayout(second, 1);

    auto* third = new QVBoxLayout();
    third->addWidget(caption(texts.pick("任意布局", "Any layout")));
    auto* bones = new QWidget();
    auto* boneLayout = new QVBoxLayout(bones);
    boneLayout->setContentsMargins(0, 0, 0, 0);
    boneLayout->setSpacing(10);
    boneLayout->addWidget(new SkeletonBone(std::nullopt, 120, 16));
    boneLayout->addWidget(new SkeletonBone(220, 14, 7));
    boneLayout->addWidget(new SkeletonBone(160, 14, 7));
    p.box = new ShimmerBox(bones);
    p.box->setFixedHeight(180);
    third->addWidget(p.box);
    third->addWidget(caption(texts.pick("呼吸", "Pulse")));
    third->addWidget(new SkeletonPulse(new SkeletonBone(std::nullopt, 44, 12)));
    third->addWidget(caption(texts.pick("开红包", "Open coin")));
    auto* coinRow = new QHBoxLayout();
    auto* still = new SpinningOpenCoin(false);
    still->setFixedSize(48, 48);
    p.coin = new SpinningOpenCoin(true);
    p.coin->setFixedSize(48, 48);
    coinRow->addWidget(still);
    coinRow->addWidget(p.coin);
    coinRow->addStretch(1);
    third->addLayout(coinRow);
    third->addStretch(1);
    columns->addLayout(third, 1);

    outer->addLayout(columns, 1);
    p.tabBar = new HomeTabBar(2, {}, 1);
    outer->addWidget(p.tabBar);
    return p;
}

// Puts the hand-driven clock on top of the image server fixture, for pages that need both server
// pictures and exact animation phases.
class GalleryTest : public testing::ImageServerTest {
protected:
    void SetUp() override
    {
        // The server fixture comes up first and goes down last, so it is there for as long as the
        // test's clock is.
        ImageServerTest::SetUp();
        clock = std::make_shared<ManualAnimationClock>();
        // Installed before any page is built, so that the components start on this clock.
        setAppAnimationClock(clock);
    }
    void TearDown() override
    {
        // Theme, language and clock are app-wide, and the last case leaves dark and Chinese
        // behind; without this reset the next test would start with them.
        applyAppTheme(Brightness::Light);
        testing::useLanguage(QStringLiteral("en"));
        setAppAnimationClock(nullptr);
        ImageServerTest::TearDown();
    }
    std::shared_ptr<ManualAnimationClock> clock;
};

// Each round sets theme and language, builds a fresh page, waits for its pictures, moves the clock
// once, then checks and saves.
TEST_F(GalleryTest, EveryComponentInBothThemesAndLanguages)
{
    signIn();
    // One picture URL serves all four rounds, on the person's and the group's avatar alike.
    const QString picture = picturePath(QStringLiteral("private"), newProbe());
    struct Case {
        Brightness brightness;
        const char* language;
        const char* file;
    };
    const Case cases[] = {{Brightness::Light, "en", "gallery_light_en"},
                          {Brightness::Light, "zh", "gallery_light_zh"},
                          {Brightness::Dark, "en", "gallery_dark_en"},
                          {Brightness::Dark, "zh", "gallery_dark_zh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        applyAppTheme(c.brightness);
        testing::useLanguage(QString::fromLatin1(c.language));
        const bool chinese = QLatin1String(c.language) == QLatin1String("zh");
        Gallery g = buildGallery(picture);
        // Widgets count as visible only under a shown window, and showing also lays the page out,
        // so the visibility and geometry checks need this.
        g.root->show();
        // Pictures of the API arrive with credentials before the render.
        ASSERT_TRUE(waitUntil([&] {
            return g.people.back()->image()->state() == AuthenticatedImage::State::Shown &&
                   g.groupPicture->image()->state() == AuthenticatedImage::State::Shown;
        }));
        // The wait above takes real time, but this clock stands still meanwhile, so the phases
        // depend on this one step alone.
        clock->advance(700);  // the shimmer at v = 0.5, the coin half-way round
        testing::drainEvents();

        EXPECT_EQ(isDarkTheme(g.root.get()), c.brightness == Brightness::Dark);
        // The tab bar across the bottom, three equal items, the unread badge on Chats.
        EXPECT_EQ(g.tabBar->geometry(), QRect(0, 720 - g.tabBar->height(), 1280, g.tabBar->height()));
        EXPECT_EQ(g.tabBar->label(0), chinese ? QStringLiteral("聊天") : QStringLiteral("Chats"));
        EXPECT_EQ(g.tabBar->label(2), chinese ? QStringLiteral("我的") : QStringLiteral("Profile"));
        // ASSERT, because the next line reads through the pointer.
        ASSERT_NE(g.tabBar->badge(0), nullptr);
        EXPECT_EQ(g.tabBar->badge(0)->text(), QStringLiteral("5+"));
        // The page's bar, title and back button.
        EXPECT_EQ(g.page->title(), chinese ? QStringLiteral("组件") : QStringLiteral("Components"));
        EXPECT_EQ(g.page->body()->geometry().top(), AppBackButton::kBarHeight);
        EXPECT_TRUE(g.page->backButton()->isVisible());
        // Inputs and texts.
        EXPECT_EQ(g.search->height(), 44);
        EXPECT_EQ(g.searchButton->height(), 44);
        EXPECT_GE(g.searchButton->suffixArea().width(), 36);
        EXPECT_EQ(g.search->hint(),
                  chinese ? QStringLiteral("搜索聊天、联系人") : QStringLiteral("Search chats and contacts"));
        EXPECT_EQ(g.presence->shownText(), chinese ? QStringLiteral("在线") : QStringLiteral("Online"));
        EXPECT_FALSE(g.verified->markRect().isNull());
        EXPECT_EQ(g.verified->verifiedLabel(), chinese ? QStringLiteral("已验证") : QStringLiteral("Verified"));
        EXPECT_EQ(g.emptyMessage->text(), chinese ? QStringLiteral("未找到结果") : QStringLiteral("No results found"));
        // Avatars keep their exact sizes.
        for (UserAvatar* person : g.people)
            EXPECT_EQ(person->size(), QSize(44, 44));
        EXPECT_EQ(g.group->size(), QSize(48, 48));
        EXPECT_EQ(g.tile->initials(), QStringLiteral("BS"));
        EXPECT_TRUE(g.people.back()->image()->sentHeaders());
        // Skeletons and the coin run on the test's clock.
        EXPECT_DOUBLE_EQ(g.conversations->phase(), 0.5);
        // Eight rows of 72, seven gaps of 2 and 4 at each end: 4 + 576 + 14 + 4 = 598.
        EXPECT_EQ(g.conversations->height(), 4 + 8 * 72 + 7 * 2 + 4);
        EXPECT_DOUBLE_EQ(g.coin->controller().value(), 0.0);  // 700 ms: one whole turn

        const QString path = testing::saveRender(*g.root, QString::fromLatin1(c.file));
        // saveRender does not report a failed save; a file that is missing or empty has size 0 and
        // is caught here.
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
    }
}

// The theme is told from the background, and a transparent one says nothing, so the answer has to
// come from an ancestor with a visible colour.
TEST_F(GalleryTest, ASeeThroughWidgetTakesItsThemeFromWhatIsBehindIt)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(brightness);
        QWidget page;
        auto* list = new QWidget(&page);
        QPalette clear = list->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        list->setPalette(clear);
        // Qt hands a palette set on a parent down to its children, so row is clear as well and the
        // search has to climb past two widgets to reach the page.
        auto* row = new QWidget(list);
        EXPECT_EQ(isDarkTheme(list), brightness == Brightness::Dark);
        EXPECT_EQ(isDarkTheme(row), brightness == Brightness::Dark) << "a child inherits the clear colour";
        // Compares addresses: themeColorsOf has to return the shared colour table of that theme,
        // not a copy with equal values.
        EXPECT_EQ(&themeColorsOf(row), &appThemeColors(brightness));
    }
}

// The page holds no server pictures, so no sign-in or wait comes before the clock is moved.
TEST_F(GalleryTest, SkeletonsInBothThemesAndLanguages)
{
    struct Case {
        Brightness brightness;
        const char* language;
        const char* file;
    };
    const Case cases[] = {{Brightness::Light, "en", "skeletons_light_en"},
                          {Brightness::Light, "zh", "skeletons_light_zh"},
                          {Brightness::Dark, "en", "skeletons_dark_en"},
                          {Brightness::Dark, "zh", "skeletons_dark_zh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        applyAppTheme(c.brightness);
        testing::useLanguage(QString::fromLatin1(c.language));
        SkeletonPage p = buildSkeletonPage();
        p.root->show();
        // One step, three cycles: 560 / 1400 = 0.4, 560 / 1150 ≈ 0.487 and, for the coin, 560 /
        // 700 = 0.8.
        clock->advance(560);  // slide v = 0.4, sweep v ≈ 0.49, the coin four fifths round
        testing::drainEvents();

        EXPECT_EQ(p.walletHome->accentSection()->height(), 200);
        EXPECT_EQ(p.walletHome->rows()->height(), 3 * WalletRowsSkeleton::kRowHeight);
        EXPECT_GT(p.groupInfo->height(), 400);
        EXPECT_EQ(p.box->height(), 180);
        EXPECT_FALSE(p.box->child()->isVisible());  // its pixels are the mask only
        EXPECT_DOUBLE_EQ(p.walletHome->rows()->phase(), 0.4);
        // Compared with a tolerance, since this quotient has no exact binary value and may be
        // rounded differently on the way.
        EXPECT_NEAR(p.groupInfo->phase(), 560.0 / 1150.0, 1e-9);
        EXPECT_NEAR(p.coin->controller().value(), 0.8, 1e-9);
        EXPECT_EQ(p.tabBar->selectedIndex(), 2);
        EXPECT_EQ(p.tabBar->badge(0)->text(), QStringLiteral("1"));
        EXPECT_EQ(p.tabBar->label(1), QLatin1String(c.language) == QLatin1String("zh") ? QStringLiteral("联系人")
                                                                                       : QStringLiteral("Contacts"));
        testing::saveRender(*p.root, QString::fromLatin1(c.file));
    }
}

}  // namespace
}  // namespace quillo
