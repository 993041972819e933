// One live message against a list of 10,000 conversations, every peer with
// a picture: the view model applies it and the row model follows, as the
// list screen would see it. Then the painted list at 1280 x 720, offscreen,
// at twenty places through the list: one screen of rows painted with their
// pictures from the picture cache (bound: 16 ms, a frame), beside the first
// paint of each place while its pictures still load (initials; reported
// only). The pictures come from the reference server, which the benchmark
// starts itself. Prints each figure beside its bound and fails when the row
// model resets instead of moving the row, when a bound is missed, or when a
// painted screen asks for a picture again. Then the same list in the view
// (1280 x 720): one live message moving a row to the top, the view laid out
// and painted (bound: 2 ms, and at most the visible rows + 2 measured), and
// the window resized (bound: 20 ms); medians of 25 runs.
//   build/bin/chat_list_benchmark
#include "benchmarks/support/list_pictures.h"
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kRows = 10'000;
constexpr int kEvents = 200;
constexpr double kBoundMs = 2.0;
constexpr int kPlaces = 20;
constexpr double kPaintBoundMs = 16.0;
constexpr int kRuns = 25;
constexpr double kViewMoveBoundMs = 2.0;
constexpr double kResizeBoundMs = 20.0;

benchmarks::ListPictures* pictures = nullptr;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QList<DirectConversation> seededRows()
{
    QList<DirectConversation> rows;
    rows.reserve(kRows);
    const qint64 base = 1'700'000'000'000LL;
    for (int i = 0; i < kRows; ++i) {
        DirectConversation::Fields f;
        f.id = QStringLiteral("c%1").arg(i);
        UserSummary::Fields peer;
        peer.id = QStringLiteral("u%1").arg(i);
        peer.displayName = QStringLiteral("User %1").arg(i);
        peer.avatarUrl = pictures->url(i);
        f.peer = UserSummary(peer);
        ChatMessage::Fields m;
        m.id = QStringLiteral("m%1").arg(i);
        m.senderId = peer.id;
        m.content = QStringLiteral("hello");
        m.createdAt = QDateTime::fromMSecsSinceEpoch(base - i * 1000LL);
        f.lastMessages = {ChatMessage(m)};
        rows.append(DirectConversation(f));
    }
    return rows;
}

QJsonObject liveMessage(int i)
{
    // Each event lands on an old row near the end, which moves to the top.
    const int target = kRows - 1 - i;
    const QString sentAt =
        QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + i * 1000LL, Qt::UTC).toString(Qt::ISODateWithMs);
    return QJsonObject{{"conversationId", QStringLiteral("c%1").arg(target)},
                       {"message", QJsonObject{{"id", QStringLiteral("live%1").arg(i)},
                                               {"senderId", QStringLiteral("u%1").arg(target)},
                                               {"content", QStringLiteral("live")},
                                               {"createdAt", sentAt}}}};
}

// The view model's own share, without a model behind it.
double viewModelAloneMs()
{
    ChatListServices services;
    ChatListViewModel vm(services);
    vm.seedRows(seededRows(), {});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i)
        vm.onMessage(liveMessage(i));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / kEvents;
}

}  // namespace

// The painted list: the screens of rows at kPlaces places, each painted
// while its pictures load and again once they are in the cache.
struct PaintFigures {
    double loadingMs = 0;
    double shownMs = 0;
    int asked = 0;
    int askedAgain = 0;
    bool shown = true;
};

PaintFigures paintTheList(ConversationRowModel& model)
{
    ConversationListModel items(&model);
    ConversationTile tile({});
    ConversationListView view(&items, &tile, nullptr);
    view.resize(1280, 720);
    view.show();
    QCoreApplication::processEvents();
    RowAvatarPainter& avatars = RowAvatarPainter::instance();
    const int askedBefore = avatars.requestCount();
    std::vector<double> loading;
    std::vector<double> shown;
    PaintFigures figures;
    QElapsedTimer timer;
    for (int place = 0; place < kPlaces; ++place) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * place / (kPlaces - 1));
        timer.start();
        view.viewport()->grab();
        loading.push_back(timer.nsecsElapsed() / 1e6);
        figures.shown = benchmarks::ListPictures::settle() && figures.shown;
        QCoreApplication::processEvents();
        const int asked = avatars.requestCount();
        timer.restart();
        view.viewport()->grab();
        shown.push_back(timer.nsecsElapsed() / 1e6);
        figures.askedAgain += avatars.requestCount() - asked;
        // The top row of the screen shows its picture.
        const QModelIndex top = view.indexAt(QPoint(10, 10));
        const ConversationTileContent content = tile.contentAt(top);
        RowAvatar avatar;
        avatar.name = content.avatarName;
        avatar.avatarUrl = content.avatarUrl;
        figures.shown = figures.shown &&
                        avatars.hasPicture(avatar, ConversationTile::kAvatarSize, view.viewport()->devicePixelRatioF());
    }
    figures.asked = avatars.requestCount() - askedBefore;
    figures.loadingMs = median(loading);
    figures.shownMs = median(shown);
    return figures;
}

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The view over the list: a live message moves a row to the top, and the
// window changes its width.
struct ViewFigures {
    double moveMs = 0;
    double messageMs = 0;
    double layoutMs = 0;
    bool painted = true;
    int mostMeasured = 0;
    int visible = 0;
    double resizeMs = 0;
    bool onTop = true;
};

ViewFigures viewFollowsTheList(ChatListViewModel& vm, ConversationRowModel& model)
{
    ConversationListModel items(&model);
    ConversationTile tile({});
    ConversationListView view(&items, &tile, nullptr);
    view.resize(1280, 720);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->grab();
    benchmarks::ListPictures::settle();
    QCoreApplication::processEvents();
    // The window lays the list out and paints it from the event loop, as on
    // screen; each run must have painted the viewport.
    PaintCounter painted;
    view.viewport()->installEventFilter(&painted);
    auto layOutAndPaint = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    layOutAndPaint();
    ViewFigures figures;
    const int top = view.indexAt(QPoint(10, 1)).row();
    const int bottom = view.indexAt(QPoint(10, view.viewport()->height() - 1)).row();
    figures.visible = bottom - top + 1;
    std::vector<double> moves;
    std::vector<double> messages;
    std::vector<double> layouts;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        view.resetMeasuredCount();
        timer.start();
        vm.onMessage(liveMessage(kEvents + run));
        messages.push_back(timer.nsecsElapsed() / 1e6);
        const int paintsBefore = painted.count;
        layOutAndPaint();
        layouts.push_back(timer.nsecsElapsed() / 1e6 - messages.back());
        figures.painted = figures.painted && painted.count > paintsBefore;
        moves.push_back(timer.nsecsElapsed() / 1e6);
        figures.mostMeasured = std::max(figures.mostMeasured, view.measuredCount());
        figures.onTop =
            figures.onTop && model.rows().first().id() == QStringLiteral("c%1").arg(kRows - 1 - kEvents - run);
    }
    figures.moveMs = median(moves);
    figures.messageMs = median(messages);
    figures.layoutMs = median(layouts);
    std::vector<double> resizes;
    for (int run = 0; run < kRuns; ++run) {
        timer.start();
        view.resize(run % 2 == 0 ? 1000 : 1280, 720);
        layOutAndPaint();
        resizes.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.resizeMs = median(resizes);
    return figures;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmarks::ListPictures served;
    if (!served.start()) {
        std::printf("The reference server did not start\n");
        return 1;
    }
    pictures = &served;
    const double viewModelMs = viewModelAloneMs();
    ChatListServices services;
    ChatListViewModel vm(services);
    vm.seedRows(seededRows(), {});
    ConversationRowModel model(&vm);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i)
        vm.onMessage(liveMessage(i));
    const double perEventMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kEvents;
    const bool onTop = model.rows().first().id() == QStringLiteral("c%1").arg(kRows - kEvents);
    std::printf("Time per \"message:new\" with %d rows: %.3f ms (bound: %.1f ms; %.2f of it) %s\n", kRows, perEventMs,
                kBoundMs, perEventMs / kBoundMs, perEventMs <= kBoundMs ? "OK" : "OVER");
    std::printf("  of it the view model alone: %.3f ms\n", viewModelMs);
    std::printf("Model resets: %d %s\n", resets, resets == 0 ? "OK" : "FAILED");
    if (resets != 0 || !onTop) {
        std::printf("The row model did not follow the event incrementally\n");
        return 1;
    }

    const PaintFigures paint = paintTheList(model);
    const bool paintOk = paint.shownMs <= kPaintBoundMs && paint.askedAgain == 0 && paint.shown;
    std::printf(
        "One screen of rows (1280 x 720) painted with their pictures: %.2f ms (bound: %.0f ms; %.2f of it) %s\n",
        paint.shownMs, kPaintBoundMs, paint.shownMs / kPaintBoundMs, paintOk ? "OK" : "OVER");
    std::printf("  the first paint of a place, its pictures still loading (reported only): %.2f ms\n", paint.loadingMs);
    std::printf("  pictures downloaded over %d places (%d addresses in all): %d, asked again when painted from the "
                "cache: %d, shown: %s\n",
                kPlaces, benchmarks::ListPictures::kDistinct, paint.asked, paint.askedAgain,
                paint.shown ? "yes" : "NO");

    const ViewFigures inView = viewFollowsTheList(vm, model);
    const bool moveOk = inView.moveMs < kViewMoveBoundMs && inView.mostMeasured <= inView.visible + 2 && inView.onTop;
    const bool resizeOk = inView.resizeMs < kResizeBoundMs;
    std::printf("With the view: one live message moving a row to the top, laid out and painted: %.3f ms (bound: %.1f "
                "ms; %.2f of it); rows measured: at most %d, %d visible (bound: visible + 2) %s\n",
                inView.moveMs, kViewMoveBoundMs, inView.moveMs / kViewMoveBoundMs, inView.mostMeasured, inView.visible,
                moveOk ? "OK" : "FAILED");
    std::printf("  of it the message through the view model and the row model %.3f ms, the view's layout and paint "
                "%.3f ms; each run painted the list: %s\n",
                inView.messageMs, inView.layoutMs, inView.painted ? "yes" : "NO");
    std::printf("With the view: the window resized, laid out and painted: %.3f ms (bound: %.1f ms; %.2f of it) %s\n",
                inView.resizeMs, kResizeBoundMs, inView.resizeMs / kResizeBoundMs, resizeOk ? "OK" : "FAILED");
    std::printf("Medians of %d runs\n", kRuns);
    return perEventMs <= kBoundMs && paintOk && moveOk && resizeOk ? 0 : 1;
}
