#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// A stand-in row 50 px high.
class PlainRow : public PaintedPart {
public:
    explicit PlainRow(PartContext context) : PaintedPart(std::move(context)) {}

protected:
    QSize layout(int width) override { return QSize(width, 50); }
    void paintPart(QPainter& painter) override
    {
        painter.fillRect(QRect(QPoint(), size()).adjusted(0, 2, 0, -2), QColor(0x9E, 0x9E, 0x9E, 80));
    }
};

// "Now" for every test: 10 June 2026, 00:01.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 6, 10), QTime(0, 1));
}

ChatMessage messageAt(int i, const QDateTime& createdAt, const QString& type = QStringLiteral("TEXT"),
                      std::optional<QString> album = std::nullopt)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(i);
    f.seq = i + 1;
    f.type = type;
    f.senderId = QStringLiteral("peer");
    f.content = QStringLiteral("message %1").arg(i);
    f.createdAt = createdAt;
    if (album)
        f.setMetadata(QJsonObject{{QStringLiteral("albumId"), *album}});
    return ChatMessage(f);
}

// 20 messages of yesterday (the last at 23:59) and 20 of today from 00:00,
// oldest first.
QList<ChatMessage> twoDays()
{
    QList<ChatMessage> messages;
    const QDateTime yesterday(QDate(2026, 6, 9), QTime(23, 40));
    for (int i = 0; i < 20; ++i)
        messages << messageAt(i, i == 19 ? QDateTime(QDate(2026, 6, 9), QTime(23, 59)) : yesterday.addSecs(i * 30));
    for (int i = 20; i < 40; ++i)
        messages << messageAt(i, QDateTime(QDate(2026, 6, 10), QTime(0, 0)).addSecs((i - 20) * 5));
    return messages;
}

void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

class FloatingDateLabelTest : public ::testing::Test {
protected:
    FloatingDateLabelTest()
    {
        setReducedMotionOverride(false);
        useLanguage("en");
        animation = std::make_shared<ManualAnimationClock>();
        model = new MessageListModel;
        auto* list = new MessageListView(
            model,
            [](const MessageRow&, const MessageListInputs&, const PartContext& context, QWidget*) {
                return std::make_unique<PlainRow>(context);
            },
            animation);
        model->setParent(list);
        label = std::make_unique<FloatingDateLabel>(list, FloatingDateLabelConfig{}, clock, animation);
        label->setNowSource(pinnedNow);
        label->resize(400, 600);
        label->show();
    }
    ~FloatingDateLabelTest() override
    {
        label.reset();
        setReducedMotionOverride(std::nullopt);
        useLanguage("en");
    }

    // The list shows `messages` and the label gets them as its owner would.
    void showMessages(const QList<ChatMessage>& messages, bool enabled = true)
    {
        MessageListInputs inputs;
        inputs.messages = messages;
        model->setInputs(inputs);
        model->flush();
        label->list()->layoutViewport();
        label->setConfig({messages, enabled});
    }

    // Scrolls the list to `offset` and lets the frame after it run.
    void scrollTo(qint64 offset)
    {
        label->list()->setOffset(offset);
        QCoreApplication::processEvents();
    }

    // Up to the oldest row (the first scroll there lays out rows whose
    // heights were estimates, which moves the top).
    void scrollToTop()
    {
        for (int i = 0; i < 4 && list()->offset() < list()->maxOffset(); ++i)
            scrollTo(list()->maxOffset());
    }

    MessageListView* list() const { return label->list(); }

    ManualClock clock;
    std::shared_ptr<ManualAnimationClock> animation;
    MessageListModel* model = nullptr;
    std::unique_ptr<FloatingDateLabel> label;
};

TEST_F(FloatingDateLabelTest, ScrollingShowsTheTopmostDayAndFadesAfterTheLastScroll)
{
    showMessages(twoDays());
    EXPECT_FALSE(label->isChipVisible());

    scrollTo(10);  // the newest rows are all of today
    EXPECT_TRUE(label->isChipVisible());
    EXPECT_EQ(label->label(), QStringLiteral("Today"));
    animation->advance(FloatingDateLabel::kFadeMs);
    EXPECT_DOUBLE_EQ(label->layerOpacity(), 1.0);
    EXPECT_EQ(label->chipRect().top(), FloatingDateLabel::kTopGap);
    EXPECT_EQ(label->chipRect().center().x(), label->width() / 2 - 1 + label->width() % 2);
    EXPECT_GE(label->chipRect().height(), 28);

    // Scrolling on keeps the chip; it hides 1.5 s after the last scroll.
    clock.advance(std::chrono::milliseconds(1000));
    scrollTo(20);
    clock.advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(label->isChipVisible());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(label->isChipVisible());
    animation->advance(FloatingDateLabel::kFadeMs);
    EXPECT_DOUBLE_EQ(label->layerOpacity(), 0.0);
    EXPECT_EQ(label->label(), QStringLiteral("Today"));  // the text survives the hiding

    // Up to the oldest rows: two days' worth in one year gives the month and day.
    QList<ChatMessage> older = twoDays();
    older.prepend(messageAt(-1, QDateTime(QDate(2026, 6, 8), QTime(12, 0))));
    showMessages(older);
    scrollToTop();
    EXPECT_TRUE(label->isChipVisible());
    EXPECT_EQ(label->label(), QStringLiteral("Jun 8"));
}

TEST_F(FloatingDateLabelTest, TheRowAtTheTopEdgeCountsOnlyWhenItReachesIntoTheList)
{
    showMessages(twoDays());
    // Message 19 is yesterday's last (23:59); message 20 (today 00:00) sits
    // right below it. At `edge` the bottom of message 19's row is the list's
    // top edge.
    const int position = model->positionOfMessage(QStringLiteral("m19"));
    ASSERT_EQ(position, 20);
    // Lays out every row on the way up, so that no estimate moves the edge.
    for (qint64 offset = 0; offset <= list()->maxOffset(); offset += 200)
        scrollTo(offset);
    scrollToTop();
    for (int p = 0; p < list()->geometry().count(); ++p)
        ASSERT_TRUE(list()->geometry().isMeasured(p)) << p;
    const qint64 edge = list()->geometry().bottomOf(position) - list()->viewport()->height();
    ASSERT_GT(edge, 0);
    for (const auto& [offset, english, chinese] : std::vector<std::tuple<qint64, QString, QString>>{
             {edge, QStringLiteral("Today"), QStringLiteral("今天")},
             {edge + 1, QStringLiteral("Yesterday"), QStringLiteral("昨天")},
         }) {
        for (const char* language : {"en", "zh"}) {
            useLanguage(language);
            scrollTo(offset + 2);  // a real scroll each time
            scrollTo(offset);
            EXPECT_EQ(label->label(), QString::fromLatin1(language) == QStringLiteral("zh") ? chinese : english)
                << offset << language;
        }
    }
}

TEST_F(FloatingDateLabelTest, AnAlbumRowTakesTheDayOfItsFirstImage)
{
    // The oldest row is an album whose first image is of yesterday and whose
    // second one is of today: both share the row's top edge.
    QList<ChatMessage> messages{
        messageAt(0, QDateTime(QDate(2026, 6, 9), QTime(23, 59)), QStringLiteral("IMAGE"), QStringLiteral("a")),
        messageAt(1, QDateTime(QDate(2026, 6, 10), QTime(0, 0)), QStringLiteral("IMAGE"), QStringLiteral("a")),
    };
    for (int i = 2; i < 40; ++i)
        messages << messageAt(i, QDateTime(QDate(2026, 6, 10), QTime(0, 0)));
    showMessages(messages);
    ASSERT_EQ(model->entryCount(), 39);
    scrollToTop();
    EXPECT_EQ(label->label(), QStringLiteral("Yesterday"));

    // A message the rows do not hold has no row and is passed over.
    QList<ChatMessage> withStranger = messages;
    withStranger.prepend(messageAt(99, QDateTime(QDate(2020, 1, 1), QTime(9, 0))));
    label->setConfig({withStranger, true});
    label->refreshLabel();
    EXPECT_EQ(label->label(), QStringLiteral("Yesterday"));
}

TEST_F(FloatingDateLabelTest, OnlyTheListsOwnVerticalScrollWhileEnabledShowsTheChip)
{
    struct Case {
        const char* name;
        bool enabled;
        bool withMessages;
        ScrollNotification notification;
        bool shows;
    };
    const std::vector<Case> cases{
        {"the list's vertical scroll", true, true, {0, Qt::Vertical}, true},
        {"a nested scrollable", true, true, {1, Qt::Vertical}, false},
        {"a horizontal scroll", true, true, {0, Qt::Horizontal}, false},
        {"a nested horizontal scroll", true, true, {2, Qt::Horizontal}, false},
        {"disabled", false, true, {0, Qt::Vertical}, false},
        {"no messages", true, false, {0, Qt::Vertical}, false},
    };
    for (const Case& c : cases) {
        label->setConfig({{}, false});  // back to the start: hidden, no text, no timer
        ASSERT_EQ(clock.pendingCount(), 0) << c.name;
        showMessages(c.withMessages ? twoDays() : QList<ChatMessage>{}, c.enabled);
        EXPECT_FALSE(label->onScrollNotification(c.notification)) << c.name;  // it always rises on
        EXPECT_EQ(label->isChipVisible(), c.shows) << c.name;
        EXPECT_EQ(label->isRefreshPending(), c.shows) << c.name;
        EXPECT_EQ(clock.pendingCount(), c.shows ? 1 : 0) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(label->label().has_value(), c.shows) << c.name;
    }

    // A nested scroll does not restart the hide timer of a shown chip.
    label->setConfig({{}, false});
    showMessages(twoDays());
    label->onScrollNotification({0, Qt::Vertical});
    clock.advance(std::chrono::milliseconds(1000));
    label->onScrollNotification({1, Qt::Vertical});
    label->onScrollNotification({0, Qt::Horizontal});
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(label->isChipVisible());
}

TEST_F(FloatingDateLabelTest, OneRefreshPerFrameAndNewMessagesRefreshAShownChip)
{
    showMessages(twoDays());
    for (int i = 0; i < 5; ++i)
        label->onScrollNotification({0, Qt::Vertical});
    EXPECT_TRUE(label->isRefreshPending());
    QCoreApplication::processEvents();
    EXPECT_FALSE(label->isRefreshPending());
    EXPECT_EQ(label->label(), QStringLiteral("Today"));

    // The same list again schedules nothing; a new one (a page arrived)
    // refreshes the shown chip after the next frame.
    label->setConfig({label->config().messages, true});
    EXPECT_FALSE(label->isRefreshPending());
    QList<ChatMessage> yesterday;
    for (int i = 0; i < 30; ++i)
        yesterday << messageAt(i, QDateTime(QDate(2026, 6, 9), QTime(23, 59)));
    showMessages(yesterday);
    EXPECT_TRUE(label->isRefreshPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(label->label(), QStringLiteral("Yesterday"));
}

TEST_F(FloatingDateLabelTest, ReadingTheListModelTheLabelHoldsNoListAndFollowsTheModel)
{
    const QList<ChatMessage> days = twoDays();
    auto applyToModel = [&](const QList<ChatMessage>& messages) {
        MessageListInputs inputs;
        inputs.messages = messages;
        model->setInputs(inputs);
        model->flush();
        label->list()->layoutViewport();
    };
    applyToModel(days);
    FloatingDateLabelConfig config;
    config.enabled = true;
    config.readsListModel = true;
    label->setConfig(config);
    EXPECT_TRUE(label->config().messages.isEmpty()) << "no handle on the owner's list";
    scrollTo(10);
    EXPECT_EQ(label->label(), QStringLiteral("Today"));
    scrollToTop();
    EXPECT_EQ(label->label(), QStringLiteral("Yesterday"));

    // The same messages applied again schedule nothing; new ones refresh
    // the shown chip once the model applied them, without a new config.
    label->setConfig(config);
    applyToModel(model->inputs().messages);
    EXPECT_FALSE(label->isRefreshPending());
    QList<ChatMessage> today;
    for (int i = 0; i < 30; ++i)
        today << messageAt(i, QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    applyToModel(today);
    EXPECT_TRUE(label->isRefreshPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(label->label(), QStringLiteral("Today"));

    // Emptied, a scroll shows nothing.
    label->setConfig({{}, false, true});
    applyToModel({});
    label->setConfig(config);
    scrollTo(5);
    EXPECT_FALSE(label->isChipVisible());
}

TEST_F(FloatingDateLabelTest, DisablingHidesTheChipAndForgetsItsText)
{
    showMessages(twoDays());
    scrollTo(10);
    ASSERT_EQ(label->label(), QStringLiteral("Today"));
    animation->advance(FloatingDateLabel::kFadeMs);

    label->setConfig({label->config().messages, false});  // a search starts
    EXPECT_FALSE(label->isChipVisible());
    EXPECT_FALSE(label->label().has_value());
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_TRUE(label->chipRect().isNull());
    animation->advance(FloatingDateLabel::kFadeMs);
    EXPECT_DOUBLE_EQ(label->layerOpacity(), 0.0);

    // Scrolling while disabled shows nothing.
    scrollTo(40);
    EXPECT_FALSE(label->isChipVisible());

    // Enabled again, the next scroll works the text out afresh.
    label->setConfig({label->config().messages, true});
    scrollTo(10);
    EXPECT_EQ(label->label(), QStringLiteral("Today"));
}

TEST_F(FloatingDateLabelTest, TheChipLetsTouchesThroughToTheList)
{
    showMessages(twoDays());
    scrollTo(10);
    animation->advance(FloatingDateLabel::kFadeMs);
    const QPoint onChip = label->chipRect().center();
    EXPECT_EQ(label->childAt(onChip), list()->viewport());
    EXPECT_EQ(label->chipLayer()->objectName(), QStringLiteral("floating-chat-date-label"));
}

TEST_F(FloatingDateLabelTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    label->resize(1280, 720);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            label->setConfig({{}, false});
            scrollTo(0);
            QList<ChatMessage> messages{messageAt(0, QDateTime(QDate(2023, 3, 5), QTime(9, 30)))};
            for (int i = 1; i < 40; ++i)
                messages << messageAt(i, QDateTime(QDate(2026, 6, 10), QTime(0, 0)));
            showMessages(messages);
            scrollToTop();
            animation->advance(FloatingDateLabel::kFadeMs);
            ASSERT_TRUE(label->label().has_value());
            if (QString::fromLatin1(language) == QStringLiteral("zh"))
                EXPECT_EQ(label->label(), QStringLiteral("2023年03月05日"));
            else
                EXPECT_EQ(label->label(), QStringLiteral("Mar 5, 2023"));
            const QString name =
                QStringLiteral("floating_date_label_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(label->grab().save(QDir(folder).filePath(name)));
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo
