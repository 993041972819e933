'use strict';

// Red packets (lib/red_packets.js).
//
// POST /api/red-packets              { conversationId, type: LUCKY | EQUAL, count, totalAmount? | amountEach?,
//                                      minAmount?, maxAmount?, greeting?, cover? } takes the points from the
//                                      sender, posts the RED_PACKET message → 201 the packet; 400 with a
//                                      message for a refused entry or balance, 403 with a message for a
//                                      wallet seeded with canSendRedPackets false
// GET  /api/red-packets/:id          the packet with the caller's myClaim
// POST /api/red-packets/:id/open     { outcome: CLAIMED | ALREADY_CLAIMED | FINISHED | EXPIRED, amount, redPacket };
//                                    403 with a message for the sender and for non-members
//
// After each change the members hear "red-packet:updated" { redPacketId, conversationId, status }, and
// whose balance moved "wallet:updated" { balance }. A packet is refunded 24 h after sending on its scope's
// clock: when a request reads it, or at once when POST /__admin/clock moves that clock. The wallet's hold
// and failure modes (routes/wallet.js) apply to these paths too.

const wallet = require('../lib/wallet');
const redPackets = require('../lib/red_packets');
const store = require('../lib/chat_store');
const { notifyUsers, announceNewMessage } = require('../lib/chat_realtime');
const { onClockChanged } = require('../lib/test_clock');
const { scopeOf } = require('../lib/scopes');
const { route, bodyOf, sendJson, sendError } = require('../lib/chat_http');

function announceStatus(ctx, packet) {
    const members = [...store.conversationOf(ctx.state, packet.conversationId).members.keys()];
    notifyUsers(ctx, members, 'red-packet:updated', {
        redPacketId: packet.id,
        conversationId: packet.conversationId,
        status: packet.status,
    });
}

function announceBalance(ctx, userId, balance) {
    notifyUsers(ctx, [userId], 'wallet:updated', { balance });
}

// The packet's refund when it has fallen due, with its events.
function settle(ctx, packet) {
    const balance = redPackets.settle(ctx.state, packet);
    if (balance === null) return;
    announceStatus(ctx, packet);
    announceBalance(ctx, packet.senderId, balance);
}

onClockChanged((ctx, scope) => {
    for (const { packet, balance } of redPackets.settleScope(ctx.state, scope)) {
        announceStatus(ctx, packet);
        announceBalance(ctx, packet.senderId, balance);
    }
});

// The scope's hold first, then its failure mode, then the answer
// ({ status, body }); a WalletError becomes its status, code and message.
function packetRoute(method, path, answer) {
    return route(method, path, async (req, res, ctx, userId) => {
        const scope = scopeOf(req);
        await wallet.waitIfHeld(ctx.state, scope, req);
        const failure = wallet.failureFor(ctx.state, scope, req);
        if (failure) {
            sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message ?? 'Red packet request failed');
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

module.exports = [
    packetRoute('POST', '/api/red-packets', (req, ctx, userId, scope) => {
        const { packet, message, balance } = redPackets.create(ctx.state, userId, bodyOf(req), scope);
        announceNewMessage(ctx, message);
        announceBalance(ctx, userId, balance);
        return { status: 201, body: redPackets.packetJson(ctx.state, packet, userId) };
    }),
    packetRoute('GET', '/api/red-packets/:redPacketId', (req, ctx, userId) => {
        const packet = redPackets.memberPacket(ctx.state, req.params.redPacketId, userId);
        settle(ctx, packet);
        return { status: 200, body: redPackets.packetJson(ctx.state, packet, userId) };
    }),
    packetRoute('POST', '/api/red-packets/:redPacketId/open', (req, ctx, userId) => {
        const packet = redPackets.memberPacket(ctx.state, req.params.redPacketId, userId);
        settle(ctx, packet);
        const { outcome, amount, balance } = redPackets.open(ctx.state, packet, userId);
        if (outcome === 'CLAIMED') {
            announceStatus(ctx, packet);
            announceBalance(ctx, userId, balance);
        }
        return { status: 200, body: { outcome, amount, redPacket: redPackets.packetJson(ctx.state, packet, userId) } };
    }),
];
