#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillo {

class NotInitializedError : public std::logic_error {
public:
    NotInitializedError();
};

// Parses environment-file text: KEY=value lines; blank lines and lines
// starting with '#' are skipped; an optional "export " prefix is dropped;
// spaces around '=' and the value are trimmed; a value in double quotes may
// span lines and knows \n, \r, \t, \" and \\; a value in single quotes is taken
// literally; an unquoted value ends at " #". Lines without '=' are ignored;
// a later duplicate key wins.
QHash<QString, QString> parseDotenv(const QString& text);

// The process's environment entries, loaded once at start-up. Until a load
// succeeds the store is "not loaded" and reading its map fails.
class EnvStore {
public:
    static EnvStore& instance();

    bool isLoaded() const { return loaded_; }
    // Throws NotInitializedError when not loaded.
    const QHash<QString, QString>& map() const;
    // None when not loaded or absent.
    std::optional<QString> maybeGet(const QString& key) const;

    void loadFromText(const QString& text);
    // Back to "not loaded" (tests).
    void clear();

private:
    QHash<QString, QString> entries_;
    bool loaded_ = false;
};

}  // namespace quillo
