'use strict';

// Group calls on the reference server: the create with its invitees and
// its refusals, the join of any member, the invitation of more members with
// the video limit, the decline, the leaves that end the call, the
// invitation expiry and the group detail's running call.

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io: connect } = require('socket.io-client');
const { createApp } = require('../lib/app');

let app;
let base;

before(async () => {
    app = createApp({ sfu: { url: 'ws://127.0.0.1:1', apiKey: 'key', apiSecret: 'secret' } });
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(() => app.close());

async function post(path, body) {
    const res = await fetch(base + path, { method: 'POST', body: JSON.stringify(body) });
    assert.ok(res.status < 300, `${path}: ${await res.clone().text()}`);
    return res.status === 204 ? null : res.json();
}

async function call(token, method, path, body) {
    const res = await fetch(base + path, {
        method,
        headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null };
}

function socketOf(token) {
    const socket = connect(base, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve(socket));
        socket.once('connect_error', reject);
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what) {
    for (let i = 0; i < 300; i += 1) {
        if (check()) return;
        await sleep(10);
    }
    assert.fail(`timed out waiting for ${what}`);
}

function claims(token) {
    return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

// A group of `count` members (the first is the owner) and one outsider,
// each signed in with a socket whose events are recorded.
async function group(count) {
    const names = Array.from({ length: count + 1 }, (_, i) => ({ displayName: `User ${i}` }));
    const { users } = await post('/__admin/chat/seed', { users: names });
    const members = users.slice(0, count);
    const outsider = users[count];
    const { conversations } = await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'Team', members, owner: members[0] }],
    });
    const people = [];
    for (const id of users) {
        const token = (await post('/__admin/sessions', { userId: id })).accessToken;
        const socket = await socketOf(token);
        const seen = [];
        socket.onAny((event, payload) => seen.push([event, payload]));
        people.push({ id, token, socket, seen, of: (event) => seen.filter(([name]) => name === event).map(([, p]) => p) });
    }
    return { groupId: conversations[0].id, people, outsider: people[count], close: () => people.forEach((p) => p.socket.close()) };
}

const statusOf = (record, userId) => record.participants.find((p) => p.userId === userId)?.status;

describe('group calls', () => {
    test('the members page: online=true, notInCall leaves the JOINED out, q, and each member\'s part in the running call', async () => {
        const g = await group(4);
        const [a, b, c, d] = g.people;
        d.socket.close();
        const members = async (token, query) => {
            const answer = await call(token, 'GET', `/api/groups/${g.groupId}/members?${query}`);
            assert.equal(answer.status, 200, JSON.stringify(answer.body));
            return answer.body;
        };
        const idsOf = (page) => page.items.map((item) => item.userId);
        for (let i = 0; i < 100 && idsOf(await members(a.token, 'online=true')).includes(d.id); i += 1) await sleep(10);
        assert.deepEqual(idsOf(await members(a.token, 'online=true')), [a.id, b.id, c.id], 'a live socket is online');
        assert.equal((await members(a.token, 'online=true&limit=2')).nextCursor, '2');
        assert.deepEqual(idsOf(await members(a.token, 'q=user%202')), [c.id]);
        assert.ok((await members(a.token, '')).items.every((item) => item.call === null), 'no running call');

        const created = await call(a.token, 'POST', '/api/calls', { type: 'VIDEO', conversationId: g.groupId, inviteeIds: [b.id] });
        const callId = created.body.call.id;
        assert.equal((await call(b.token, 'POST', `/api/calls/${callId}/join`)).status, 200);
        await call(a.token, 'POST', `/api/calls/${callId}/invite`, { userIds: [c.id] });
        const outside = await members(a.token, `notInCall=${callId}`);
        assert.deepEqual(idsOf(outside), [c.id, d.id], 'the people in the call are left out');
        const invited = outside.items.find((item) => item.userId === c.id).call;
        assert.equal(invited.status, 'INVITED');
        assert.ok(Date.parse(invited.invitedAt) > 0);
        assert.equal(outside.items.find((item) => item.userId === d.id).call, null);
        assert.deepEqual(idsOf(await members(a.token, 'notInCall=no-such-call')).length, 4);
        assert.deepEqual(idsOf(await members(a.token, `notInCall=${callId}&online=true&q=USER`)), [c.id]);
        g.close();
    });

    test('a create: SFU, RINGING, the initiator JOINED, members INVITED, a token for the caller; refusals', async () => {
        const g = await group(3);
        const [a, b, c] = g.people;
        const refused = await call(a.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId, inviteeIds: [b.id, g.outsider.id] });
        assert.equal(refused.status, 400, 'a non-member invitee');

        const created = await call(a.token, 'POST', '/api/calls', { type: 'VIDEO', conversationId: g.groupId, inviteeIds: [b.id, a.id] });
        assert.equal(created.status, 200, JSON.stringify(created.body));
        const record = created.body.call;
        assert.equal(record.mode, 'SFU');
        assert.equal(record.status, 'RINGING');
        assert.equal(statusOf(record, a.id), 'JOINED');
        assert.equal(statusOf(record, b.id), 'INVITED');
        assert.equal(statusOf(record, c.id), undefined);
        assert.ok(Date.parse(record.participants.find((p) => p.userId === b.id).invitedAt) > 0);
        const { livekit } = created.body.connection;
        assert.equal(livekit.url, 'ws://127.0.0.1:1');
        assert.equal(livekit.roomName, `group-call-${record.id}`);
        const token = claims(livekit.token);
        assert.equal(token.sub, a.id);
        assert.equal(token.name, 'User 0');
        assert.deepEqual(token.video, { roomJoin: true, room: livekit.roomName, canPublish: true, canSubscribe: true });
        await until(() => b.of('call:incoming').length === 1, 'the invitee rings');
        assert.equal(c.of('call:incoming').length, 0);

        const again = await call(c.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId });
        assert.equal(again.status, 409);
        assert.equal(again.body.callId, record.id);
        const detail = await call(c.token, 'GET', `/api/conversations/${g.groupId}`);
        assert.deepEqual(detail.body.activeCall, {
            id: record.id,
            initiatorId: a.id,
            type: 'VIDEO',
            status: 'RINGING',
            connectedAt: null,
            participantCount: 1,
        });
        g.close();
    });

    test('a video call holds 9: a create, a join and an invitation past it are CALL_FULL', async () => {
        const g = await group(11);
        const [a] = g.people;
        const ids = g.people.slice(1, 11).map((p) => p.id);
        const tooMany = await call(a.token, 'POST', '/api/calls', { type: 'VIDEO', conversationId: g.groupId, inviteeIds: ids.slice(0, 9) });
        assert.equal(tooMany.status, 409);
        assert.equal(tooMany.body.code, 'CALL_FULL');

        const created = await call(a.token, 'POST', '/api/calls', { type: 'VIDEO', conversationId: g.groupId, inviteeIds: ids.slice(0, 7) });
        assert.equal(created.status, 200);
        const id = created.body.call.id;
        const fine = await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [ids[7]] });
        assert.equal(fine.status, 200, 'the 9th');
        const tenth = await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [ids[8]] });
        assert.equal(tenth.status, 409);
        assert.equal(tenth.body.code, 'CALL_FULL');

        for (const p of g.people.slice(1, 9)) assert.equal((await call(p.token, 'POST', `/api/calls/${id}/join`)).status, 200);
        const full = await call(g.people[9].token, 'POST', `/api/calls/${id}/join`);
        assert.equal(full.status, 409, 'a 10th joiner');
        assert.equal(full.body.code, 'CALL_FULL');
        g.close();
    });

    test('invitations: who may invite, whom, and what everyone hears', async () => {
        const g = await group(4);
        const [a, b, c, d] = g.people;
        const created = await call(a.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId, inviteeIds: [b.id] });
        const id = created.body.call.id;
        assert.equal((await call(b.token, 'POST', `/api/calls/${id}/invite`, { userIds: [c.id] })).status, 400, 'not JOINED');
        assert.equal((await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [] })).status, 400, 'empty');
        assert.equal((await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [g.outsider.id] })).status, 400, 'not a member');

        const invited = await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [c.id] });
        assert.equal(invited.status, 200);
        assert.equal(statusOf(invited.body, c.id), 'INVITED');
        await until(() => c.of('call:incoming').length === 1 && b.of('call:participant-invited').length === 1, 'the invitation events');
        await sleep(50);
        assert.equal(c.of('call:incoming').length, 1);
        assert.equal(c.of('call:participant-invited').length, 0, 'the invitee hears of it by its ring');
        assert.equal(a.of('call:participant-invited').length, 1);
        assert.deepEqual(b.of('call:participant-invited')[0].userIds, [c.id]);
        assert.equal(b.of('call:participant-invited')[0].callId, id);
        assert.equal(statusOf(b.of('call:participant-invited')[0].call, c.id), 'INVITED');

        // A member who was not invited joins; a decline; the ended call is gone.
        const joined = await call(d.token, 'POST', `/api/calls/${id}/join`);
        assert.equal(joined.status, 200);
        assert.equal(claims(joined.body.connection.livekit.token).sub, d.id);
        assert.equal(joined.body.call.status, 'ONGOING');
        await until(() => a.of('call:participant-joined').length === 1, 'the join');
        assert.equal(a.of('call:participant-joined')[0].userId, d.id);
        assert.equal(statusOf(a.of('call:participant-joined')[0].call, d.id), 'JOINED');
        assert.equal((await call(b.token, 'POST', `/api/calls/${id}/reject`)).status, 200);
        await until(() => a.of('call:participant-rejected').length === 1, 'the decline');
        assert.deepEqual(a.of('call:participant-rejected')[0], { callId: id, userId: b.id, reason: 'DECLINED' });
        assert.equal((await call(a.token, 'GET', `/api/calls/${id}`)).body.status, 'ONGOING', 'a decline ends nothing');

        await post(`/__admin/calls/${id}/end`, {});
        assert.equal((await call(a.token, 'POST', `/api/calls/${id}/invite`, { userIds: [c.id] })).status, 404);
        assert.equal((await call(c.token, 'POST', `/api/calls/${id}/join`)).status, 404);
        g.close();
    });

    test('the last one out ends the call: ENDED after someone answered, CANCELLED before', async () => {
        const g = await group(3);
        const [a, b, c] = g.people;
        let id = (await call(a.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId, inviteeIds: [b.id, c.id] })).body.call.id;
        await call(b.token, 'POST', `/api/calls/${id}/join`);
        await call(b.token, 'POST', `/api/calls/${id}/leave`, { durationSec: 3 });
        await until(() => a.of('call:participant-left').length === 1, 'the leave');
        assert.equal(a.of('call:participant-left')[0].userId, b.id);
        assert.equal(statusOf(a.of('call:participant-left')[0].call, b.id), 'LEFT');
        assert.equal(a.of('call:ended').length, 0);
        await call(a.token, 'POST', `/api/calls/${id}/leave`);
        await until(() => b.of('call:ended').length === 1 && a.of('call:ended').length === 1 && c.of('call:ended').length === 1, 'the end');
        assert.equal(a.of('call:ended')[0].status, 'ENDED');
        const ended = (await call(a.token, 'GET', `/api/calls/${id}`)).body;
        assert.equal(ended.status, 'ENDED');
        assert.equal(statusOf(ended, c.id), 'MISSED');

        id = (await call(a.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId, inviteeIds: [b.id] })).body.call.id;
        await call(a.token, 'POST', `/api/calls/${id}/leave`);
        await until(() => b.of('call:ended').length === 2, 'the cancel');
        assert.equal(b.of('call:ended')[1].status, 'CANCELLED');
        g.close();
    });

    test('an invitation is MISSED when it rang out; the shortened ring', async () => {
        const g = await group(3);
        const [a, b, c] = g.people;
        const id = (await call(a.token, 'POST', '/api/calls', { type: 'AUDIO', conversationId: g.groupId, inviteeIds: [b.id, c.id] })).body.call.id;
        await call(c.token, 'POST', `/api/calls/${id}/join`);
        await post(`/__admin/calls/${id}/ring-timeout`, { ms: 50 });
        await sleep(150);
        const record = (await call(a.token, 'GET', `/api/calls/${id}`)).body;
        assert.equal(statusOf(record, b.id), 'MISSED');
        assert.equal(statusOf(record, c.id), 'JOINED');
        assert.equal(record.status, 'ONGOING');
        g.close();
    });
});
