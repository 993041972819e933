'use strict';

// Red packets of the reference server: a sum of points that a member sends
// into a conversation, split into shares that the other members claim, one
// share per member. What is left unclaimed 24 h after sending (on the
// sending scope's test clock, lib/test_clock.js) goes back to the sender.
// The points move through the wallet (lib/wallet.js): RED_PACKET_SENT,
// RED_PACKET_RECEIVED and RED_PACKET_REFUNDED.

const wallet = require('./wallet');
const store = require('./chat_store');
const { nowMs } = require('./test_clock');

const { WalletError } = wallet;

const LIFETIME_MS = 24 * 60 * 60 * 1000;
const MAX_COUNT = 100;
const MAX_GREETING = 100;

const perData = new WeakMap();

function packetData(state) {
    let data = perData.get(state.data);
    if (!data) {
        data = { packets: new Map(), seq: 0 };
        perData.set(state.data, data);
    }
    return data;
}

// A small seeded generator, so that a lucky draw repeats from run to run.
function generator(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// `count` shares of `total`, each within [low, high], drawn so that the rest
// can always still be split within the range.
function luckyShares(total, count, low, high, seed) {
    const next = generator(seed);
    const shares = [];
    let rest = total;
    for (let i = 0; i < count; i += 1) {
        const after = count - i - 1;
        const least = Math.max(low, rest - after * high);
        const most = Math.min(high, rest - after * low);
        const share = least + Math.floor(next() * (most - least + 1));
        shares.push(share);
        rest -= share;
    }
    return shares;
}

function positiveInteger(value) {
    return Number.isInteger(value) && value > 0;
}

function invalid(message) {
    return new WalletError(400, 'VALIDATION_ERROR', message);
}

// The largest number of packets of a conversation: 1 in a direct chat; in a
// group one less than its members (the sender cannot claim), 1 to 100.
function maxCountOf(conversation) {
    if (conversation.type === 'DIRECT') return 1;
    return Math.min(MAX_COUNT, Math.max(1, conversation.members.size - 1));
}

// The rules the send form checks, checked again: { type: LUCKY | EQUAL,
// count, totalAmount (lucky), amountEach (equal), minAmount?, maxAmount?
// (lucky), greeting? }. Answers { type, count, total, shares, greeting }.
function validate(conversation, body, seed) {
    const { type, count } = body;
    if (type !== 'LUCKY' && type !== 'EQUAL') throw invalid('type must be LUCKY or EQUAL');
    if (!positiveInteger(count)) throw invalid('count must be a positive integer');
    const maxCount = maxCountOf(conversation);
    if (count > maxCount) throw invalid(`count can be at most ${maxCount}`);
    let greeting = '';
    if (body.greeting !== undefined && body.greeting !== null) {
        if (typeof body.greeting !== 'string') throw invalid('greeting must be a text');
        greeting = body.greeting.trim();
        if (greeting.length > MAX_GREETING) throw invalid(`greeting can be at most ${MAX_GREETING} characters`);
    }
    if (type === 'EQUAL') {
        if (!positiveInteger(body.amountEach)) throw invalid('amountEach must be a positive integer');
        if (body.totalAmount !== undefined || body.minAmount !== undefined || body.maxAmount !== undefined) {
            throw invalid('an equal split takes only amountEach');
        }
        return { type, count, total: body.amountEach * count, shares: Array(count).fill(body.amountEach), greeting };
    }
    const total = body.totalAmount;
    if (!positiveInteger(total)) throw invalid('totalAmount must be a positive integer');
    if (body.amountEach !== undefined) throw invalid('a lucky draw takes no amountEach');
    if (total < count) throw invalid('totalAmount must be at least one point per packet');
    for (const key of ['minAmount', 'maxAmount']) {
        if (body[key] !== undefined && !positiveInteger(body[key])) throw invalid(`${key} must be a positive integer`);
    }
    const low = body.minAmount ?? 1;
    const high = body.maxAmount ?? total;
    if (low > high) throw invalid("minAmount can't be higher than maxAmount");
    if (count * high < total) throw invalid(`with ${count} packet(s), maxAmount must be at least ${Math.ceil(total / count)}`);
    if (count * low > total) throw invalid(`with ${count} packet(s), minAmount can be at most ${Math.floor(total / count)}`);
    return { type, count, total, shares: luckyShares(total, count, low, high, seed), greeting };
}

function iso(ms) {
    return new Date(ms).toISOString();
}

// Creates the packet, takes the points from the sender and posts the
// red-packet message. Answers { packet, message, balance }.
function create(state, senderId, body, scope) {
    const conversation = store.memberConversation(state, body.conversationId, senderId);
    const data = packetData(state);
    const seq = ++data.seq;
    const rules = validate(conversation, body, seq);
    const id = `rp${seq}`;
    const createdMs = nowMs(state, scope);
    // A wallet seeded with canSendRedPackets false may not send them.
    if (wallet.walletOf(state, senderId).summary.canSendRedPackets === false) {
        throw new WalletError(403, 'FORBIDDEN', "You can't send red packets");
    }
    const balance = wallet.record(state, senderId, 'RED_PACKET_SENT', rules.total, {
        createdAt: iso(createdMs),
        conversation: { id: conversation.id, name: conversation.name ?? null },
    });
    const packet = {
        id,
        conversationId: conversation.id,
        senderId,
        scope,
        type: rules.type,
        greeting: rules.greeting,
        cover: typeof body.cover === 'string' ? body.cover : 'classic_red',
        totalAmount: rules.total,
        count: rules.count,
        shares: rules.shares,
        claims: [],
        status: 'ACTIVE',
        createdMs,
        messageId: null,
    };
    data.packets.set(id, packet);
    const { message } = store.createMessage(
        state,
        conversation.id,
        senderId,
        {
            clientId: `red-packet-${id}`,
            type: 'RED_PACKET',
            content: rules.greeting,
            metadata: { redPacketId: id, greeting: rules.greeting, status: 'ACTIVE' },
            createdAt: iso(createdMs),
        },
        'rest',
    );
    packet.messageId = message.id;
    return { packet, message, balance };
}

function setStatus(state, packet, status) {
    packet.status = status;
    const message = packet.messageId ? store.messageOf(state, packet.messageId) : null;
    if (message) message.metadata = { ...(message.metadata ?? {}), status };
}

// The packet's refund once its 24 h have passed on its scope's clock: the
// unclaimed rest goes back to the sender. Answers the sender's new balance
// when the packet changed now, else null.
function settle(state, packet) {
    if (packet.status !== 'ACTIVE' || nowMs(state, packet.scope) < packet.createdMs + LIFETIME_MS) return null;
    setStatus(state, packet, 'REFUNDED');
    const rest = packet.totalAmount - claimedAmount(packet);
    if (rest <= 0) return wallet.walletOf(state, packet.senderId).summary.balance;
    return wallet.record(state, packet.senderId, 'RED_PACKET_REFUNDED', rest, {
        createdAt: iso(packet.createdMs + LIFETIME_MS),
        conversation: { id: packet.conversationId },
    });
}

// Every packet of the scope that falls due now: [{ packet, balance }].
function settleScope(state, scope) {
    const changed = [];
    for (const packet of packetData(state).packets.values()) {
        if (packet.scope !== scope) continue;
        const balance = settle(state, packet);
        if (balance !== null) changed.push({ packet, balance });
    }
    return changed;
}

// The packet for a member of its conversation: 404 when there is none,
// 403 with a message for anyone else.
function memberPacket(state, id, userId) {
    const packet = packetData(state).packets.get(id);
    if (!packet) throw new WalletError(404, 'RED_PACKET_NOT_FOUND', 'This red packet does not exist');
    const conversation = store.conversationOf(state, packet.conversationId);
    if (!conversation.members.has(userId)) {
        throw new WalletError(403, 'FORBIDDEN', 'Only members of this conversation can open this red packet');
    }
    return packet;
}

function claimedAmount(packet) {
    return packet.claims.reduce((sum, claim) => sum + claim.amount, 0);
}

function userRef(state, userId) {
    const user = state.data.users.get(userId);
    if (!user) return { id: userId, displayName: null };
    return { id: user.id, displayName: user.deletedAt ? null : user.displayName, avatarUrl: user.deletedAt ? null : user.avatarUrl ?? null };
}

// The largest claim is the best luck; of equal ones the earliest.
function bestLuckIndex(packet) {
    let best = -1;
    packet.claims.forEach((claim, index) => {
        if (best < 0 || claim.amount > packet.claims[best].amount) best = index;
    });
    return best;
}

function claimJson(state, packet, claim, index) {
    return { user: userRef(state, claim.userId), amount: claim.amount, createdAt: claim.createdAt, bestLuck: index === bestLuckIndex(packet) };
}

// The packet as `viewerId` sees it, with their own claim as myClaim.
function packetJson(state, packet, viewerId) {
    const claims = packet.claims.map((claim, index) => claimJson(state, packet, claim, index));
    const mine = packet.claims.findIndex((claim) => claim.userId === viewerId);
    return {
        id: packet.id,
        conversationId: packet.conversationId,
        type: packet.type,
        status: packet.status,
        sender: userRef(state, packet.senderId),
        greeting: packet.greeting,
        cover: packet.cover,
        currency: 'POINTS',
        totalAmount: packet.totalAmount,
        count: packet.count,
        claimedCount: packet.claims.length,
        claimedAmount: claimedAmount(packet),
        expiresAt: iso(packet.createdMs + LIFETIME_MS),
        createdAt: iso(packet.createdMs),
        myClaim: mine < 0 ? null : claims[mine],
        claims,
    };
}

// One open by a member: the sender is refused; a member who has a share
// hears ALREADY_CLAIMED; an expired packet EXPIRED; a packet with no share
// left FINISHED; otherwise the next share is theirs (CLAIMED), and the last
// one finishes the packet. Answers { outcome, amount, balance? (the
// claimer's, after a claim) }.
function open(state, packet, userId) {
    if (packet.senderId === userId) throw new WalletError(403, 'FORBIDDEN', "You can't open your own red packet");
    const mine = packet.claims.find((claim) => claim.userId === userId);
    if (mine) return { outcome: 'ALREADY_CLAIMED', amount: mine.amount };
    if (packet.status === 'REFUNDED') return { outcome: 'EXPIRED', amount: 0 };
    if (packet.status === 'FINISHED' || packet.claims.length >= packet.count) return { outcome: 'FINISHED', amount: 0 };
    const amount = packet.shares[packet.claims.length];
    const createdMs = nowMs(state, packet.scope);
    packet.claims.push({ userId, amount, createdAt: iso(createdMs) });
    const balance = wallet.record(state, userId, 'RED_PACKET_RECEIVED', amount, {
        createdAt: iso(createdMs),
        conversation: { id: packet.conversationId },
    });
    if (packet.claims.length >= packet.count) setStatus(state, packet, 'FINISHED');
    return { outcome: 'CLAIMED', amount, balance };
}

module.exports = { LIFETIME_MS, luckyShares, create, settle, settleScope, memberPacket, packetJson, open };
