/*
 * Replaces the two outer ends of the incoming-call code, a native channel and the app's router, by
 * objects whose state a test can read. The native side answers each invocation at once and keeps a
 * text entry for it. The router keeps a real stack, in which every page holds the completer that
 * its push waits on. All removals go through one helper that takes the page off and then completes
 * it, so code waiting on a push resumes however its page goes.
 */
#pragma once

#include "lib/app/ui_hooks.h"
#include "lib/base/completer.h"

#include "embedding/method_channel.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace quillo::testing {

// A native side of one channel: records every invocation with its call id
// ("endCall:c1"); the methods in `failing` answer an error.
struct RecordingNativeSide {
    explicit RecordingNativeSide(const char* name) : channel(QString::fromLatin1(name))
    {
        // The handler captures this object, so the object must stay where it is while the handler
        // is set; the destructor clears the handler for the same reason.
        channel.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            const QString callId = call.arguments.toMap().value(QStringLiteral("callId")).toString();
            // An invocation without a call id is recorded by its method name alone, with no colon.
            // count() compares whole entries, so "endCall" does not match "endCall:c1".
            calls.append(callId.isEmpty() ? call.method : call.method + ":" + callId);
            if (failing.contains(call.method))
                result.error(QStringLiteral("failed"), QStringLiteral("refused by the fake"));
            else
                result.success(answer);
        });
    }
    ~RecordingNativeSide() { channel.setMethodCallHandler({}); }
    int count(const QString& entry) const { return int(calls.count(entry)); }

    embedding::MethodChannel channel;
    QStringList calls;
    QSet<QString> failing;
    QVariant answer;
};

// A root router of pages that are plain objects: go replaces the stack, a
// push completes when its page goes.
class TestRouter : public RouterHooks {
public:
    struct Page {
        QString location;
        QVariant extra;
        // Serves only as the page's identity. It tells two pages with the same location apart, as
        // when two incoming pages are stacked.
        std::unique_ptr<QObject> object = std::make_unique<QObject>();
        Completer<QVariant> popped;
    };

    void go(const QString& location, const QVariant& extra) override
    {
        // Clears from the top down, completing each push with a null result, before the new page
        // is added.
        while (!stack.empty())
            drop(stack.size() - 1, QVariant());
        add(location, extra);
        ++gone;
    }
    QCoro::Task<QVariant> push(const QString& location, const QVariant& extra) override
    {
        // Keeps its own copy of the completer, because the page that holds the other one is
        // destroyed by the time the wait is over.
        const Completer<QVariant> popped = add(location, extra);
        co_return co_await popped.future();
    }
    bool canPop() const override { return stack.size() > 1; }
    void pop(const QVariant& result) override
    {
        if (canPop())
            drop(stack.size() - 1, result);
    }
    void refresh() override {}
    QString currentLocation() const override { return stack.empty() ? QString() : stack.back()->location; }
    bool removePage(QObject* page) override
    {
        // The last page cannot be removed, the same rule as canPop() sets for a pop. Above that, a
        // page at any depth may go.
        if (stack.size() < 2)
            return false;
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (stack[i]->object.get() == page) {
                drop(i, QVariant());
                return true;
            }
        }
        return false;
    }
    QObject* currentPage() const override { return stack.empty() ? nullptr : stack.back()->object.get(); }

    QStringList locations() const
    {
        QStringList found;
        for (const auto& page : stack)
            found.append(page->location);
        return found;
    }
    const Page& top() const { return *stack.back(); }

    std::vector<std::unique_ptr<Page>> stack;
    int gone = 0;

private:
    Completer<QVariant> add(const QString& location, const QVariant& extra)
    {
        stack.push_back(std::make_unique<Page>());
        stack.back()->location = location;
        stack.back()->extra = extra;
        return stack.back()->popped;
    }
    void drop(std::size_t index, const QVariant& result)
    {
        // The page leaves the stack before its push completes, so code that resumes sees the stack
        // without it. The local pointer keeps the completer alive until complete() has returned.
        std::unique_ptr<Page> page = std::move(stack[index]);
        stack.erase(stack.begin() + long(index));
        page->popped.complete(result);
    }
};

}  // namespace quillo::testing
