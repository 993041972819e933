/*
 * Opens local files and folders through one replaceable system opener, asking the user first when
 * a file may run code. openLocalFile() rules out anything that is not a file, lets mayRunCode()
 * judge names and content, waits for the dialog if needed and only then calls openWithSystem().
 * revealInFileManager() uses the same opener but goes straight to it. The installed opener is
 * state shared by the whole process.
 */
#include "lib/media/file_opener.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace quillo {
namespace {

// Being a local static, the slot is built on first use and so also works when called during static
// initialisation. Empty means that openWithSystem() uses QDesktopServices. There is no lock, so it
// should be set and used on one thread.
SystemUrlOpener& installedOpener()
{
    static SystemUrlOpener opener;
    return opener;
}

// Lower-case extensions of programs, scripts, installers and launchers.
const QSet<QString>& runnableExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("exe"),      QStringLiteral("com"),     QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"),      QStringLiteral("scr"),     QStringLiteral("ps1"), QStringLiteral("vbs"),
        QStringLiteral("js"),       QStringLiteral("jar"),     QStringLiteral("lnk"), QStringLiteral("url"),
        QStringLiteral("reg"),      QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("run"),
        QStringLiteral("appimage"), QStringLiteral("so"),      QStringLiteral("py"),  QStringLiteral("pl"),
        QStringLiteral("rb"),       QStringLiteral("bash"),    QStringLiteral("zsh"), QStringLiteral("csh"),
        QStringLiteral("ksh"),      QStringLiteral("command"), QStringLiteral("pif"), QStringLiteral("wsf"),
        QStringLiteral("hta"),      QStringLiteral("cpl"),     QStringLiteral("msc"), QStringLiteral("dll"),
    };
    return extensions;
}

// Content types that run code, with the types they inherit from.
const QStringList& runnableMimeTypes()
{
    static const QStringList types{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-executable-script"),
        QStringLiteral("application/javascript"),
        QStringLiteral("text/javascript"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-appimage"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-ms-shortcut"),
    };
    return types;
}

// Only the part after the last dot counts, without case: "invoice.pdf.EXE" gives "exe", while
// "notes.sh.txt" gives "txt". A name that starts with its only dot, such as ".sh", counts as well.
// Entries in the set therefore carry no dot and are lower case.
bool hasRunnableExtension(const QString& name)
{
    const QString trimmed = name.trimmed();
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return runnableExtensions().contains(trimmed.mid(dot + 1).toLower());
}

// inherits() is true for the type itself and for its ancestors, so a subtype of a listed type is
// caught without an entry of its own.
bool isRunnableType(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    for (const QString& runnable : runnableMimeTypes()) {
        if (type.inherits(runnable))
            return true;
    }
    return false;
}

bool openWithSystem(const QUrl& url)
{
    if (installedOpener())
        return installedOpener()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace

bool revealInFileManager(const QString& path)
{
    // absolutePath() below leaves out the last segment: for "/home/u/a.pdf" the file manager gets
    // "/home/u", and the file itself is not opened.
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // A folder runs nothing, so it needs no confirmation.
    return openWithSystem(QUrl::fromLocalFile(info.absolutePath()));
}

SystemUrlOpener setSystemUrlOpener(SystemUrlOpener opener)
{
    // The old opener is moved out before the slot is overwritten, so a caller can put it back
    // later by passing the returned value in again.
    SystemUrlOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

// One positive check is enough. The name checks come first because they need no file access; the
// content is read only when they find nothing.
bool mayRunCode(const QString& path, const std::optional<QString>& senderName)
{
    if (senderName && hasRunnableExtension(*senderName))
        return true;
    if (hasRunnableExtension(QFileInfo(path).fileName()))
        return true;
    const QMimeDatabase database;
    // The sender's name is not the path of a file here, so it is matched by extension alone.
    if (senderName && isRunnableType(database.mimeTypeForFile(*senderName, QMimeDatabase::MatchExtension)))
        return true;
    // MatchContent ignores the name and so notices a program stored under a harmless extension;
    // MatchDefault also weighs the cached file's name.
    return isRunnableType(database.mimeTypeForFile(path, QMimeDatabase::MatchContent)) ||
           isRunnableType(database.mimeTypeForFile(path, QMimeDatabase::MatchDefault));
}

// Both parameters are taken by value because the coroutine may be suspended for as long as the
// dialog is open, and path is needed again afterwards.
QCoro::Task<FileOpenOutcome> openLocalFile(QString path, std::optional<QString> senderName)
{
    // A missing file or a folder ends here, before the user is asked anything.
    if (!QFileInfo(path).isFile())
        co_return FileOpenOutcome::failed;
    if (mayRunCode(path, senderName)) {
        const AppLocalizations texts = currentAppTexts();
        ConfirmDialogRequest request(texts.pick("要打开此文件吗？", "Open this file?"),
                                     texts.pick("此文件可能会在你的电脑上运行程序，请仅在信任发送者时打开。",
                                                "This file can run programs on your computer. Open it only if "
                                                "you trust the sender."),
                                     texts.pick("打开", "Open"));
        request.cancelLabel = texts.pick("取消", "Cancel");
        request.destructive = true;
        auto asking = showConfirmDialog(std::move(request));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed)
            co_return FileOpenOutcome::declined;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (openWithSystem(url))
        co_return FileOpenOutcome::opened;
    co_return FileOpenOutcome::failed;
}

}  // namespace quillo
