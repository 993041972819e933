#include "lib/wallet/red_packet_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_repository.h"

#include <vector>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("[RedPacketViewModel]");

QCoro::Task<void> nothingToDo()
{
    co_return;
}

void insertUserOf(QSet<QString>& ids, const std::optional<WalletUserRef>& user)
{
    if (user)
        ids.insert(user->id);
}

}  // namespace

RedPacketViewModel::RedPacketViewModel(std::shared_ptr<WalletRepository> repository, QString redPacketId,
                                       RedPacketAvatarResolver avatarResolver, std::shared_ptr<SocketService> socket,
                                       SignedInUserReader signedInUser)
    : repository_(std::move(repository)), redPacketId_(std::move(redPacketId)),
      avatarResolver_(std::move(avatarResolver)), signedInUser_(std::move(signedInUser))
{
    if (socket) {
        redPacketSubscription_ =
            socket->listen(&SocketService::redPacketUpdatedStream, this, [this](const QJsonObject& payload) {
                startDetached(onRedPacketEvent(payload), kTag, QStringLiteral("Refetch after red-packet:updated"));
            });
    }
}

RedPacketViewModel::~RedPacketViewModel() = default;

std::optional<QString> RedPacketViewModel::avatarUrlOf(const QString& userId) const
{
    const auto found = avatarUrls_.constFind(userId);
    if (found == avatarUrls_.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<void> RedPacketViewModel::load()
{
    return runLoad(QPointer<RedPacketViewModel>(this));
}

QCoro::Task<void> RedPacketViewModel::runLoad(QPointer<RedPacketViewModel> self)
{
    self->hasError_ = false;
    self->error_.reset();
    self->notifyIfActive();
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QString id = self->redPacketId_;
    std::optional<RedPacket> answer;
    std::optional<ApiError> failure;
    try {
        auto fetch = repository->fetchRedPacket(id);
        answer = co_await std::move(fetch);
    } catch (const WalletException& error) {
        failure = error.error();
    }
    if (!self)
        co_return;
    if (answer) {
        self->redPacket_ = std::move(answer);
    } else {
        // A packet fetched before stays.
        self->hasError_ = true;
        self->error_ = std::move(failure);
    }
    self->notifyIfActive();
    startDetached(self->resolveAvatars(), kTag, QStringLiteral("Resolve avatars after load"));
}

QCoro::Task<void> RedPacketViewModel::open()
{
    if (opening_)
        return nothingToDo();
    return runOpen(QPointer<RedPacketViewModel>(this));
}

QCoro::Task<void> RedPacketViewModel::runOpen(QPointer<RedPacketViewModel> self)
{
    self->opening_ = true;
    ++self->openCount_;
    self->hasError_ = false;
    self->error_.reset();
    self->forbiddenMessage_.reset();
    self->notifyIfActive();
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QString id = self->redPacketId_;
    // The account that asks; a claim answered after a sign-out stays its own.
    // An unreadable store leaves the claim to nobody rather than the open.
    QString opener;
    if (const SignedInUserReader reader = self->signedInUser_) {
        try {
            auto reading = reader();
            const std::optional<QString> signedIn = co_await std::move(reading);
            opener = signedIn.value_or(QString());
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("%1 Signed-in account unreadable: %2").arg(kTag, describeError(error)));
        }
    }
    std::optional<RedPacketOpenResult> answer;
    std::optional<ApiError> failure;
    try {
        auto call = repository->openRedPacket(id);
        answer = co_await std::move(call);
    } catch (const WalletException& error) {
        failure = error.error();
    }
    // The share is the user's whether or not the dialog is still there.
    if (answer && isRedPacketClaimed(*answer))
        markRedPacketOpened(opener, id);
    if (!self)
        co_return;
    if (answer) {
        self->redPacket_ = answer->redPacket;
        self->lastOpenResult_ = std::move(answer);
    } else {
        self->hasError_ = true;
        if (failure->statusCode() == 403) {
            const std::optional<QString> message = failure->message();
            if (message && !message->trimmed().isEmpty())
                self->forbiddenMessage_ = *message;
        }
        self->error_ = std::move(failure);
    }
    self->opening_ = false;
    self->notifyIfActive();
    startDetached(self->resolveAvatars(), kTag, QStringLiteral("Resolve avatars after open"));
}

QCoro::Task<void> RedPacketViewModel::onRedPacketEvent(QJsonObject payload)
{
    const QJsonValue id = payload.value(QStringLiteral("redPacketId"));
    if (!id.isString() || id.toString() != redPacketId_ || opening_ || isDisposed())
        return nothingToDo();
    return runRefetch(QPointer<RedPacketViewModel>(this));
}

QCoro::Task<void> RedPacketViewModel::runRefetch(QPointer<RedPacketViewModel> self)
{
    const quint64 opensBefore = self->openCount_;
    const std::shared_ptr<WalletRepository> repository = self->repository_;
    const QString id = self->redPacketId_;
    std::optional<RedPacket> answer;
    try {
        auto fetch = repository->fetchRedPacket(id);
        answer = co_await std::move(fetch);
    } catch (const WalletException&) {
        // The shown packet stays; the next event tries again.
    }
    if (!answer || !self || self->isDisposed() || self->openCount_ != opensBefore)
        co_return;
    self->redPacket_ = std::move(answer);
    self->notifyIfActive();
    startDetached(self->resolveAvatars(), kTag, QStringLiteral("Resolve avatars after refetch"));
}

QCoro::Task<void> RedPacketViewModel::resolveAvatars()
{
    return runResolveAvatars(QPointer<RedPacketViewModel>(this));
}

QCoro::Task<void> RedPacketViewModel::runResolveAvatars(QPointer<RedPacketViewModel> self)
{
    if (!self->redPacket_)
        co_return;
    const RedPacket& packet = *self->redPacket_;
    QSet<QString> ids;
    insertUserOf(ids, packet.sender);
    for (const RedPacketClaim& claim : packet.claims)
        insertUserOf(ids, claim.user);
    if (packet.myClaim)
        insertUserOf(ids, packet.myClaim->user);
    QStringList asked;
    for (const QString& id : std::as_const(ids)) {
        if (id.isEmpty() || self->requestedAvatarIds_.contains(id))
            continue;
        self->requestedAvatarIds_.insert(id);
        asked.append(id);
    }
    if (asked.isEmpty())
        co_return;
    const RedPacketAvatarResolver resolver = self->avatarResolver_;
    // Every lookup starts before the first is awaited.
    std::vector<QCoro::Task<void>> lookups;
    lookups.reserve(static_cast<size_t>(asked.size()));
    for (const QString& id : std::as_const(asked))
        lookups.push_back(lookUpAvatar(self, resolver, id));
    for (QCoro::Task<void>& lookup : lookups)
        co_await std::move(lookup);
    if (!self || self->isDisposed())
        co_return;
    self->notifyIfActive();
}

QCoro::Task<void> RedPacketViewModel::lookUpAvatar(QPointer<RedPacketViewModel> self, RedPacketAvatarResolver resolver,
                                                   QString userId)
{
    std::optional<QString> url;
    if (resolver) {
        try {
            auto ask = resolver(userId);
            url = co_await std::move(ask);
        } catch (...) {
            // Any failure keeps the initials; the id is not asked again.
            url.reset();
        }
    }
    if (!self || !url || url->isEmpty())
        co_return;
    self->avatarUrls_.insert(userId, *url);
}

void RedPacketViewModel::dispose()
{
    disconnect(redPacketSubscription_);
    ViewModelBase::dispose();
}

}  // namespace quillo
