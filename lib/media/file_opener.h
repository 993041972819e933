#pragma once

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

enum class FileOpenOutcome { opened, declined, failed };

// Hands a URL to the system's default application; true when it reports success.
using SystemUrlOpener = std::function<bool(const QUrl&)>;

// Replaces the system opener (QDesktopServices::openUrl); null restores it.
// Gives the one it replaced.
SystemUrlOpener setSystemUrlOpener(SystemUrlOpener opener);

// The desktop's way of sharing a file: its folder opened in the file
// manager through the system opener; false when the file is gone or the
// system reports no success.
bool revealInFileManager(const QString& path);

// Whether opening the file may run code: a program, script, library or
// launcher by the sender's name, the file's own extension or the content
// type Qt's MIME database detects.
bool mayRunCode(const QString& path, const std::optional<QString>& senderName);

// The one way the app opens a received file with the system's default
// application. A file that may run code is opened only after the user
// confirmed it in the shared dialog; declining opens nothing and shows
// nothing. The file's permissions are left as they are.
QCoro::Task<FileOpenOutcome> openLocalFile(QString path, std::optional<QString> senderName);

}  // namespace quillo
