/*
 * Reads wallet, transfer, red packet and file answers into records and builds the bodies for
 * gifts, red packets and uploads. Missing values mostly become defaults, so callers get complete
 * records; values of the wrong kind surface as JsonFormatError. Where a nested record is read by
 * hand, the error is caught and thrown again with the outer path added. Transfers, receipts and
 * red packet claims without a creation time take the app clock's current time. Media addresses for
 * files, recipients and wallpapers pass through acceptServerMediaUrl before they are stored.
 */
#include "lib/transport/api/wallet_records.h"

#include "lib/base/clock.h"
#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {

WalletSummary WalletSummary::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("WalletSummary"));
    WalletSummary summary;
    // The fallback is the field's own initial value, so the defaults for balance, currency and
    // timezone are set in the struct alone and are not repeated here.
    summary.balance = r.integerOr(QStringLiteral("balance"), summary.balance);
    summary.currency = r.textOr(QStringLiteral("currency"), summary.currency);
    summary.timezone = r.textOr(QStringLiteral("timezone"), summary.timezone);
    summary.canSendRedPackets = r.truthOr(QStringLiteral("canSendRedPackets"), false);
    summary.isInternal = r.truthOr(QStringLiteral("isInternal"), false);
    return summary;
}

// Works on a copy and leaves this summary as it was. None keeps the old balance, while 0 is a real
// value and replaces it.
WalletSummary WalletSummary::withBalance(std::optional<qint64> newBalance) const
{
    WalletSummary copy = *this;
    if (newBalance)
        copy.balance = *newBalance;
    return copy;
}

namespace {

std::optional<QString> displayNameOf(const QJsonObject& counterparty)
{
    return JsonReader(counterparty, QStringLiteral("counterparty")).text(QStringLiteral("displayName"));
}

std::optional<QString> nameOf(const QJsonObject& conversation)
{
    return JsonReader(conversation, QStringLiteral("conversation")).text(QStringLiteral("name"));
}

// The value returned carries no information; it is there because nested wraps the result of its
// reader in an optional. The function is called for the read it makes, not for its result.
bool checkTransfer(const QJsonObject& transfer)
{
    JsonReader(transfer, QStringLiteral("transfer")).ignoreText(QStringLiteral("status"));
    return true;
}

}  // namespace

WalletTransaction WalletTransaction::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("WalletTransaction"));
    WalletTransaction transaction;
    // Neither the id nor the transfer is kept in the record.
    r.ignoreText(QStringLiteral("id"));
    (void)r.nested(QStringLiteral("transfer"), checkTransfer);
    // An absent kind becomes an empty text, so the record does not claim a kind the server did not
    // name.
    transaction.kind = r.textOr(QStringLiteral("kind"), QString());
    transaction.direction = r.textOr(QStringLiteral("direction"), transaction.direction);
    transaction.amount = r.integerOr(QStringLiteral("amount"), 0);
    // Times are brought to UTC, so 08:00 at offset +02:00 is stored as 06:00. Without the key the
    // field keeps its initial value; the clock is not asked here.
    if (const auto createdAt = r.timestampText(QStringLiteral("createdAt")))
        transaction.createdAt = createdAt->toUTC();
    // displayNameOf itself returns an optional, so nested gives an optional inside an optional.
    // value_or(std::nullopt) flattens it: a missing counterparty and a counterparty without a name
    // both end as none. The conversation name below works the same way.
    transaction.counterpartyName = r.nested(QStringLiteral("counterparty"), displayNameOf).value_or(std::nullopt);
    transaction.conversationName = r.nested(QStringLiteral("conversation"), nameOf).value_or(std::nullopt);
    transaction.note = r.text(QStringLiteral("note"));
    transaction.title = r.text(QStringLiteral("title"));
    return transaction;
}

WalletTransactionPage WalletTransactionPage::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("WalletTransactionPage"));
    return {r.objectList(QStringLiteral("items"), &WalletTransaction::fromJson), r.text(QStringLiteral("nextCursor"))};
}

PointsTotals pointsTotalsFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("PointsTotals"));
    // Filled by position, the incoming total first. Both values are numbers, so a swap would still
    // compile.
    return {r.integerOr(QStringLiteral("totalIn"), 0), r.integerOr(QStringLiteral("totalOut"), 0)};
}

RecentGiftRecipient recentGiftRecipientFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("RecentGiftRecipient"));
    RecentGiftRecipient recipient;
    recipient.id = r.text(QStringLiteral("id")).value_or(QString());
    const auto displayName = r.text(QStringLiteral("displayName"));
    // Read even when a display name is there, so a nickname of the wrong kind fails the read in
    // either case.
    const auto nickname = r.text(QStringLiteral("nickname"));
    // Presence decides, not content: a display name of "" is taken over the nickname "Ann".
    // friendDisplayNameOf differs, as it passes over blank names.
    recipient.displayName = displayName ? *displayName : nickname.value_or(QString());
    // A path such as "/a.png" is kept without a host, so it still has to be joined to the API base
    // before loading; an address that is not accepted becomes none.
    recipient.avatarUrl = acceptServerMediaUrl(r.text(QStringLiteral("avatarUrl")));
    return recipient;
}

// Maps the wire status by exact, case-sensitive match. None does not equal a text, so a missing
// status falls through to the end with "ACCEPTED" and the unrecognised ones, and all of them give
// accepted.
TransferStatus transferStatusFromText(const std::optional<QString>& text)
{
    if (text == QStringLiteral("PENDING"))
        return TransferStatus::pending;
    if (text == QStringLiteral("DECLINED"))
        return TransferStatus::declined;
    if (text == QStringLiteral("REFUNDED"))
        return TransferStatus::refunded;
    return TransferStatus::accepted;
}

TransferReceipt transferReceiptFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("TransferReceipt"));
    // The results are dropped on purpose: TransferReceipt is not given these ids, but reading them
    // makes one of the wrong kind fail the receipt.
    for (const char* key : {"transactionId", "conversationId", "transferId", "messageId"})
        r.text(QString::fromLatin1(key));
    TransferReceipt receipt;
    receipt.reference = r.text(QStringLiteral("reference")).value_or(QString());
    receipt.balance = r.integer(QStringLiteral("balance")).value_or(0);
    const std::optional<QDateTime> createdAt = r.timestampText(QStringLiteral("createdAt"));
    if (createdAt) {
        receipt.createdAt = *createdAt;
    } else {
        // Without a creation time the receipt is stamped with the app clock's wall time, cut to
        // whole milliseconds as QDateTime needs; 1,500,900 microseconds would count as 1500. Going
        // through appClock and not the system time keeps the stamp in line with the rest of the
        // app's clock.
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
        receipt.createdAt = QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC);
    }
    receipt.status = transferStatusFromText(r.text(QStringLiteral("status")));
    // No fallback here, unlike createdAt: none means the answer gave no expiry.
    receipt.expiresAt = r.timestampText(QStringLiteral("expiresAt"));
    return receipt;
}

// Differs from transferStatusFromText in its last step: a missing or unrecognised outcome becomes
// unknown and is not taken for accepted.
TransferOutcome transferOutcomeFromText(const std::optional<QString>& text)
{
    if (text == QStringLiteral("ACCEPTED"))
        return TransferOutcome::accepted;
    if (text == QStringLiteral("ALREADY_ACCEPTED"))
        return TransferOutcome::alreadyAccepted;
    if (text == QStringLiteral("DECLINED"))
        return TransferOutcome::declined;
    if (text == QStringLiteral("ALREADY_DECLINED"))
        return TransferOutcome::alreadyDeclined;
    if (text == QStringLiteral("EXPIRED"))
        return TransferOutcome::expired;
    return TransferOutcome::unknown;
}

QString transferOutcomeName(TransferOutcome outcome)
{
    // There is no default label, so compilers that check enum switches can point out a new value
    // without a case. `unknown` leaves the switch and shares the final return with values outside
    // the enum.
    switch (outcome) {
    case TransferOutcome::accepted: return QStringLiteral("TransferOutcome.accepted");
    case TransferOutcome::alreadyAccepted: return QStringLiteral("TransferOutcome.alreadyAccepted");
    case TransferOutcome::declined: return QStringLiteral("TransferOutcome.declined");
    case TransferOutcome::alreadyDeclined: return QStringLiteral("TransferOutcome.alreadyDeclined");
    case TransferOutcome::expired: return QStringLiteral("TransferOutcome.expired");
    case TransferOutcome::unknown: break;
    }
    return QStringLiteral("TransferOutcome.unknown");
}

namespace {

TransferParty transferPartyFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("TransferParty"));
    // Read for its kind check alone; TransferParty is given the name and not the id.
    r.text(QStringLiteral("id"));
    return {r.text(QStringLiteral("displayName")).value_or(QString())};
}

TransferParty transferPartyAt(const JsonReader& r, const QString& key)
{
    // A missing party is read as an empty object, so it gives a party with an empty name and not
    // an error.
    const QJsonObject party = r.objectOrEmpty(key);
    try {
        return transferPartyFromJson(party);
    } catch (const JsonFormatError& error) {
        // The inner reader knows itself as "TransferParty" and cannot tell which side it is
        // reading. Adding the key here lets the error say whether the sender or the recipient was
        // at fault.
        throw error.within(QStringLiteral("PointsTransfer.") + key);
    }
}

}  // namespace

// Reads a transfer and accepts an empty object, which transferClaimResultFromJson relies on when
// the answer has none. The result is then an empty id, amount 0, status accepted and the current
// time.
PointsTransfer pointsTransferFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("PointsTransfer"));
    PointsTransfer transfer;
    transfer.id = r.text(QStringLiteral("id")).value_or(QString());
    transfer.reference = r.text(QStringLiteral("reference")).value_or(QString());
    transfer.status = transferStatusFromText(r.text(QStringLiteral("status")));
    transfer.amount = r.integer(QStringLiteral("amount")).value_or(0);
    // Not stored. This and the other reads below whose results are dropped check fields that
    // PointsTransfer does not take, so a value of the wrong kind still fails the transfer.
    r.text(QStringLiteral("currency"));
    transfer.note = r.text(QStringLiteral("note"));
    transfer.sender = transferPartyAt(r, QStringLiteral("sender"));
    transfer.recipient = transferPartyAt(r, QStringLiteral("recipient"));
    r.text(QStringLiteral("conversationId"));
    // A conversation is optional, and its name is read when there is one. The reader is named with
    // the full path, so no catch is needed to add the outer part.
    if (const auto conversation = r.nestedObject(QStringLiteral("conversation")))
        JsonReader(*conversation, QStringLiteral("PointsTransfer.conversation")).text(QStringLiteral("name"));
    r.text(QStringLiteral("messageId"));
    r.timestampText(QStringLiteral("expiresAt"));
    // These two times stay none when absent, so a transfer without them is not given a made-up
    // acceptance or refund time.
    transfer.acceptedAt = r.timestampText(QStringLiteral("acceptedAt"));
    transfer.refundedAt = r.timestampText(QStringLiteral("refundedAt"));
    const std::optional<QDateTime> createdAt = r.timestampText(QStringLiteral("createdAt"));
    if (createdAt) {
        transfer.createdAt = *createdAt;
    } else {
        // Same fallback as in the receipt, which means that reading the same answer twice can give
        // two different creation times.
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
        transfer.createdAt = QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC);
    }
    return transfer;
}

TransferClaimResult transferClaimResultFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("TransferClaimResult"));
    TransferClaimResult result;
    // With no `transfer` in the answer, the record read below still says accepted, since that is
    // the default status. The outcome is therefore the field that tells how the claim went.
    result.outcome = transferOutcomeFromText(r.text(QStringLiteral("outcome")));
    const QJsonObject transfer = r.objectOrEmpty(QStringLiteral("transfer"));
    try {
        result.transfer = pointsTransferFromJson(transfer);
    } catch (const JsonFormatError& error) {
        // Puts the place of the transfer in front of the path the inner readers built, so an error
        // from deep inside, such as one in the sender, names the whole way down.
        throw error.within(QStringLiteral("TransferClaimResult.transfer"));
    }
    // The balance is checked but not handed on; TransferClaimResult is filled with the outcome and
    // the transfer.
    r.integer(QStringLiteral("balance"));
    return result;
}

WalletUserRef WalletUserRef::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("WalletUserRef"));
    // textForm is used for both, so a numeric id or name is turned into text where text would
    // throw.
    return {r.textForm(QStringLiteral("id")).value_or(QString()),
            r.textForm(QStringLiteral("displayName")).value_or(QString())};
}

RedPacketClaim RedPacketClaim::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("RedPacketClaim"));
    RedPacketClaim claim;
    claim.user = r.nested(QStringLiteral("user"), &WalletUserRef::fromJson);
    claim.amount = r.integerOr(QStringLiteral("amount"), 0);
    // timestamp gives none both for an absent time and for a text that is no date, so either case
    // falls back to the clock below.
    if (const auto createdAt = r.timestamp(QStringLiteral("createdAt"))) {
        claim.createdAt = *createdAt;
    } else {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
        claim.createdAt = QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC);
    }
    claim.bestLuck = r.strictTruth(QStringLiteral("bestLuck"));
    return claim;
}

RedPacket RedPacket::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("RedPacket"));
    RedPacket packet;
    packet.id = r.textForm(QStringLiteral("id")).value_or(QString());
    // A packet without a status counts as active. An empty object therefore reads as an active
    // packet with an empty id and zero counts.
    packet.status = r.textForm(QStringLiteral("status")).value_or(kActive);
    packet.sender = r.nested(QStringLiteral("sender"), &WalletUserRef::fromJson);
    packet.greeting = r.textForm(QStringLiteral("greeting")).value_or(QString());
    packet.totalAmount = r.integerOr(QStringLiteral("totalAmount"), 0);
    packet.count = r.integerOr(QStringLiteral("count"), 0);
    // Comes from its own key and is not the length of `claims`; the two can differ, for instance
    // when entries are skipped below.
    packet.claimedCount = r.integerOr(QStringLiteral("claimedCount"), 0);
    packet.myClaim = r.nested(QStringLiteral("myClaim"), &RedPacketClaim::fromJson);
    // Not a list fails the read; entries that are not objects are skipped.
    const QString claimsKey = QStringLiteral("claims");
    // Absent and null both leave the claims empty without an error, so they must be sorted out
    // before the array test, which would reject null.
    if (!r.isNone(claimsKey)) {
        const QJsonValue claims = r.value(claimsKey);
        // This test has to come before toArray, which turns a value of another kind into an empty
        // array and would hide the mistake.
        if (!claims.isArray())
            r.fail(claimsKey, QStringLiteral("expected an array, got ") + jsonKindName(claims));
        const QJsonArray entries = claims.toArray();
        // The index counts positions in the list as sent, skipped entries included. In a list
        // holding 5 and then a faulty claim, the error names claims[1], although it would have
        // been the first claim stored.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonValue entry = entries.at(i);
            if (!entry.isObject())
                continue;
            try {
                packet.claims.append(RedPacketClaim::fromJson(entry.toObject()));
            } catch (const JsonFormatError& error) {
                throw error.within(QStringLiteral("RedPacket.claims[") + QString::number(i) + QLatin1Char(']'));
            }
        }
    }
    return packet;
}

RedPacketOpenResult RedPacketOpenResult::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("RedPacketOpenResult"));
    RedPacketOpenResult result;
    // A missing outcome reads as expired, so isRedPacketClaimed answers false for it.
    result.outcome = r.textForm(QStringLiteral("outcome")).value_or(kExpired);
    result.amount = r.integerOr(QStringLiteral("amount"), 0);
    // Without a `redPacket` in the answer, the packet is read from an empty object and holds the
    // defaults of RedPacket::fromJson, among them the active status.
    const QJsonObject packet = r.objectOrEmpty(QStringLiteral("redPacket"));
    try {
        result.redPacket = RedPacket::fromJson(packet);
    } catch (const JsonFormatError& error) {
        throw error.within(QStringLiteral("RedPacketOpenResult.redPacket"));
    }
    return result;
}

bool isRedPacketClaimed(const RedPacketOpenResult& result)
{
    // Having claimed the packet earlier counts as well, so opening it a second time still gives
    // true.
    return result.outcome == RedPacketOpenResult::kClaimed || result.outcome == RedPacketOpenResult::kAlreadyClaimed;
}

QJsonObject pointGiftBody(const PointGiftFields& gift)
{
    QJsonObject body{{QStringLiteral("toUserId"), gift.toUserId}, {QStringLiteral("amount"), gift.amount}};
    // An empty note is treated like no note and the key is left out. The conversation id below is
    // judged by presence alone.
    if (gift.note && !gift.note->isEmpty())
        body.insert(QStringLiteral("note"), *gift.note);
    insertIfPresent(body, "conversationId", gift.conversationId);
    return body;
}

QJsonObject redPacketSendBody(const RedPacketFields& packet)
{
    QJsonObject body{{QStringLiteral("conversationId"), packet.conversationId},
                     {QStringLiteral("type"), packet.type},
                     {QStringLiteral("count"), packet.count}};
    // The four amounts go out according to which optionals are set; `type` is not looked at here,
    // so the caller has to fill the ones that belong to the type.
    insertIfPresent(body, "totalAmount", packet.totalAmount);
    insertIfPresent(body, "amountEach", packet.amountEach);
    insertIfPresent(body, "minAmount", packet.minAmount);
    insertIfPresent(body, "maxAmount", packet.maxAmount);
    if (packet.greeting && !packet.greeting->isEmpty())
        body.insert(QStringLiteral("greeting"), *packet.greeting);
    // The cover is fixed and does not come from the packet's fields.
    body.insert(QStringLiteral("cover"), QStringLiteral("classic_red"));
    return body;
}

OrderedJsonObject FileUploadRequest::toOrderedJson() const
{
    // The insert calls fix the key order on the wire, so new keys should be placed with that in
    // mind.
    OrderedJsonObject json;
    json.insert(QStringLiteral("purpose"), purpose);
    json.insert(QStringLiteral("contentType"), contentType);
    json.insert(QStringLiteral("fileName"), fileName);
    json.insert(QStringLiteral("size"), size);
    // Zero and negative sizes count as unknown and are left out. Width and height are judged
    // separately: width 640 with height 0 sends the width alone.
    if (width && *width > 0)
        json.insert(QStringLiteral("width"), *width);
    if (height && *height > 0)
        json.insert(QStringLiteral("height"), *height);
    return json;
}

UploadedFile fileRecordFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("UploadedFile"));
    UploadedFile file;
    file.id = r.textForm(QStringLiteral("id")).value_or(QString());
    file.purpose = r.text(QStringLiteral("purpose"));
    file.status = r.text(QStringLiteral("status"));
    file.width = r.integer(QStringLiteral("width"));
    file.height = r.integer(QStringLiteral("height"));
    // Called without inline images, so a "data:" address is dropped along with file paths and bare
    // words. The record itself survives with no url.
    file.url = acceptServerMediaUrl(r.text(QStringLiteral("url")));
    file.mimeType = r.text(QStringLiteral("mimeType"));
    file.size = r.integer(QStringLiteral("size"));
    file.originalName = r.text(QStringLiteral("originalName"));
    file.createdAt = r.timestamp(QStringLiteral("createdAt"));
    return file;
}

// Writes the same ten keys that fileRecordFromJson reads, so a field added to one side needs the
// other too. The id is written even when empty, the rest when set.
QJsonObject UploadedFile::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}};
    insertIfPresent(json, "purpose", purpose);
    insertIfPresent(json, "status", status);
    insertIfPresent(json, "width", width);
    insertIfPresent(json, "height", height);
    insertIfPresent(json, "url", url);
    insertIfPresent(json, "mimeType", mimeType);
    insertIfPresent(json, "size", size);
    insertIfPresent(json, "originalName", originalName);
    insertIfPresent(json, "createdAt", createdAt);
    return json;
}

UploadTarget UploadTarget::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("UploadTarget"));
    UploadTarget target;
    target.method = r.textOr(QStringLiteral("method"), QStringLiteral("PUT"));
    // objectOrEmpty alone would make missing headers look like an empty set. Testing first keeps
    // the two apart, and toJson then leaves the key out for the one and writes {} for the other.
    if (!r.isNone(QStringLiteral("headers")))
        target.headers = r.objectOrEmpty(QStringLiteral("headers"));
    target.url = r.textOr(QStringLiteral("url"), QString());
    target.expiresAt = r.timestamp(QStringLiteral("expiresAt"));
    return target;
}

QJsonObject UploadTarget::toJson() const
{
    QJsonObject json{{QStringLiteral("method"), method}};
    if (headers)
        json.insert(QStringLiteral("headers"), *headers);
    json.insert(QStringLiteral("url"), url);
    insertIfPresent(json, "expiresAt", expiresAt);
    return json;
}

FileUploadTicket createFileResponseFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("FileUploadTicket"));
    FileUploadTicket ticket;
    // The argument of value_or is evaluated even when the answer has a file, so reading an empty
    // object must not throw. The same holds for the upload target below.
    ticket.file = r.nested(QStringLiteral("file"), &fileRecordFromJson).value_or(fileRecordFromJson(QJsonObject()));
    ticket.upload =
        r.nested(QStringLiteral("upload"), &UploadTarget::fromJson).value_or(UploadTarget::fromJson(QJsonObject()));
    return ticket;
}

QJsonObject FileUploadTicket::toJson() const
{
    // Both parts are written in full, so a ticket built from defaults still has a `file` and an
    // `upload` object.
    return QJsonObject{{QStringLiteral("file"), file.toJson()}, {QStringLiteral("upload"), upload.toJson()}};
}

SignedFileUrl SignedFileUrl::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SignedFileUrl"));
    // An address that is not accepted becomes an empty text while the expiry is still read, so an
    // empty url is the sign that there is nothing to load.
    return {acceptServerMediaUrl(r.text(QStringLiteral("url"))).value_or(QString()),
            r.timestamp(QStringLiteral("expiresAt"))};
}

QJsonObject SignedFileUrl::toJson() const
{
    // The url key is written even when the text is empty; fromJson reads that back as empty.
    QJsonObject json{{QStringLiteral("url"), url}};
    insertIfPresent(json, "expiresAt", expiresAt);
    return json;
}

ChatWallpaper ChatWallpaper::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ChatWallpaper"));
    // Filled by position: id, width, height, url. The url is first turned into text and then
    // filtered, so a number 5 becomes "5", which is neither a host path nor an http(s) address,
    // and ends as an empty text instead of an error.
    return {r.textForm(QStringLiteral("id")).value_or(QString()), r.lenientReal(QStringLiteral("width")),
            r.lenientReal(QStringLiteral("height")),
            acceptServerMediaUrl(r.textForm(QStringLiteral("url"))).value_or(QString())};
}

}  // namespace quillo
