// Rich message texts of about 150 characters (a mention, a link, search
// hits; at 234 px nearly all run past five lines and fold) at the bubble's width: 1,000 measured cold,
// the same 1,000 again from their size caches, and one viewport of about 30
// painted. Prints each figure beside its bound and the ratio; fails over a
// bound.
#include "lib/messages/message_text_spans.h"
#include "lib/messages/views/message_painting.h"
#include "lib/messages/views/message_text_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quillo;

namespace {

constexpr int kBubbles = 1000;
constexpr int kWidth = 234;
constexpr int kViewportBubbles = 30;
constexpr double kColdBoundMs = 150.0;
constexpr double kCachedBoundMs = 5.0;
constexpr double kPaintBoundMs = 8.0;

QString contentOf(int i)
{
    // About 150 characters; every third one breaks its lines itself.
    QString text = QStringLiteral("@Ann Lee message %1: a look at www.example.com/p/%1, the ab query and words "
                                  "to wrap over a bubble, AB again. Then a few more words end it here.")
                       .arg(i);
    if (i % 3 == 0) {
        text.replace(QStringLiteral(", the"), QStringLiteral("\nthe"));
        text.replace(QStringLiteral(" to wrap"), QStringLiteral("\nto wrap"));
        text.replace(QStringLiteral(" over the"), QStringLiteral("\nover the"));
    }
    return text;
}

struct Figure {
    const char* name;
    double ms;
    double boundMs;
};

bool report(const Figure& figure)
{
    const double ratio = figure.ms / figure.boundMs;
    std::printf("%-40s %8.3f ms  (bound %6.1f ms, ratio %.2f)\n", figure.name, figure.ms, figure.boundMs, ratio);
    return ratio <= 1.0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PartContext context;
    context.reducedMotion = true;
    const QHash<QString, QStringList> members{{QStringLiteral("u1"), {QStringLiteral("Ann Lee")}}};

    // Load the fonts (regular, bold, underlined) once, as a running app has.
    {
        MessageTextInputs inputs = defaultMessageTextInputs(context, contentOf(0), Qt::black, Qt::white, Qt::blue);
        inputs.highlightQuery = QStringLiteral("ab");
        inputs.mentionSpans = buildMessageTextSpans(members, {}, {QStringLiteral("u1")}, false, contentOf(0));
        MessageTextView warm(context, inputs);
        warm.measure(kWidth);
        QImage scratch(kWidth, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        warm.paint(painter, QPoint(0, 0), kWidth);
    }

    std::vector<QString> contents;
    contents.reserve(kBubbles);
    for (int i = 0; i < kBubbles; ++i) {
        contents.push_back(contentOf(i));
    }

    // Cold: new views each round (the median of five rounds of 1,000).
    QElapsedTimer timer;
    std::vector<std::unique_ptr<MessageTextView>> views;
    std::vector<double> colds;
    int folded = 0;
    for (int round = 0; round < 5; ++round) {
        views.clear();
        views.reserve(kBubbles);
        folded = 0;
        timer.restart();
        for (int i = 0; i < kBubbles; ++i) {
            const QString& content = contents[static_cast<size_t>(i)];
            MessageTextInputs inputs = defaultMessageTextInputs(context, content, Qt::black, Qt::white, kMessageAccent);
            inputs.highlightQuery = QStringLiteral("ab");
            inputs.mentionSpans = buildMessageTextSpans(members, {}, {QStringLiteral("u1")}, false, content);
            views.push_back(std::make_unique<MessageTextView>(context, std::move(inputs)));
            views.back()->measure(kWidth);
            folded += views.back()->needsFolding();
        }
        colds.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(colds.begin(), colds.end());
    const double coldMs = colds[colds.size() / 2];

    timer.restart();
    qint64 total = 0;
    for (const auto& view : views) {
        total += view->measure(kWidth).height();
    }
    const double cachedMs = timer.nsecsElapsed() / 1e6;

    QImage viewport(1280, 720, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int round = 0; round < 21; ++round) {
        viewport.fill(Qt::white);
        timer.restart();
        QPainter painter(&viewport);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        int y = 0;
        for (int i = 0; i < kViewportBubbles; ++i) {
            MessageTextView& view = *views[static_cast<size_t>(round * kViewportBubbles + i)];
            // Two columns of bubbles fill the viewport as a chat of short and
            // folded texts would.
            const int column = i % 2;
            view.paint(painter, QPoint(24 + column * 640, y), kWidth);
            if (column == 1) {
                y = (y + view.size().height() + 8) % 720;
            }
        }
        painter.end();
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(paints.begin(), paints.end());
    const double paintMs = paints[paints.size() / 2];

    std::printf("%d texts at %d px, %d folded (heights sum %lld)\n", kBubbles, kWidth, folded,
                static_cast<long long>(total));
    bool ok = report({"measure 1,000 cold (median of 5)", coldMs, kColdBoundMs});
    ok = report({"measure the same 1,000 from the cache", cachedMs, kCachedBoundMs}) && ok;
    ok = report({"paint one viewport (30 texts, median)", paintMs, kPaintBoundMs}) && ok;
    return ok ? 0 : 1;
}
