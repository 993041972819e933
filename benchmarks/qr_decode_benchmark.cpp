// Decoding one camera frame: a 1280 x 720 grey frame holding the QR card's
// code, every barcode format on, as the scanner's worker does per frame.
#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/qr_code_reader.h"
#include "lib/contacts/views/qr_card_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kTargetMs = 40;
// Stays -1 until a run finishes, so main prints no summary line when the benchmark was filtered
// out on the command line.
double g_msPerFrame = -1;

QImage cameraFrame()
{
    QImage frame(1280, 720, QImage::Format_Grayscale8);
    frame.fill(0x70);
    quillo::QrCardView view(quillo::friendQrPayload(QStringLiteral("6650f1c2a9b3e4d5f6a7b8c9")), 186);
    QPainter painter(&frame);
    // Centres a 186 px square in the frame: (1280 - 186) / 2 = 547 and (720 - 186) / 2 = 267.
    painter.translate(547, 267);
    view.render(&painter);
    return frame;
}

void DecodeCameraFrame(benchmark::State& state)
{
    // Drawn once before the loop, so rendering the card is not part of the figure.
    const QImage frame = cameraFrame();
    double totalMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QStringList texts = quillo::readBarcodeTexts(frame);
        const double ms = timer.nsecsElapsed() / 1e6;
        // Two or more texts end the run as well, since the frame holds exactly one code.
        if (texts.size() != 1) {
            state.SkipWithError("the code was not found");
            return;
        }
        // Manual time is given in seconds: 25 ms is passed as 0.025.
        state.SetIterationTime(ms / 1e3);
        totalMs += ms;
        ++rounds;
    }
    g_msPerFrame = totalMs / rounds;
    state.counters["ms_per_frame"] = g_msPerFrame;
    state.SetLabel("target: under 40 ms");
}

BENCHMARK(DecodeCameraFrame)
    ->Name("DecodeCameraFrame/1280x720_all_formats")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_msPerFrame >= 0) {
        std::printf("Decoding one 1280 x 720 frame: %.2f ms (target: under %.0f ms) %s\n", g_msPerFrame, kTargetMs,
                    g_msPerFrame < kTargetMs ? "met" : "MISSED");
    }
    // A missed target shows only in the printed line; the exit code stays 0.
    return 0;
}
