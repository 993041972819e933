#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/api_error.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class SocketService;
class WalletRepository;

// A user id to that user's avatar URL; none, an empty text or a failure all
// mean "no picture".
using RedPacketAvatarResolver = std::function<QCoro::Task<std::optional<QString>>(QString userId)>;

// The id of the account signed in now; none when nobody is.
using SignedInUserReader = std::function<QCoro::Task<std::optional<QString>>()>;

// One red packet as its open-and-claim dialog and its records page see it,
// kept live by "red-packet:updated". The locator's factory takes the packet
// id and passes the wallet repository, the socket, an avatar resolver over
// UsersRepository::getUser and the secure store's signed-in user (the
// account whose opened packets a claim joins). The constructor subscribes;
// it does not load.
//
// `opening` is the only guard: open does not start twice, an update event
// does not refetch while an open is in flight, and a refetch answered after
// an open began is dropped. Loads are not serialised (the last answer wins).
// Every user id is asked for its avatar once per view model, and a batch of
// lookups notifies once.
class RedPacketViewModel : public ViewModelBase {
    Q_OBJECT

public:
    RedPacketViewModel(std::shared_ptr<WalletRepository> repository, QString redPacketId,
                       RedPacketAvatarResolver avatarResolver, std::shared_ptr<SocketService> socket,
                       SignedInUserReader signedInUser);
    ~RedPacketViewModel() override;

    const QString& redPacketId() const { return redPacketId_; }
    const std::optional<RedPacket>& redPacket() const { return redPacket_; }
    const std::optional<RedPacketOpenResult>& lastOpenResult() const { return lastOpenResult_; }
    bool opening() const { return opening_; }
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }
    // The server's own message of a refused open (403 with a non-blank one).
    const std::optional<QString>& forbiddenMessage() const { return forbiddenMessage_; }
    // The kept avatar URL of a user, or none.
    std::optional<QString> avatarUrlOf(const QString& userId) const;
    // The user ids already asked for (answered or not).
    const QSet<QString>& requestedAvatarIds() const { return requestedAvatarIds_; }

    // Fetches the packet. A wallet error sets hasError and error and keeps a
    // packet fetched before. Completes when the answer has been handled; the
    // avatar lookups it starts are not awaited.
    QCoro::Task<void> load();
    // Claims a share; nothing while an open runs. The answer and its packet
    // are kept, and a claim (now or before) joins the opened packets of the
    // account signed in when the open began (none without a reader). A 403
    // with a non-blank message keeps it as forbiddenMessage.
    QCoro::Task<void> open();
    // One payload of "red-packet:updated": for this packet and while no open
    // runs, a refetch whose answer replaces the packet unless the view model
    // was disposed or an open began meanwhile; its wallet error is dropped.
    // Completes when the refetch (if any) has been handled.
    QCoro::Task<void> onRedPacketEvent(QJsonObject payload);
    // Asks the resolver, all at once, for the sender's, the claimers' and
    // myClaim's user ids not asked before; notifies once when all answered
    // (unless none was asked or the view model is disposed).
    QCoro::Task<void> resolveAvatars();

    // Stops following "red-packet:updated", then the base dispose.
    void dispose() override;

private:
    static QCoro::Task<void> runLoad(QPointer<RedPacketViewModel> self);
    static QCoro::Task<void> runOpen(QPointer<RedPacketViewModel> self);
    static QCoro::Task<void> runRefetch(QPointer<RedPacketViewModel> self);
    static QCoro::Task<void> runResolveAvatars(QPointer<RedPacketViewModel> self);
    static QCoro::Task<void> lookUpAvatar(QPointer<RedPacketViewModel> self, RedPacketAvatarResolver resolver,
                                          QString userId);

    std::shared_ptr<WalletRepository> repository_;
    QString redPacketId_;
    RedPacketAvatarResolver avatarResolver_;
    SignedInUserReader signedInUser_;
    QHash<QString, QString> avatarUrls_;
    QSet<QString> requestedAvatarIds_;
    QMetaObject::Connection redPacketSubscription_;
    std::optional<RedPacket> redPacket_;
    std::optional<RedPacketOpenResult> lastOpenResult_;
    bool opening_ = false;
    bool hasError_ = false;
    std::optional<ApiError> error_;
    std::optional<QString> forbiddenMessage_;
    // Raised when an open begins, so that a refetch begun before it is
    // dropped even when the open has already finished.
    quint64 openCount_ = 0;
};

}  // namespace quillo
