/*
 * Fixes the data folder at construction; the path getters only append names to it and never look
 * at the disk.
 */
#include "embedding/project.h"

#include <QCoreApplication>
#include <QDir>

namespace embedding {

Project::Project(const QString& dataFolder)
{
    // applicationDirPath() needs an application object, so a Project built earlier resolves
    // against the current directory.
    QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    dataPath_ =
        QDir::isAbsolutePath(dataFolder) ? QDir::cleanPath(dataFolder) : QDir(base).absoluteFilePath(dataFolder);
}

QString Project::assetsPath() const
{
    return dataPath_ + QStringLiteral("/bundle");
}

QString Project::icuDataPath() const
{
    return dataPath_ + QStringLiteral("/icudtl.dat");
}

QString Project::applicationLibraryPath() const
{
    return dataPath_ + QStringLiteral("/app.so");
}

}  // namespace embedding
