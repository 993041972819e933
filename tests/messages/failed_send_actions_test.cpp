// The failed-send badge over the real upload jobs of a signed-in client
// against the reference server: shown only while the job is failed, its
// popover (place, one at a time, the 5 s time-out on the manual clock, the
// outside tap), Resend through the jobs and Delete.
#include "lib/messages/views/failed_send_actions.h"
#include "tests/media/upload_jobs.h"
#include "tests/messages/part_screenshots.h"

#include <QTest>

namespace quillo::testing {
namespace {

class FailedSendActionsTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        UploadJobsTest::SetUp();
        window.resize(1280, 720);
        window.setAutoFillBackground(true);
        window.setPalette(appPalette(Brightness::Light));
        host = new PaintedPartHost(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    PartContext context(bool chinese = false)
    {
        PartContext context;
        context.texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
        context.reducedMotion = true;
        context.timers = &clock;
        return context;
    }

    // A badge for the client id at x in the window.
    FailedSendActions* showBadge(const QString& clientId, int x, std::function<void()> onDelete = {},
                                 PartContext partContext = {})
    {
        if (partContext.timers == nullptr) {
            partContext = context();
        }
        auto owned = std::make_unique<FailedSendActions>(partContext, clientId, service, std::move(onDelete));
        FailedSendActions* badge = owned.get();
        host->setPart(std::move(owned));
        host->setGeometry(x, 300, FailedSendActions::kBadgeSize, FailedSendActions::kBadgeSize);
        host->show();
        return badge;
    }

    QString failedJob()
    {
        const AttachmentSendRequest sent = request(patternBytes(100, 7));
        failSends(1, 400, QStringLiteral("BAD_REQUEST"));
        start(sent);
        EXPECT_TRUE(reaches(sent.clientId, AttachmentUploadStatus::Failed));
        return sent.clientId;
    }

    void tapBadge() { QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(15, 15)); }

    QWidget window;
    PaintedPartHost* host = nullptr;
};

TEST_F(FailedSendActionsTest, ShowsOnlyWhileTheJobIsFailed)
{
    EXPECT_FALSE(showBadge(QString(), 100)->isBadgeShown());
    EXPECT_FALSE(showBadge(QStringLiteral("no-such-job"), 100)->isBadgeShown());

    const AttachmentSendRequest held = request(patternBytes(100, 3));
    uploadGates.close(held.clientId);
    failSends(1, 400, QStringLiteral("BAD_REQUEST"));
    start(held);
    FailedSendActions* badge = showBadge(held.clientId, 100);
    ASSERT_TRUE(reaches(held.clientId, AttachmentUploadStatus::Uploading));
    EXPECT_FALSE(badge->isBadgeShown());
    EXPECT_EQ(badge->measure(30), QSize(0, 0));
    uploadGates.open(held.clientId);
    ASSERT_TRUE(reaches(held.clientId, AttachmentUploadStatus::Failed));
    EXPECT_TRUE(badge->isBadgeShown());
    EXPECT_EQ(badge->measure(30), QSize(30, 30));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Upload failed, double tap to retry"));
    EXPECT_EQ(badge->accessibleRole(), QAccessible::Button);
    EXPECT_EQ(FailedSendActions(context(true), held.clientId, service).accessibleName(),
              QStringLiteral("上传失败，双击重试"));

    // Resend closes the popover and retries; the badge goes once it is sent.
    tapBadge();
    ASSERT_TRUE(badge->isMenuOpen());
    FailedSendMenu* menu = badge->menu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->resendRect().center());
    EXPECT_FALSE(badge->isMenuOpen());
    ASSERT_TRUE(reaches(held.clientId, AttachmentUploadStatus::Sent));
    EXPECT_FALSE(badge->isBadgeShown());
}

TEST_F(FailedSendActionsTest, ThePopoverOpensOnceUnderTheBadgeAndClosesEveryWay)
{
    const QString id = failedJob();
    int deletes = 0;
    FailedSendActions* badge = showBadge(id, 2, [&] { ++deletes; });
    ASSERT_TRUE(badge->isBadgeShown());

    tapBadge();
    tapBadge();
    ASSERT_TRUE(badge->isMenuOpen());
    EXPECT_EQ(window.findChildren<FailedSendMenu*>().size(), 1);
    const QRect card = badge->menu()->cardRect();
    EXPECT_EQ(card.left(), FailedSendActions::kMenuEdgeMargin);  // clamped at the left edge
    EXPECT_EQ(card.top(), 300 + 30 + FailedSendActions::kMenuGap);
    EXPECT_EQ(card.width(), FailedSendActions::kMenuWidth);
    QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(partScreenshotFolder() + QStringLiteral("/failed_send_menu_en_light.png")));

    // Left alone it closes after 5 s.
    clock.advance(std::chrono::milliseconds(4900));
    EXPECT_TRUE(badge->isMenuOpen());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(badge->isMenuOpen());

    // A tap outside the card closes it.
    tapBadge();
    ASSERT_TRUE(badge->isMenuOpen());
    QTest::mouseClick(badge->menu(), Qt::LeftButton, {}, QPoint(900, 100));
    EXPECT_FALSE(badge->isMenuOpen());

    // Delete closes it and runs the action; the timer of a closed popover
    // does nothing later.
    tapBadge();
    QTest::mouseClick(badge->menu(), Qt::LeftButton, {}, badge->menu()->deleteRect().center());
    EXPECT_FALSE(badge->isMenuOpen());
    EXPECT_EQ(deletes, 1);
    clock.advance(std::chrono::milliseconds(6000));
    EXPECT_EQ(deletes, 1);

    // Far from the edge the card is centred under the badge.
    FailedSendActions* centred = showBadge(id, 600);
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_TRUE(centred->isMenuOpen());
    EXPECT_EQ(centred->menu()->cardRect().center().x() + 1, 615);
}

TEST_F(FailedSendActionsTest, DeleteWithoutAnActionOnlyClosesAndTheMenuAnimatesIn)
{
    const QString id = failedJob();
    auto clockForMotion = std::make_shared<ManualAnimationClock>();
    PartContext moving = context(true);
    moving.reducedMotion = false;
    moving.clock = clockForMotion;
    moving.brightness = Brightness::Dark;
    window.setPalette(appPalette(Brightness::Dark));
    FailedSendActions* badge = showBadge(id, 400, {}, moving);
    tapBadge();
    ASSERT_TRUE(badge->isMenuOpen());
    EXPECT_LT(badge->menu()->appearance(), 0.1);
    clockForMotion->advance(80);
    EXPECT_GT(badge->menu()->appearance(), 0.5);
    clockForMotion->advance(200);
    EXPECT_DOUBLE_EQ(badge->menu()->appearance(), 1.0);
    QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(partScreenshotFolder() + QStringLiteral("/failed_send_menu_zh_dark.png")));
    QTest::mouseClick(badge->menu(), Qt::LeftButton, {}, badge->menu()->deleteRect().center());
    EXPECT_FALSE(badge->isMenuOpen());
    EXPECT_TRUE(badge->isBadgeShown());

    // A badge that goes takes its popover and its timer with it.
    tapBadge();
    ASSERT_TRUE(badge->isMenuOpen());
    host->setPart(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<FailedSendMenu*>().isEmpty());
    clock.advance(std::chrono::milliseconds(6000));
}

}  // namespace
}  // namespace quillo::testing
