'use strict';

// The demo server's account, read through the API as the app reads it after
// signing in with the demo credentials: chats with every kind of message and
// files whose bytes are what they claim, two groups (one the demo user
// manages, with its invite link and join request), friends and a pending
// request, a red packet and points gifts, and a wallet with a month of
// history. A server without --demo has none of it.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createApp, DEMO_ACCOUNT } = require('../lib/app');
const media = require('../lib/demo_media');

let app;
let base;
let token;
let demoId;

async function send(method, path, { body, auth = true } = {}) {
    const headers = { 'content-type': 'application/json' };
    if (auth) headers.authorization = `Bearer ${token}`;
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const type = res.headers.get('content-type') ?? '';
    const bytes = Buffer.from(await res.arrayBuffer());
    return { status: res.status, type, bytes, body: type.includes('json') && bytes.length ? JSON.parse(bytes) : null };
}
const get = async (path) => {
    const answer = await send('GET', path);
    assert.equal(answer.status, 200, `GET ${path}: ${answer.bytes}`);
    return answer.body;
};

before(async () => {
    app = createApp({ demo: true });
    const { url } = await app.start({ port: 0, directoryPort: 0 });
    base = url;
    const { country, phoneNumber, password } = DEMO_ACCOUNT;
    const login = await send('POST', '/api/auth/login', { auth: false, body: { country, phoneNumber, password } });
    assert.equal(login.status, 200);
    token = login.body.accessToken;
    demoId = login.body.user.id;
});
after(() => app.close());

// Every message of every chat of the demo user.
async function allMessages() {
    const { items } = await get('/api/conversations?limit=100');
    const messages = [];
    for (const chat of items) messages.push(...(await get(`/api/conversations/${chat.id}/messages?limit=100`)).items);
    return { chats: items, messages };
}

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47]);
// What each kind's file must begin with.
const SIGNATURES = { 'image/png': PNG, 'audio/wav': Buffer.from('RIFF'), 'application/pdf': Buffer.from('%PDF'), 'video/webm': Buffer.from([0x1a, 0x45, 0xdf, 0xa3]) };

describe('demo account', () => {
    test('its chats hold every kind of message, each with what the app reads for it', async () => {
        const { chats, messages } = await allMessages();
        assert.ok(chats.some((c) => c.type === 'GROUP') && chats.some((c) => c.type === 'DIRECT'));
        for (const chat of chats) assert.notEqual(chat.lastMessage, null, `${chat.title} has messages`);
        const kinds = new Set(messages.map((m) => m.type));
        for (const kind of ['TEXT', 'IMAGE', 'VOICE', 'FILE', 'STICKER', 'SYSTEM', 'RED_PACKET', 'TRANSFER']) assert.ok(kinds.has(kind), kind);

        const texts = messages.filter((m) => m.type === 'TEXT');
        assert.ok(texts.some((m) => m.mentionedUserIds.includes(demoId) && /https:\/\//.test(m.content)), 'a mention with a link');
        assert.ok(messages.some((m) => m.replyTo && m.replyTo.content), 'a reply with its quote');
        assert.ok(messages.some((m) => m.metadata?.forwardedFrom?.messageId), 'a forwarded message');
        const albums = new Map();
        for (const m of messages.filter((x) => x.type === 'IMAGE' && x.metadata?.albumId)) albums.set(m.metadata.albumId, (albums.get(m.metadata.albumId) ?? 0) + 1);
        assert.ok([...albums.values()].some((n) => n >= 2), 'an album of two pictures or more');
        const events = messages.filter((m) => m.type === 'SYSTEM').map((m) => m.metadata);
        for (const kind of ['group', 'pin', 'redPacket']) assert.ok(events.some((e) => e?.kind === kind), `a ${kind} event`);
        for (const e of events.filter((x) => x.kind === 'group' && x.action === 'members_added')) {
            assert.deepEqual(e.targets.map((t) => t.id), e.targetIds, 'the added members named by id');
        }
        for (const m of messages.filter((x) => x.type === 'VOICE' || x.type === 'VIDEO')) assert.ok(m.durationMs > 0, `${m.type} has a length`);
        // A points gift to the demo user, still to be claimed.
        assert.ok(messages.some((m) => m.type === 'TRANSFER' && m.metadata.recipient.id === demoId && m.metadata.status === 'PENDING'));
        // The video needs GStreamer's encoder, which the setup installs.
        if (media.video(16, 16, 0.2)) assert.ok(kinds.has('VIDEO'), 'VIDEO');
    });

    test('every attachment and profile picture is served with bytes of its type and size', async () => {
        const { messages } = await allMessages();
        const attachments = new Map(messages.filter((m) => m.attachment).map((m) => [m.attachment.id, m.attachment]));
        assert.ok(attachments.size >= 6);
        const { items: friends } = await get('/api/friends');
        const pictures = friends.map((f) => f.user.avatarUrl);
        assert.ok(pictures.every((url) => typeof url === 'string' && url.startsWith('/api/files/')));
        for (const url of pictures) {
            const answer = await send('GET', url);
            assert.equal(answer.status, 200);
            assert.ok(answer.bytes.subarray(0, 4).equals(PNG), url);
        }
        for (const attachment of attachments.values()) {
            const answer = await send('GET', `/api/files/${attachment.id}`);
            assert.equal(answer.status, 200, attachment.originalName);
            assert.equal(answer.type, attachment.mimeType);
            assert.equal(answer.bytes.length, attachment.size);
            const signature = SIGNATURES[attachment.mimeType];
            assert.ok(signature && answer.bytes.subarray(0, signature.length).equals(signature), attachment.originalName);
            if (attachment.mimeType === 'image/png') {
                assert.equal(answer.bytes.readUInt32BE(16), attachment.width);
                assert.equal(answer.bytes.readUInt32BE(20), attachment.height);
            }
        }
    });

    test('the group the demo user owns has members, an admin, an invite link and a join request', async () => {
        const { items } = await get('/api/conversations?type=GROUP');
        const details = await Promise.all(items.map((c) => get(`/api/conversations/${c.id}`)));
        const owned = details.find((d) => d.myRole === 'OWNER');
        const joined = details.find((d) => d.myRole === 'MEMBER');
        assert.ok(owned && joined, 'one group owned, one joined');
        assert.ok(owned.memberCount > 3);
        assert.ok(owned.members.some((m) => m.role === 'ADMIN'));
        assert.equal(owned.pendingJoinRequestCount, 1);
        const link = await get(`/api/groups/${owned.id}/invite-link`);
        assert.match(link.url, /\/g\/[A-Z0-9]{8}$/);
        const requests = await get(`/api/groups/${owned.id}/join-requests`);
        assert.equal(requests.items.length, 1);
    });

    test('friends, one incoming request, and a red packet another member has opened', async () => {
        const { items: friends } = await get('/api/friends');
        assert.ok(friends.length >= 3);
        const incoming = await get('/api/friends/requests?direction=incoming');
        assert.equal(incoming.length, 1);
        assert.equal(incoming[0].status, 'PENDING');
        const { messages } = await allMessages();
        const packet = messages.find((m) => m.type === 'RED_PACKET');
        const detail = await get(`/api/red-packets/${packet.metadata.redPacketId}`);
        assert.equal(detail.status, 'ACTIVE');
        assert.equal(detail.claimedCount, 1);
        assert.equal(detail.myClaim, null, 'left for the demo user to open');
    });

    test('the wallet has a balance and a month of history with every kind of entry', async () => {
        const summary = await get('/api/wallet');
        assert.ok(summary.balance > 0);
        assert.deepEqual((await get('/api/me/features')).features, { wallet: true, 'wallet.transfer': true });
        const { items } = await get('/api/wallet/transactions?limit=100');
        const kinds = new Set(items.map((e) => e.kind));
        for (const kind of ['RED_PACKET_RECEIVED', 'RED_PACKET_SENT', 'RED_PACKET_REFUNDED', 'TRANSFER_IN', 'TRANSFER_OUT', 'TRANSFER_REFUNDED', 'ADMIN_CREDIT', 'ADMIN_DEBIT']) {
            assert.ok(kinds.has(kind), kind);
        }
        const times = items.map((e) => Date.parse(e.createdAt));
        const spanDays = (Math.max(...times) - Math.min(...times)) / 86400000;
        assert.ok(spanDays >= 25 && spanDays <= 31, `history over ${spanDays} days`);
        assert.ok(times.every((t) => t <= Date.now()), 'nothing in the future');
    });
});

test('a server started without --demo has no demo account', async () => {
    const plain = createApp();
    try {
        assert.equal(plain.state.data.users.size, 0);
        assert.equal(plain.state.data.accounts.size, 0);
    } finally {
        await plain.close();
    }
});
