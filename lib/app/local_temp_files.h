#pragma once

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// The app's own folders for files made for a pending message or a capture:
// its temporary folder and its capture folder.
QString appTemporaryFolder();
QString appCaptureFolder();
QStringList localTempFolders();

// Removes such a file once it is no longer needed. Empty paths, "blob:"
// references and web addresses are not local files. Only a file whose
// canonical path lies inside one of the app's own folders is deleted, so a
// path from elsewhere can never remove a user's file. Never fails.
QCoro::Task<void> deleteLocalTempFile(std::optional<QString> path);

// The rule on its own: whether the path names a file the app may delete.
bool isDeletableLocalTempFile(const QString& path);

}  // namespace quillo
