#pragma once

#include <QFuture>
#include <QString>
#include <qcorotask.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillo {

// A library that cannot be opened, or that lacks what the app needs of it.
class LibraryUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The symbols of an opened library, handed to a LazyLibrary's binder.
class LibrarySymbols {
public:
    LibrarySymbols(void* handle, QString fileName);

    // The address of the symbol; throws LibraryUnavailableError naming the
    // library and the symbol when it has none.
    void* require(const char* name) const;
    // Stores the named function in slot (a function pointer).
    template <class Function> void bind(Function& slot, const char* name) const
    {
        slot = reinterpret_cast<Function>(require(name));
    }
    const QString& fileName() const { return fileName_; }

private:
    void* handle_;
    QString fileName_;
};

// A shared library opened on its first use instead of when the app is
// loaded, so that start-up maps none of it (nor what it pulls in). The first
// load() opens the file and runs the binder, which takes what the caller needs
// (and may refuse the library by throwing LibraryUnavailableError); it logs
// "[<tag>] loaded <file>". A failure is logged once, "[<tag>] load failed:
// <reason>", and kept: every later load() throws the same error without
// trying again. The library is never closed, since libraries of this kind
// start threads and install exit handlers of their own. Safe to call from
// any thread.
class LazyLibrary {
public:
    using Binder = std::function<void(const LibrarySymbols& symbols)>;

    // fileName: a path, or a bare name the system's library search finds.
    LazyLibrary(QString logTag, QString fileName, Binder binder);
    // Waits for an opening still running on a worker.
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    void load();
    // load() for the UI thread: opening a library reads its file and those it
    // pulls in and runs their constructors, so the first opening runs on a
    // worker while the callers wait; callers that meet at the first use await
    // the same opening. Ends at once when the library is open; throws what
    // load() throws.
    QCoro::Task<void> loadOnWorker();
    bool isLoaded() const { return loaded_.load(std::memory_order_acquire); }
    const QString& fileName() const { return fileName_; }

private:
    void open();

    const QString logTag_;
    const QString fileName_;
    const Binder binder_;
    std::mutex mutex_;
    std::atomic<bool> loaded_{false};
    bool attempted_ = false;
    std::string error_;
    std::mutex openingMutex_;
    std::optional<QFuture<void>> opening_;
};

// A library of our own beside the executable, by absolute path: dlopen does
// not search the caller's run path in every build. The bare name before the
// application object exists.
QString libraryBesideExecutable(const QString& fileName);

// The binder of a module of our own: its C entry `entryName` returns the
// module's one instance, stored in `module`; an entry that gives none refuses
// the library.
template <class Module> LazyLibrary::Binder moduleEntryBinder(const char* entryName, Module*& module)
{
    return [entryName, &module](const LibrarySymbols& symbols) {
        Module* (*entry)() = nullptr;
        symbols.bind(entry, entryName);
        Module* made = entry();
        if (!made)
            throw LibraryUnavailableError((symbols.fileName() + QStringLiteral(" gave no module")).toStdString());
        module = made;
    };
}

}  // namespace quillo
