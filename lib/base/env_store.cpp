/*
 * Parses dotenv text into a hash and keeps it in one process-wide store. Loading replaces the
 * earlier entries instead of merging with them. Before a load, map() throws while maybeGet()
 * returns none, the same answer it gives for an absent key.
 */
#include "lib/base/env_store.h"

#include <QStringList>

namespace quillo {
namespace {

QString unescapeDoubleQuoted(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end has no partner and is kept as it stands.
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw.at(++i);
            switch (next.unicode()) {
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            default: out += next; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

NotInitializedError::NotInitializedError() : std::logic_error("the environment store is not initialized: load it first")
{
}

QHash<QString, QString> parseDotenv(const QString& text)
{
    QHash<QString, QString> result;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // trimmed() doesn't strip a byte order mark, which would otherwise become part of the first
    // key.
    if (normalized.startsWith(QChar(0xFEFF)))
        normalized.remove(0, 1);
    const QStringList lines = normalized.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no equals sign or nothing before it. Splitting at the first one keeps
        // later ones in the value: A=b=c gives "b=c".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || key.contains(u' '))
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.startsWith(u'"')) {
            // Gather lines until the closing quote that is not escaped. The scan
            // resumes where it stopped (past an escaped character too), so a
            // quote that never closes costs one pass over the rest of the text.
            QString body = value.mid(1);
            qsizetype scan = 0;
            qsizetype end = -1;
            while (true) {
                for (; scan < body.size(); ++scan) {
                    if (body.at(scan) == u'\\') {
                        // Steps over the escaped character. For a backslash that ends the line,
                        // scan lands one past the end, so the line break appended below counts as
                        // the escaped character and scanning resumes at the next line's first
                        // character.
                        ++scan;
                        continue;
                    }
                    if (body.at(scan) == u'"') {
                        end = scan;
                        break;
                    }
                }
                if (end >= 0 || i + 1 >= lines.size())
                    break;
                body += u'\n';
                // Advancing the outer index consumes the line, so the text inside quotes is not
                // parsed again as entries of its own.
                body += lines.at(++i);
            }
            // Text after the closing quote is dropped. Without a closing quote, the value runs to
            // the end of the text.
            value = unescapeDoubleQuoted(end < 0 ? body : body.left(end));
        } else if (value.startsWith(u'\'')) {
            // Single quotes take the text literally and stay on one line: 'a b' has its closing
            // quote at index 4, so three characters are taken from index 1.
            const qsizetype end = value.indexOf(u'\'', 1);
            value = end < 0 ? value.mid(1) : value.mid(1, end - 1);
        } else {
            // A comment needs a blank before its mark, so a#b # c gives "a#b".
            const qsizetype comment = value.indexOf(QLatin1String(" #"));
            if (comment >= 0)
                value = value.left(comment).trimmed();
        }
        // A key that appears twice keeps its last value.
        result.insert(key, value);
    }
    return result;
}

EnvStore& EnvStore::instance()
{
    static EnvStore store;
    return store;
}

const QHash<QString, QString>& EnvStore::map() const
{
    if (!loaded_)
        throw NotInitializedError();
    return entries_;
}

std::optional<QString> EnvStore::maybeGet(const QString& key) const
{
    if (!loaded_)
        return std::nullopt;
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd())
        return std::nullopt;
    return it.value();
}

void EnvStore::loadFromText(const QString& text)
{
    entries_ = parseDotenv(text);
    loaded_ = true;
}

void EnvStore::clear()
{
    entries_.clear();
    loaded_ = false;
}

}  // namespace quillo
