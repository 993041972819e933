/*
 * Serves the storage calls with one keychain job per entry access, each awaited in a coroutine.
 * handle() takes the gate, perform() does the work, and the gate is released before the outcome
 * goes back to the caller. Values and the index of their names are separate entries, so the order
 * in which a call changes them matters. Failures travel as exceptions through the awaiting
 * coroutines.
 */
#include "plugins/secure_storage/secure_storage_plugin.h"

#include "embedding/method_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <deque>
#include <optional>

namespace quillo::secure_storage {
namespace {

// The Secret Service cannot list our entries, so the plugin keeps the names
// it wrote under a reserved key of its own; deleteAll walks that list.
const QString kIndexKey = QStringLiteral("__quillo_secure_storage_keys__");

// Read whenever a job is made, so a new name applies to later jobs only; entries filed under the
// old name are not moved.
QString& serviceName()
{
    static QString name = QStringLiteral("quillo");
    return name;
}

[[noreturn]] void fail(const QKeychain::Job& job)
{
    throw embedding::PlatformException(QStringLiteral("keychain_error"), job.errorString(),
                                       static_cast<int>(job.error()));
}

// The jobs are locals in coroutine frames, so they must not delete themselves when finished. With
// the insecure fallback off, a missing secure backend makes the job fail instead of storing plain
// text.
template <typename JobType> void prepare(JobType& job, const QString& key)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
}

// Starts the job and waits for its end. The wait is a named task, listening
// before the job starts; GCC 12 may destroy temporaries of a co_await twice.
QCoro::Task<void> run(QKeychain::Job& job)
{
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
}

// The key is taken by value, so the coroutine frame owns it across the suspension. An absent entry
// gives nullopt, which stays distinct from a stored empty text.
QCoro::Task<std::optional<QString>> readValue(QString key)
{
    QKeychain::ReadPasswordJob job(serviceName());
    prepare(job, key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail(job);
    co_return job.textData();
}

QCoro::Task<void> writeValue(QString key, QString value)
{
    QKeychain::WritePasswordJob job(serviceName());
    prepare(job, key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError)
        fail(job);
}

QCoro::Task<void> deleteValue(QString key)
{
    QKeychain::DeletePasswordJob job(serviceName());
    prepare(job, key);
    co_await run(job);
    // An entry that is already gone counts as deleted, so repeating a delete or deleteAll does not
    // fail.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail(job);
}

// A missing index, as before the first write, reads as an empty list.
QCoro::Task<QStringList> readIndex()
{
    const auto stored = co_await readValue(kIndexKey);
    QStringList keys;
    if (stored) {
        for (const auto& item : QJsonDocument::fromJson(stored->toUtf8()).array())
            keys.append(item.toString());
    }
    co_return keys;
}

// Keys a and b are stored as ["a","b"]. An empty list removes the index entry instead of storing
// [].
QCoro::Task<void> writeIndex(QStringList keys)
{
    if (keys.isEmpty()) {
        co_await deleteValue(kIndexKey);
        co_return;
    }
    const QString encoded =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
    co_await writeValue(kIndexKey, encoded);
}

// One call at a time: writes and deletes read and rewrite the index, and two
// interleaved calls would lose each other's key.
struct SerialGate {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiters;

    // A free gate is taken in await_ready() without suspending. A caller that had to wait resumes
    // with busy still true, so await_resume() has nothing to set.
    struct Acquire {
        SerialGate& gate;
        bool await_ready()
        {
            if (gate.busy)
                return false;
            gate.busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiters.push_back(handle); }
        void await_resume() {}
    };

    Acquire acquire() { return Acquire{*this}; }
    // If B and C wait while A holds the gate, A's release resumes B and leaves busy true, B's
    // release resumes C, and C's finds no waiter and clears busy. The handle is popped before it
    // is resumed, because the resumed call may finish and enter release() again from inside
    // resume().
    void release()
    {
        if (waiters.empty()) {
            busy = false;
            return;
        }
        auto next = waiters.front();
        waiters.pop_front();
        next.resume();  // the gate passes straight to the next caller
    }
};

SerialGate& gate()
{
    static SerialGate instance;
    return instance;
}

// A missing key turns into an empty string and is refused with it. The index's own name is refused
// too, so no caller can read, overwrite or delete the list through the channel.
QString requireKey(const QVariant& arguments)
{
    const QString key = arguments.toMap().value(QStringLiteral("key")).toString();
    if (key.isEmpty() || key == kIndexKey)
        throw embedding::PlatformException(QStringLiteral("bad_arguments"), QStringLiteral("a key is required"));
    return key;
}

QCoro::Task<QVariant> perform(embedding::MethodCall call)
{
    if (call.method == QLatin1String("read")) {
        const QString key = requireKey(call.arguments);
        const auto value = co_await readValue(key);
        co_return value ? QVariant(*value) : QVariant();
    }
    if (call.method == QLatin1String("write")) {
        const QString key = requireKey(call.arguments);
        const QVariant value = call.arguments.toMap().value(QStringLiteral("value"));
        // Writing null, or leaving the value out, deletes the entry.
        if (!value.isValid() || value.isNull()) {
            co_await deleteValue(key);
        } else {
            const QString text = value.toString();
            co_await writeValue(key, text);
        }
        QStringList keys = co_await readIndex();
        // Overwriting a known key leaves the index alone; only a new name costs a second write.
        if (value.isValid() && !value.isNull() && !keys.contains(key)) {
            keys.append(key);
            co_await writeIndex(keys);
        }
        co_return QVariant();
    }
    if (call.method == QLatin1String("delete")) {
        const QString key = requireKey(call.arguments);
        // The value goes first: if its deletion fails, the exception leaves the name in the index,
        // where deleteAll can still find it.
        co_await deleteValue(key);
        QStringList keys = co_await readIndex();
        if (keys.removeAll(key) > 0)
            co_await writeIndex(keys);
        co_return QVariant();
    }
    if (call.method == QLatin1String("deleteAll")) {
        // The index goes last for the same reason. If one deletion fails, the names remain and a
        // second deleteAll can start again, passing over the entries already gone.
        const QStringList keys = co_await readIndex();
        for (const QString& key : keys)
            co_await deleteValue(key);
        co_await deleteValue(kIndexKey);
        co_return QVariant();
    }
    throw embedding::MissingPluginException(call.method);
}

QCoro::Task<QVariant> handle(embedding::MethodCall call)
{
    auto turn = gate().acquire();
    co_await turn;
    // The exception is held until the gate is released. If it escaped earlier, busy would stay
    // true and every later call would wait forever.
    std::exception_ptr error;
    QVariant result;
    try {
        result = co_await perform(call);
    } catch (...) {
        error = std::current_exception();
    }
    gate().release();
    if (error)
        std::rethrow_exception(error);
    co_return result;
}

}  // namespace

void setServiceName(const QString& name)
{
    serviceName() = name;
}

void registerWithRegistrar(embedding::PluginRegistrar* registrar)
{
    embedding::MethodChannel(QString::fromLatin1(kChannel), registrar->messenger()).setAsyncMethodCallHandler(&handle);
}

}  // namespace quillo::secure_storage
