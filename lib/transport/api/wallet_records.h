#pragma once

#include "lib/base/json_bytes.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The answer records of the wallet, red-packet, file and wallpaper
// endpoints. Readers follow the shared lenient rule (absent and null read as
// none, a wrong kind throws JsonFormatError). Media addresses from the
// server are kept only when they are network addresses
// (acceptServerMediaUrl).

// GET /api/wallet. Every field has its default when the key is missing or
// null; a balance given as a real is cut toward zero.
struct WalletSummary {
    qint64 balance = 0;
    QString currency = QStringLiteral("VND");
    QString timezone = QStringLiteral("Asia/Shanghai");
    bool canSendRedPackets = false;
    bool isInternal = false;
    static WalletSummary fromJson(const QJsonObject& json);
    // A copy with that balance; with none, a copy with the same one. A
    // summary is replaced this way, never changed in place.
    WalletSummary withBalance(std::optional<qint64> newBalance) const;
    bool operator==(const WalletSummary&) const = default;
};

// One entry of the points history as the server sends it. `id` and
// `transfer.status` are checked for their kind but not kept.
struct WalletTransaction {
    QString kind;                                // empty when absent
    QString direction = QStringLiteral("NONE");  // "IN", "OUT", else as sent
    qint64 amount = 0;
    // UTC; the Unix epoch when absent or not a date.
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::optional<QString> counterpartyName;  // counterparty.displayName
    std::optional<QString> conversationName;  // conversation.name
    std::optional<QString> note;
    std::optional<QString> title;
    static WalletTransaction fromJson(const QJsonObject& json);
};

// GET /api/wallet/transactions: the items in the server's order (newest
// first) and the cursor of the next, older page. Every element of `items`
// must be an object.
struct WalletTransactionPage {
    QList<WalletTransaction> items;
    std::optional<QString> nextCursor;
    static WalletTransactionPage fromJson(const QJsonObject& json);
};

// GET /api/wallet/transactions/summary: a month's points in and out.
struct PointsTotals {
    qint64 totalIn = 0;
    qint64 totalOut = 0;
    bool operator==(const PointsTotals&) const = default;
};
PointsTotals pointsTotalsFromJson(const QJsonObject& json);

// One entry of GET /api/wallet/transfers/recent-recipients. Texts are strict:
// another kind under `id`, `displayName`, `nickname` or `avatarUrl` fails the
// whole read; the avatar only when it names a media URL the app may load.
struct RecentGiftRecipient {
    QString id;           // empty when missing
    QString displayName;  // displayName, else nickname, else empty
    std::optional<QString> avatarUrl;
    bool operator==(const RecentGiftRecipient&) const = default;
};
RecentGiftRecipient recentGiftRecipientFromJson(const QJsonObject& json);

// The state of a point gift on the server: waiting to be claimed, returned
// by the recipient, gone back to the sender unclaimed, or claimed.
enum class TransferStatus { pending, declined, refunded, accepted };
// "PENDING", "DECLINED", "REFUNDED" exactly; anything else, or none, is accepted.
TransferStatus transferStatusFromText(const std::optional<QString>& text);

// The answer of POST /api/wallet/transfers. `transactionId`,
// `conversationId`, `transferId` and `messageId` are read (a wrong kind
// fails) but not kept. A wrong kind under a text key or `balance` fails.
struct TransferReceipt {
    QString reference;    // empty when missing
    qint64 balance = 0;   // the sender's balance after the gift; 0 when missing
    QDateTime createdAt;  // now when missing or no date
    TransferStatus status = TransferStatus::accepted;
    std::optional<QDateTime> expiresAt;
    bool operator==(const TransferReceipt&) const = default;
};
TransferReceipt transferReceiptFromJson(const QJsonObject& json);

// The outcome of a claim or a return, read from the answer's `outcome` by
// exact comparison; anything else, or none, is unknown.
enum class TransferOutcome { accepted, alreadyAccepted, declined, alreadyDeclined, expired, unknown };
TransferOutcome transferOutcomeFromText(const std::optional<QString>& text);
// "TransferOutcome." and the value's name.
QString transferOutcomeName(TransferOutcome outcome);

// One side of a gift: only the name it shows.
struct TransferParty {
    QString displayName;  // empty when not given
    bool operator==(const TransferParty&) const = default;
};

// One point gift: GET /api/wallet/transfers/{id} and a claim answer's
// `transfer`. Types are strict (a wrong kind under any key fails the whole
// read, `sender`/`recipient` included when present and not objects; missing
// or null parties have an empty name); the times are lenient, `createdAt` is
// now when missing or no date. `currency`, `conversationId`, `conversation`,
// `messageId` and `expiresAt` are checked and not kept.
struct PointsTransfer {
    QString id;
    QString reference;
    TransferStatus status = TransferStatus::accepted;
    qint64 amount = 0;
    std::optional<QString> note;
    TransferParty sender;
    TransferParty recipient;
    std::optional<QDateTime> acceptedAt;
    std::optional<QDateTime> refundedAt;
    QDateTime createdAt;
    bool operator==(const PointsTransfer&) const = default;
};
PointsTransfer pointsTransferFromJson(const QJsonObject& json);

// The answer of POST .../accept and .../decline; a missing `transfer` is read
// from an empty object, a non-object fails. `balance` is checked, not kept.
struct TransferClaimResult {
    TransferOutcome outcome = TransferOutcome::unknown;
    PointsTransfer transfer;
    bool operator==(const TransferClaimResult&) const = default;
};
TransferClaimResult transferClaimResultFromJson(const QJsonObject& json);

// A sender or claimer of a red packet: the names shown are these display
// names, never looked up. Both texts take any value's text form; missing
// or null give the empty text.
struct WalletUserRef {
    QString id;
    QString displayName;
    static WalletUserRef fromJson(const QJsonObject& json);
};

// One claim of a red packet. `user` is none when the value is not an
// object; `amount` is 0 when missing or null (a value that is no number
// fails the read); a missing or invalid `createdAt` gives the app clock's
// wall time; `bestLuck` only for the JSON literal true.
struct RedPacketClaim {
    std::optional<WalletUserRef> user;
    qint64 amount = 0;
    QDateTime createdAt;
    bool bestLuck = false;
    static RedPacketClaim fromJson(const QJsonObject& json);
};

// GET /api/red-packets/{id}, the `redPacket` of an open result and the
// answer of a create. Texts take any value's text form; integers are cut
// toward zero, 0 when missing or null, and fail the read when not numbers;
// `sender` and `myClaim` are none when not objects; `claims` skips entries
// that are not objects and fails the read when it is not a list. Other keys
// of the answer (conversationId, type, cover, currency, claimedAmount,
// expiresAt) are not kept.
struct RedPacket {
    static inline const QString kActive = QStringLiteral("ACTIVE");
    static inline const QString kFinished = QStringLiteral("FINISHED");
    static inline const QString kRefunded = QStringLiteral("REFUNDED");

    QString id;
    QString status = kActive;
    std::optional<WalletUserRef> sender;
    QString greeting;
    qint64 totalAmount = 0;
    qint64 count = 0;
    qint64 claimedCount = 0;
    std::optional<RedPacketClaim> myClaim;
    QList<RedPacketClaim> claims;
    static RedPacket fromJson(const QJsonObject& json);
};

// POST /api/red-packets/{id}/open. `outcome` defaults to "EXPIRED" (any
// text other than the four outcomes counts as that too); a missing or null
// `redPacket` gives the packet of an empty object, a value that is not an
// object fails the read.
struct RedPacketOpenResult {
    static inline const QString kClaimed = QStringLiteral("CLAIMED");
    static inline const QString kAlreadyClaimed = QStringLiteral("ALREADY_CLAIMED");
    static inline const QString kFinished = QStringLiteral("FINISHED");
    static inline const QString kExpired = QStringLiteral("EXPIRED");

    QString outcome = kExpired;
    qint64 amount = 0;
    RedPacket redPacket;
    static RedPacketOpenResult fromJson(const QJsonObject& json);
};

// The open gave this user a share, now or before.
bool isRedPacketClaimed(const RedPacketOpenResult& result);

// The map the wallet repository sends for a point gift: `toUserId` and
// `amount` always, `note` only when not empty, `conversationId` only when set.
struct PointGiftFields {
    QString toUserId;
    qint64 amount = 0;
    std::optional<QString> note;
    std::optional<QString> conversationId;
};
QJsonObject pointGiftBody(const PointGiftFields& gift);

// The map the wallet repository sends for a red packet: `conversationId`,
// `type`, `count` always; the amounts each only when set; `greeting` only
// when not empty; `cover` always "classic_red".
struct RedPacketFields {
    QString conversationId;
    QString type;
    qint64 count = 0;
    std::optional<qint64> totalAmount;
    std::optional<qint64> amountEach;
    std::optional<qint64> minAmount;
    std::optional<qint64> maxAmount;
    std::optional<QString> greeting;
};
QJsonObject redPacketSendBody(const RedPacketFields& packet);

// The body of the first step of an upload (POST /api/files), its keys in
// this order: `purpose`, `contentType`, `fileName`, `size` always; `width`
// and `height` only when above 0.
struct FileUploadRequest {
    QString purpose;
    QString contentType;
    QString fileName;
    qint64 size = 0;
    std::optional<qint64> width;
    std::optional<qint64> height;
    OrderedJsonObject toOrderedJson() const;
};

// A file of the file API, as the create and the complete calls answer it.
// Numbers may come as reals; they are kept as integers.
struct UploadedFile {
    QString id;  // empty when absent
    std::optional<QString> purpose;
    std::optional<QString> status;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> url;
    std::optional<QString> mimeType;
    std::optional<qint64> size;
    std::optional<QString> originalName;
    std::optional<QDateTime> createdAt;
    // The same keys, absent members left out.
    QJsonObject toJson() const;
    bool operator==(const UploadedFile&) const = default;
};
UploadedFile fileRecordFromJson(const QJsonObject& json);

// Where and how the bytes of an upload go: a signed storage address that
// needs no credentials of ours.
struct UploadTarget {
    QString method = QStringLiteral("PUT");  // "PUT" when absent; may be given empty
    // Header name to value, as the server gave them (values of any kind).
    std::optional<QJsonObject> headers;
    QString url;  // empty when absent
    std::optional<QDateTime> expiresAt;
    static UploadTarget fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const UploadTarget&) const = default;
};

// The answer of the create call: a member that is missing or not an object
// reads as an empty one.
struct FileUploadTicket {
    UploadedFile file;
    UploadTarget upload;
    QJsonObject toJson() const;
    bool operator==(const FileUploadTicket&) const = default;
};
FileUploadTicket createFileResponseFromJson(const QJsonObject& json);

// The signed download address of a stored file: `url` is empty when the
// answer had none (or named no network address).
struct SignedFileUrl {
    QString url;
    std::optional<QDateTime> expiresAt;
    static SignedFileUrl fromJson(const QJsonObject& json);
    // `url`, and `expiresAt` as ISO-8601 text only when known.
    QJsonObject toJson() const;
    bool operator==(const SignedFileUrl&) const = default;
};

// One item of the chat wallpaper library. id and url keep the text form of
// any value ("" when absent; a url that names no network address is ""); a
// width or height that is not a number is none.
struct ChatWallpaper {
    QString id;
    std::optional<double> width;
    std::optional<double> height;
    QString url;
    static ChatWallpaper fromJson(const QJsonObject& json);
    bool operator==(const ChatWallpaper&) const = default;
};

}  // namespace quillo
