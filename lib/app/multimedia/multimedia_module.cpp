#include "lib/app/multimedia/multimedia_module.h"

#include "lib/base/lazy_library.h"

#include <QCoreApplication>

namespace quillo {

QString MultimediaModuleLoader::defaultPath()
{
    // Beside the executable, like the host's plugins; an absolute path,
    // because dlopen does not search the caller's run path in every build.
    const QString name = QStringLiteral("libquillo_multimedia_module.so");
    if (!QCoreApplication::instance())
        return name;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

MultimediaModuleLoader::MultimediaModuleLoader(QString path)
    : library_(std::make_unique<LazyLibrary>(
          QStringLiteral("MultimediaModule"), std::move(path), [this](const LibrarySymbols& symbols) {
              MultimediaModuleEntry entry = nullptr;
              symbols.bind(entry, kMultimediaModuleEntry);
              MultimediaModule* module = entry();
              if (!module) {
                  throw LibraryUnavailableError((symbols.fileName() + QStringLiteral(" gave no module")).toStdString());
              }
              module_ = module;
          }))
{
}

MultimediaModuleLoader::~MultimediaModuleLoader() = default;

MultimediaModule& MultimediaModuleLoader::module()
{
    library_->load();
    return *module_;
}

bool MultimediaModuleLoader::isLoaded() const
{
    return library_->isLoaded();
}

MultimediaModule& multimediaModule()
{
    static MultimediaModuleLoader loader;
    return loader.module();
}

}  // namespace quillo
