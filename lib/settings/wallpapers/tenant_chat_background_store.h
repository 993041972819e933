#pragma once

#include "lib/base/completer.h"
#include "lib/transport/api/auth_records.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;
class SocketService;
enum class SocketConnectionState;

// The organization record of the signed-in user (GET /api/tenants/me).
using TenantRecordFetch = std::function<QCoro::Task<TenantInfo>()>;

// The organization's chat background for the signed-in account: one URL key
// (or none) that beats every conversation's own wallpaper. It learns the URL
// from the remembered value of the wallpaper cache (shown first), the
// organization record and the "tenant:chat-background" event; a run
// generation and an update counter order the three, so the newest event
// beats an answer that was on its way. One instance for the process, made
// with std::make_shared; `changed` after start, stop, a new URL and the
// begin and end of a refresh. Log tag "[TenantChatBackgroundStore]".
class TenantChatBackgroundStore : public QObject, public std::enable_shared_from_this<TenantChatBackgroundStore> {
    Q_OBJECT
public:
    TenantChatBackgroundStore(TenantRecordFetch fetch, std::shared_ptr<ChatWallpaperCache> cache,
                              std::shared_ptr<SocketService> socket);
    ~TenantChatBackgroundStore() override;

    // A new run for the signed-in account: the remembered background at
    // once, then the organization record. Never fails.
    QCoro::Task<void> start();
    // Fetches the organization record again; callers that come while one
    // runs share it. Nothing while stopped. Never fails: a failure keeps the
    // URL taken before.
    QCoro::Task<void> refresh();
    // Ends the run (sign-out): the URL is none and late answers are dropped.
    void stop();

    // Takes a URL as the background (its media cache key; none stays none),
    // writing it through to the cache when asked.
    void applyUrl(const std::optional<QString>& url, bool writeThrough);
    void onBackgroundEvent(const QJsonObject& payload);
    void onConnectionState(SocketConnectionState state);

    std::optional<QString> chatBackgroundUrl() const { return url_; }
    bool isKnown() const { return known_; }
    bool isLoading() const { return loading_; }
    bool isActive() const { return active_; }

signals:
    void changed();

private:
    TenantRecordFetch fetch_;
    std::shared_ptr<ChatWallpaperCache> cache_;
    std::shared_ptr<SocketService> socket_;
    std::optional<QString> url_;
    bool known_ = false;
    bool active_ = false;
    bool loading_ = false;
    bool socketDropped_ = false;
    quint64 runGeneration_ = 0;
    quint64 updateCounter_ = 0;
    std::optional<Completer<void>> running_;
    quint64 runningId_ = 0;
    quint64 refreshCounter_ = 0;
    QMetaObject::Connection eventSubscription_;
    QMetaObject::Connection stateSubscription_;
};

}  // namespace quillo
