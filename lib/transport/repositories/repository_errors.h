#pragma once

#include <QString>

#include <stdexcept>

namespace quillo {

// A call made with an argument it cannot use; `name` says which one.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, QString invalidValue, const QString& message);
    const QString& name() const { return name_; }
    const QString& invalidValue() const { return invalidValue_; }

private:
    QString name_;
    QString invalidValue_;
};

// Work that could not reach a consistent result (a member list that stays
// short of its total, for one).
class StateError : public std::logic_error {
public:
    explicit StateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// Deleting a group the user owns while others are still in it: the server
// wants the ownership handed over first. Carries nothing else.
class OwnerMustTransferError : public std::exception {
public:
    const char* what() const noexcept override { return "OWNER_MUST_TRANSFER"; }
};

}  // namespace quillo
