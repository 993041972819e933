/*
 * Opens the multimedia library on demand and plays a click through it. One process-wide loader
 * serves the free functions; its LazyLibrary does the opening, directly through module() or on a
 * worker through open(), and playClickSound awaits the worker before it asks for the module.
 */
#include "lib/app/multimedia/multimedia_module.h"

#include "lib/base/completer.h"
#include "lib/base/lazy_library.h"
#include "lib/base/logger.h"

#include <qcorotask.h>

namespace quillo {

QString MultimediaModuleLoader::defaultPath()
{
    // Beside the executable, like the host's plugins.
    return libraryBesideExecutable(QStringLiteral("libquillo_multimedia_module.so"));
}

// module_ is declared before library_, so it is already initialised to null when the binder is
// made from it.
MultimediaModuleLoader::MultimediaModuleLoader(QString path)
    : library_(std::make_unique<LazyLibrary>(QStringLiteral("MultimediaModule"), std::move(path),
                                             moduleEntryBinder(kMultimediaModuleEntry, module_)))
{
}

MultimediaModuleLoader::~MultimediaModuleLoader() = default;

MultimediaModule& MultimediaModuleLoader::module()
{
    // Throws when the library cannot be opened, so a module_ that is still null is not
    // dereferenced below.
    library_->load();
    return *module_;
}

QCoro::Task<void> MultimediaModuleLoader::open()
{
    co_await library_->loadOnWorker();
}

bool MultimediaModuleLoader::isLoaded() const
{
    return library_->isLoaded();
}

namespace {

MultimediaModuleLoader& multimediaModuleLoader()
{
    static MultimediaModuleLoader loader;
    return loader;
}

}  // namespace

MultimediaModule& multimediaModule()
{
    return multimediaModuleLoader().module();
}

QCoro::Task<void> openMultimediaModule()
{
    co_await multimediaModuleLoader().open();
}

QCoro::Task<void> playClickSound()
{
    QString failure;
    try {
        co_await openMultimediaModule();
        Completer<QString> played;
        // Turns the callback into something to await; its error text and a thrown exception both
        // end up in `failure`, where empty means the click was played.
        multimediaModule().playClick([played](const QString& errorText) mutable { played.complete(errorText); });
        failure = co_await played.future();
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!failure.isEmpty())
        debugLog(QStringLiteral("[ClickSound] play failed: ") + failure);
}

}  // namespace quillo
