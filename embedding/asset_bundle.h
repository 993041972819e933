#pragma once

#include "embedding/export.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <stdexcept>

namespace embedding {

class EMBEDDING_EXPORT AssetNotFoundError : public std::runtime_error {
public:
    explicit AssetNotFoundError(const QString& key);
};

// Read-only access to the application's bundled assets by their key
// ("assets/.env"), rooted at the project's asset folder.
class EMBEDDING_EXPORT AssetBundle {
public:
    static void setRoot(const QString& folder);
    static QString root();

    // Throws AssetNotFoundError when the asset is absent or unreadable.
    static QCoro::Task<QByteArray> load(QString key);
    static QCoro::Task<QString> loadString(QString key);
};

}  // namespace embedding
