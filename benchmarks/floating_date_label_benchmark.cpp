// The floating date label over the direct chat's list of 100,000 messages
// with the real bubbles, offscreen at 1280 x 720: while the list scrolls one
// step at a time, each frame's refreshLabel walks every message and reaches
// its row by the row's position (bound 1 ms per call), for a list of one
// message a row and for one with albums. Prints the median and the slowest
// call beside the bound and fails when a median misses it.
#include "lib/base/clock.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/floating_date_label.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMessages = 100'000;
constexpr double kBoundMs = 1.0;
constexpr int kSteps = 200;
constexpr int kStepPx = 90;

ChatMessage textMessage(int i)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(i);
    f.seq = i + 1;
    f.isMine = i % 3 == 0;
    f.senderId = f.isMine ? QStringLiteral("me") : QStringLiteral("peer");
    f.senderName = f.isMine ? QStringLiteral("Me") : QStringLiteral("Ann Lee");
    // About 70 a day over the last few weeks, so the top row changes day
    // now and then while scrolling.
    f.createdAt = QDateTime::currentDateTime().addSecs(-static_cast<qint64>(kMessages - i) * 1'200);
    f.content = QStringLiteral("Message %1 about the plan for tomorrow, the usual place at ten.")
                    .arg(i)
                    .left(20 + (i * 37) % 45);
    return ChatMessage(f);
}

// The first or second image of a two-image album.
ChatMessage albumImage(int i)
{
    ChatMessage::Fields f = textMessage(i).fields();
    f.type = QStringLiteral("IMAGE");
    f.content.clear();
    f.setAttachmentId(QStringLiteral("f%1").arg(i));
    f.setWidth(1200);
    f.setHeight(900);
    f.setMetadata(QJsonObject{{QStringLiteral("albumId"), QStringLiteral("album%1").arg(i / 50)}});
    return ChatMessage(f);
}

struct Figures {
    double medianMs = 0;
    double slowestMs = 0;
    int changes = 0;
    bool labelled = false;
};

// Scrolls a list of `messages` up step by step; each frame is painted (which
// lays out the rows that came into view), then refreshLabel is timed.
Figures scrollAndRefresh(const QList<ChatMessage>& messages)
{
    ManualClock clock;
    auto* model = new MessageListModel;
    auto* list = new MessageListView(model, messageBubbleRow);
    model->setParent(list);
    FloatingDateLabel label(list, FloatingDateLabelConfig{messages, true}, clock);
    label.resize(1280, 720);
    label.show();
    MessageListInputs inputs;
    inputs.messages = messages;
    inputs.currentUserId = QStringLiteral("me");
    model->setInputs(inputs);
    model->flush();

    QImage frame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto paintFrame = [&] {
        QPainter painter(&frame);
        list->viewport()->render(&painter);
    };
    paintFrame();

    Figures figures;
    std::vector<double> calls;
    std::optional<QString> last;
    for (int step = 1; step <= kSteps; ++step) {
        list->setOffset(static_cast<qint64>(step) * kStepPx);  // the scroll shows the chip
        paintFrame();
        QElapsedTimer t;
        t.start();
        label.refreshLabel();
        calls.push_back(t.nsecsElapsed() / 1e6);
        if (label.label() != last)
            ++figures.changes;
        last = label.label();
    }
    std::sort(calls.begin(), calls.end());
    figures.medianMs = calls[calls.size() / 2];
    figures.slowestMs = calls.back();
    figures.labelled = label.label().has_value();
    return figures;
}

void print(const char* what, const Figures& f, bool ok)
{
    std::printf("refreshLabel over %d messages while scrolling, %s (%d frames, the text changed %d times):\n",
                kMessages, what, kSteps, f.changes);
    std::printf("  median %.3f ms, slowest %.3f ms (bound: %.1f ms; median %.2f of it) %s\n", f.medianMs, f.slowestMs,
                kBoundMs, f.medianMs / kBoundMs, ok ? "OK" : "FAILED");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setReducedMotionOverride(true);

    QList<ChatMessage> plain;
    QList<ChatMessage> withAlbums;
    plain.reserve(kMessages);
    withAlbums.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        plain << textMessage(i);
        withAlbums << (i % 50 < 2 ? albumImage(i) : textMessage(i));
    }
    const Figures one = scrollAndRefresh(plain);
    const Figures albums = scrollAndRefresh(withAlbums);
    const bool oneOk = one.medianMs < kBoundMs && one.labelled;
    const bool albumsOk = albums.medianMs < kBoundMs && albums.labelled;
    print("one message a row", one, oneOk);
    print("an album of two in every 50", albums, albumsOk);
    return oneOk && albumsOk ? 0 : 1;
}
