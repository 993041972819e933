#pragma once

#include "embedding/export.h"

#include <QString>
#include <QStringList>

namespace embedding {

// What the host hands to the engine: where the bundled data lives and the
// arguments for the application's entry point.
class EMBEDDING_EXPORT Project {
public:
    // dataFolder: relative paths are resolved against the executable's folder.
    explicit Project(const QString& dataFolder = QStringLiteral("data"));

    QString dataPath() const { return dataPath_; }
    QString assetsPath() const;              // <data>/bundle
    QString icuDataPath() const;             // <data>/icudtl.dat (unused by Qt; kept for the layout)
    QString applicationLibraryPath() const;  // <data>/app.so

    QString entrypoint() const { return entrypoint_; }  // empty: the default entry point
    void setEntrypoint(const QString& name) { entrypoint_ = name; }

    QStringList entrypointArguments() const { return arguments_; }
    void setEntrypointArguments(const QStringList& arguments) { arguments_ = arguments; }

private:
    QString dataPath_;
    QString entrypoint_;
    QStringList arguments_;
};

}  // namespace embedding
