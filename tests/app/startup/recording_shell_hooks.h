#pragma once

#include "lib/app/ui_hooks.h"
#include "lib/base/completer.h"

#include <QStringList>
#include <QVariant>

#include <deque>

namespace quillo::testing {

// A root navigator that only records: a stack of locations.
class RecordingRouter : public RouterHooks {
public:
    QStringList stack{QStringLiteral("/chats")};
    QStringList goes;
    QList<QVariant> goExtras;
    QStringList pushes;
    QList<QVariant> pushExtras;

    void go(const QString& location, const QVariant& extra) override
    {
        goes << location;
        goExtras << extra;
        stack = QStringList{location};
    }
    // Finishes at once with an empty result rather than when the pushed location is popped.
    QCoro::Task<QVariant> push(const QString& location, const QVariant& extra) override
    {
        pushes << location;
        pushExtras << extra;
        stack << location;
        co_return QVariant();
    }
    bool canPop() const override { return stack.size() > 1; }
    void pop(const QVariant&) override
    {
        // The last location is never removed, which agrees with canPop().
        if (stack.size() > 1)
            stack.removeLast();
    }
    void refresh() override {}
    QString currentLocation() const override { return stack.isEmpty() ? QString() : stack.last(); }
};

// Dialogs that record their texts; information dialogs stay open until
// released when `hold` is set.
class RecordingDialogs : public DialogHooks {
public:
    bool hold = false;
    QStringList titles;
    QStringList messages;
    QList<bool> dismissible;

    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        messages << request.message;
        co_return false;
    }
    QCoro::Task<void> inform(InfoDialogRequest request) override
    {
        titles << request.title;
        messages << request.message;
        dismissible << request.dismissible;
        if (hold) {
            Completer<void> open;
            open_.push_back(open);
            co_await open.future();
        }
    }
    void releaseAll()
    {
        // The list is emptied before any dialog completes, because a resumed caller may open
        // another held dialog; that one lands in open_ and stays pending for the next release.
        auto open = std::move(open_);
        open_.clear();
        for (auto& dialog : open)
            dialog.complete();
    }

private:
    std::deque<Completer<void>> open_;
};

}  // namespace quillo::testing
