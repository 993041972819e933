// Sealing and opening envelopes next to plain AES-256-GCM on the same sizes.
// Incompressible bodies are never deflated, so their seal and open should
// cost about what the cipher costs; for JSON the deflate share is measured
// on its own (BM_DeflateJson, BM_InflateJson).
#include "lib/transport/encryption/envelope_codec.h"
#include "tests/transport/support/raw_gcm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Sealing and opening must be given the same label: it goes into the authenticated data, and GCM
// rejects a message whose data differs.
const QString kLabel =
    QStringLiteral("quillo-bench|k-1|POST|/api/messages|0f8e2a4c-3b1d-4e5f-8a9b-0c1d2e3f4a5b|1700000000");

QByteArray incompressible(qsizetype size)
{
    return randomBytes(static_cast<int>(size));
}

// Message-like JSON: repeated keys, varied values.
QByteArray jsonBody(qsizetype size)
{
    // The whole array is encoded again only at every 64th item, since doing so for each one would
    // make the cost grow with the square of the size. For 1,024 bytes, the single item encoded at
    // i = 0 is too short, and the 65 items encoded at i = 64 are more than enough.
    QJsonArray items;
    QByteArray encoded;
    for (int i = 0; encoded.size() < size; ++i) {
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("m-%1").arg(i * 7919)},
                                 {QStringLiteral("conversationId"), QStringLiteral("c-42")},
                                 {QStringLiteral("senderId"), QStringLiteral("u-%1").arg(i % 13)},
                                 {QStringLiteral("text"), QStringLiteral("message number %1 with some words").arg(i)},
                                 {QStringLiteral("createdAt"),
                                  QStringLiteral("2026-01-01T10:%1:00.000Z").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        if (i % 64 == 0)
            encoded = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
    }
    // The cut gives exactly the asked size but usually ends in the middle of an item, so the
    // result is good as bytes to compress and not as a document to parse.
    return encoded.left(size);
}

// The body and key are made before the loop, so only sealNow is timed. DoNotOptimize keeps the
// compiler from dropping a result that nobody reads.
void seal(benchmark::State& state, QByteArray (*make)(qsizetype))
{
    const EnvelopeCodec codec;
    const QByteArray key = randomBytes(32);
    const QByteArray plain = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.sealNow(plain, kLabel, key));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// One envelope is sealed up front and opened again in each iteration.
void open(benchmark::State& state, QByteArray (*make)(qsizetype))
{
    const EnvelopeCodec codec;
    const QByteArray key = randomBytes(32);
    const QByteArray sealed = codec.sealNow(make(state.range(0)), kLabel, key);
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.openNow(sealed, kLabel, key));
    // Counts the plain size, not the sealed one, so the throughput of a deflated JSON body can be
    // set beside that of the other benchmarks.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SealIncompressible(benchmark::State& state)
{
    seal(state, &incompressible);
}
void BM_OpenIncompressible(benchmark::State& state)
{
    open(state, &incompressible);
}
void BM_SealJson(benchmark::State& state)
{
    seal(state, &jsonBody);
}
void BM_OpenJson(benchmark::State& state)
{
    open(state, &jsonBody);
}

void BM_RawGcmSeal(benchmark::State& state)
{
    const QByteArray key = randomBytes(32);
    const QByteArray nonce = randomBytes(12);
    const QByteArray plain = incompressible(state.range(0));
    // The length is given because the second byte is zero: without it QByteArray would stop there
    // and keep one byte. The data is built outside the loop, so the raw figures hold the cipher
    // call alone.
    const QByteArray aad = envelopeAad(QByteArray("\x01\x00", 2), kLabel);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawGcmSeal(key, nonce, aad, plain));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_RawGcmOpen(benchmark::State& state)
{
    const QByteArray key = randomBytes(32);
    const QByteArray nonce = randomBytes(12);
    const QByteArray aad = envelopeAad(QByteArray("\x01\x00", 2), kLabel);
    const QByteArray sealed = rawGcmSeal(key, nonce, aad, incompressible(state.range(0)));
    bool ok = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(rawGcmOpen(key, nonce, aad, sealed, &ok));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DeflateJson(benchmark::State& state)
{
    const QByteArray plain = jsonBody(state.range(0));
    // Kept outside the loop so that the last output's size is still there for the ratio; 256 bytes
    // from 1,024 would show as 0.25, and lower means better compression.
    qsizetype compressed = 0;
    for (auto _ : state) {
        const QByteArray out = rawDeflate(plain);
        compressed = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(plain.size());
}

void BM_InflateJson(benchmark::State& state)
{
    const QByteArray plain = jsonBody(state.range(0));
    const QByteArray deflated = rawDeflate(plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawInflate(deflated, EnvelopeCodec::kInflateLimit));
    // Counts the inflated bytes, as BM_DeflateJson counts its input, so both directions are
    // measured against the same size.
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// Body sizes in bytes: 1,024, 65,536 and 1,048,576.
constexpr int64_t kSizes[] = {1 << 10, 64 << 10, 1 << 20};

// Each Arg registers one more run of the benchmark, which reads the value back as state.range(0).
void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int64_t size : kSizes)
        benchmark->Arg(size);
}

}  // namespace

// Each envelope benchmark is registered just before the one it is compared with, so the two stand
// together in the output.
BENCHMARK(BM_SealIncompressible)->Apply(sizes);
BENCHMARK(BM_RawGcmSeal)->Apply(sizes);
BENCHMARK(BM_OpenIncompressible)->Apply(sizes);
BENCHMARK(BM_RawGcmOpen)->Apply(sizes);
BENCHMARK(BM_SealJson)->Apply(sizes);
BENCHMARK(BM_DeflateJson)->Apply(sizes);
BENCHMARK(BM_OpenJson)->Apply(sizes);
BENCHMARK(BM_InflateJson)->Apply(sizes);

BENCHMARK_MAIN();
