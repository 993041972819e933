'use strict';

// Point gifts (lib/transfers.js).
//
// GET  /api/wallet/transfers/recent-recipients  ?limit (10) → [{ id, displayName, nickname, avatarUrl }],
//                                               newest distinct recipients first
// POST /api/wallet/transfers                    { toUserId, amount, note?, conversationId? } takes the points
//                                               from the sender (TRANSFER_OUT) and posts the TRANSFER message
//                                               → 201 { transactionId, reference, balance, conversationId,
//                                               createdAt, transferId, status: PENDING, expiresAt (24 h later on
//                                               the scope's clock), messageId }; 400 a bad amount or note, a
//                                               balance too low; 404 an unknown recipient or one outside the
//                                               conversation; 403 a plain member of a group whose
//                                               transferPermission is ADMINS. The sender hears "wallet:updated"
//                                               { balance }. The wallet's hold and failure modes apply.
// GET  /api/wallet/transfers/:id                the gift with sender and recipient as { id, displayName } to
//                                               its sender, recipient and conversation members; else 404
// POST /api/wallet/transfers/:id/accept         the recipient claims it → { outcome: ACCEPTED | ALREADY_ACCEPTED |
//                                               ALREADY_DECLINED | EXPIRED, transfer, balance }; 403 with a
//                                               message for anyone else
// POST /api/wallet/transfers/:id/decline        the recipient returns it → { outcome: DECLINED | ALREADY_DECLINED |
//                                               ALREADY_ACCEPTED | EXPIRED, transfer, balance }; 403 likewise
//
// After each change both sides hear "transfer:updated" { transferId, conversationId, messageId, status } and
// whose balance moved "wallet:updated" { balance }. A gift is refunded 24 h after sending on its scope's
// clock: when a request reads it, or at once when POST /__admin/clock moves that clock. A failure mode
// (POST /__admin/wallet/fail) with a `body` answers that body with its status instead of an error, so a
// test can hand the client a malformed answer.

const wallet = require('../lib/wallet');
const transfers = require('../lib/transfers');
const { announceNewMessage, notifyUsers } = require('../lib/chat_realtime');
const { onClockChanged } = require('../lib/test_clock');
const { scopeOf } = require('../lib/scopes');
const { route, bodyOf, queryText, sendJson, sendError } = require('../lib/chat_http');

function transferRoute(method, path, answer) {
    return route(method, path, async (req, res, ctx, userId) => {
        const scope = scopeOf(req);
        await wallet.waitIfHeld(ctx.state, scope, req);
        const failure = wallet.failureFor(ctx.state, scope, req);
        if (failure && failure.body !== undefined) {
            sendJson(res, failure.status, failure.body);
            return;
        }
        if (failure) {
            sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message ?? 'Transfer request failed');
            return;
        }
        try {
            const { status, body } = answer(req, ctx, userId, scope);
            sendJson(res, status, body);
        } catch (err) {
            if (!(err instanceof wallet.WalletError)) throw err;
            sendError(res, err.status, err.code, err.message);
        }
    });
}

function announceStatus(ctx, transfer) {
    notifyUsers(ctx, [transfer.senderId, transfer.recipientId], 'transfer:updated', {
        transferId: transfer.id,
        conversationId: transfer.conversationId,
        messageId: transfer.messageId,
        status: transfer.status,
    });
}

onClockChanged((ctx, scope) => {
    for (const { transfer, balance } of transfers.settleScope(ctx.state, scope)) {
        announceStatus(ctx, transfer);
        notifyUsers(ctx, [transfer.senderId], 'wallet:updated', { balance });
    }
});

// A read settles a gift that fell due, with its events.
function settled(ctx, transfer) {
    const balance = transfers.settle(ctx.state, transfer);
    if (balance === null) return transfer;
    announceStatus(ctx, transfer);
    notifyUsers(ctx, [transfer.senderId], 'wallet:updated', { balance });
    return transfer;
}

function actionRoute(action) {
    return transferRoute('POST', `/api/wallet/transfers/:id/${action}`, (req, ctx, userId) => {
        const answer = transfers.respond(ctx.state, req.params.id, userId, action);
        if (answer.changed.length > 0) announceStatus(ctx, answer.transfer);
        for (const { userId: changedId, balance } of answer.changed) notifyUsers(ctx, [changedId], 'wallet:updated', { balance });
        const body = { outcome: answer.outcome, transfer: transfers.transferJson(ctx.state, answer.transfer), balance: answer.balance };
        return { status: 200, body };
    });
}

module.exports = [
    transferRoute('GET', '/api/wallet/transfers/recent-recipients', (req, ctx, userId) => ({
        status: 200,
        body: transfers.recentRecipients(ctx.state, userId, queryText(req, 'limit')),
    })),
    transferRoute('POST', '/api/wallet/transfers', (req, ctx, userId, scope) => {
        const { message, balance, answer } = transfers.create(ctx.state, userId, bodyOf(req), scope);
        announceNewMessage(ctx, message);
        notifyUsers(ctx, [userId], 'wallet:updated', { balance });
        return { status: 201, body: answer };
    }),
    transferRoute('GET', '/api/wallet/transfers/:id', (req, ctx, userId) => {
        const transfer = settled(ctx, transfers.visibleTransfer(ctx.state, req.params.id, userId));
        return { status: 200, body: transfers.transferJson(ctx.state, transfer) };
    }),
    actionRoute('accept'),
    actionRoute('decline'),
];
