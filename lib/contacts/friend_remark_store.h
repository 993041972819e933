#pragma once

#include "lib/base/completer.h"
#include "lib/base/single_flight.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppPreferences;

// The signed-in user's remark names for other users, kept per account in the
// preferences ("friend_remarks_v1_" + the user id) so that lists show them at
// once, before the server's lists arrive. Reads are synchronous and answer
// from memory; every change persists through one chain of writes, in call
// order, and tells `changed()`.
//
// Remarks written before the first load (an early socket event) are kept and
// written once the load finds the account; after a clear they stay in memory
// only and the next load drops them. Known ids include those whose remark was
// cleared since the load; only ids with a remark are stored. Nothing throws
// to callers: failures are logged under "[FriendRemarkStore]".
class FriendRemarkStore : public QObject, public FriendRemarkSink, public FriendRemarkSource {
    Q_OBJECT
public:
    using AccountIdReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr const char* kKeyPrefix = "friend_remarks_v1";

    FriendRemarkStore(std::shared_ptr<AppPreferences> preferences, AccountIdReader readAccountId);
    ~FriendRemarkStore() override;

    static QString storageKey(const QString& accountId);

    // Joins the running load; else starts one (which ends at once when the
    // same account is loaded already).
    QCoro::Task<void> ensureLoaded() override;
    QCoro::Task<void> load();

    std::optional<QString> remarkOf(const QString& userId) const override;
    // Whether the store speaks for the id, also when its remark is none.
    bool hasRemarkEntry(const QString& userId) const override;
    // None or a blank text clears the remark; the id becomes known either way.
    void setRemark(const QString& userId, std::optional<QString> remark) override;
    // The same rule for every entry; one write and one notice for them all.
    QCoro::Task<void> mergeRemarks(QMap<QString, std::optional<QString>> remarks) override;
    // Sign-out: forgets the account's remarks and removes its stored key once
    // the writes queued before have finished. Virtual for the roster's tests.
    virtual QCoro::Task<void> clear();

    bool isLoaded() const { return loaded_; }
    const std::optional<QString>& accountId() const { return accountId_; }
    // Completes when every write queued so far has finished.
    QCoro::Task<void> writesSettled() const;

signals:
    void changed();

private:
    // Ids and remarks in the order they were first stored.
    struct Remarks {
        QStringList order;
        QHash<QString, QString> byId;
        void put(const QString& id, const QString& remark);
        void remove(const QString& id);
        void clear();
    };

    // The account's stored map into the (emptied) state; a bad value is logged and skipped.
    void readStored(const QString& accountId);
    // Trimmed; none when blank or when the reader fails (logged).
    QCoro::Task<std::optional<QString>> readAccountId();
    // Applies one entry; true when something changed.
    bool apply(const QString& userId, const std::optional<QString>& remark);
    void persist();
    QString snapshot() const;

    std::shared_ptr<AppPreferences> preferences_;
    AccountIdReader readAccountId_;
    Remarks remarks_;
    QSet<QString> knownIds_;
    std::optional<QString> accountId_;
    bool loaded_ = false;
    // Raised by every clear: a load that read the account before it drops its result.
    quint64 generation_ = 0;
    SingleFlight<void> loadInFlight_;
    // The last write; starts completed.
    Completer<void> writeChain_;
};

}  // namespace quillo
