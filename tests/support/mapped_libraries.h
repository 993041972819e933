#pragma once

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace quillo::testing {

// File names of the shared libraries this process has mapped whose names
// begin with the prefix, each once.
inline QStringList mappedLibraries(const QString& prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName();
        if (name.startsWith(prefix) && !found.contains(name))
            found.append(name);
    }
    return found;
}

}  // namespace quillo::testing
