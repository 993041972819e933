'use strict';

// Voice meetings of the reference server on the test SFU, with SDK
// participants standing in for the room's members: what each member's token
// lets it publish, the publish right that the hands, the microphone, the
// mutes and the speak modes change through the SFU, the approval join, who
// may do what, the invite, the participants pages and the meeting's chat
// card. Media needs the test network namespace (tests/support/netns/run.sh).

const path = require('node:path');
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io: connect } = require('socket.io-client');
const h = require('../sfu/support/helpers');
const { createApp } = require('../lib/app');

const { rtc } = h;
const { RoomEvent } = rtc;
// The SDK's own channel: a local participant's permission changes have no
// room event of their own.
const { FfiClient, FfiClientEvent } = require(
    path.join(path.dirname(require.resolve('@livekit/rtc-node', { paths: [path.join(__dirname, '../sfu')] })), 'ffi_client.cjs'),
);

let sfu;
let app;
let base;
let scopes = 0;

before(async () => {
    h.requireNamespace();
    sfu = await h.sfuUnderTest();
    app = createApp({ sfu: sfu.config });
    await new Promise((resolve) => app.httpServer.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${app.httpServer.address().port}`;
});
after(async () => {
    await app?.close();
    await sfu?.close();
    await rtc.dispose();
});

async function post(path, body) {
    const res = await fetch(base + path, { method: 'POST', body: JSON.stringify(body) });
    assert.ok(res.ok, `${path}: ${res.status} ${await res.clone().text()}`);
    return res.status === 204 ? null : res.json();
}

function socketOf(token) {
    const socket = connect(base, { transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve(socket));
        socket.once('connect_error', reject);
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what, ms = 5000) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
        if (await check()) return;
        await sleep(20);
    }
    assert.fail(`timed out waiting for ${what}`);
}

// A group with its owner Olive, its admin Ada and the members Mo and Nia,
// each signed in with a socket whose events are recorded; `api` calls as
// one of them under the group's own test scope (its own clock).
async function group(t) {
    const names = ['Olive', 'Ada', 'Mo', 'Nia'];
    const { users } = await post('/__admin/chat/seed', { users: names.map((displayName) => ({ displayName })) });
    const [owner, admin, member, other] = users;
    const { conversations } = await post('/__admin/chat/seed', {
        conversations: [{ type: 'GROUP', name: 'Crew', members: users, owner, admins: [admin] }],
    });
    const scope = `meetings-${process.pid}-${++scopes}`;
    const people = {};
    for (const [i, key] of ['owner', 'admin', 'member', 'other'].entries()) {
        const token = (await post('/__admin/sessions', { userId: users[i] })).accessToken;
        const socket = await socketOf(token);
        t.after(() => socket.close());
        const seen = [];
        socket.onAny((event, payload) => seen.push([event, payload]));
        people[key] = { id: users[i], name: names[i], token, seen, events: (name) => seen.filter(([e]) => e === name).map(([, p]) => p) };
    }
    const api = async (who, method, path, body) => {
        const res = await fetch(base + path, {
            method,
            headers: { authorization: `Bearer ${people[who].token}`, 'content-type': 'application/json', 'x-test-scope': scope },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const text = await res.text();
        return { status: res.status, body: text ? JSON.parse(text) : null };
    };
    return { id: conversations[0].id, scope, people, api };
}

async function start(g, { speakMode = 'FREE', joinMode = 'FREE' } = {}) {
    const answer = await g.api('owner', 'POST', '/api/meetings', { conversationId: g.id, speakMode, joinMode });
    assert.equal(answer.status, 201, JSON.stringify(answer.body));
    return answer.body;
}

// An SDK participant in the room of a start's or join's connection.
async function listen(t, connection) {
    const room = new rtc.Room();
    t.after(() => room.disconnect().catch(() => {}));
    await room.connect(connection.url, connection.token, { autoSubscribe: true, dynacast: false });
    return room;
}

// The publish rights `room`'s own participant is given, in order (the other
// rooms of this process see the same change of a remote participant).
function permissionsOf(room) {
    const seen = [];
    const listener = (ev) => {
        if (ev.message.case !== 'roomEvent' || ev.message.value.roomHandle !== room.ffiHandle.handle) return;
        const inner = ev.message.value.message;
        if (inner.case === 'participantPermissionChanged' && inner.value.participantIdentity === room.localParticipant.identity) {
            seen.push(inner.value.permission?.canPublish ?? false);
        }
    };
    FfiClient.instance.on(FfiClientEvent.FfiEvent, listener);
    return { seen, stop: () => FfiClient.instance.off(FfiClientEvent.FfiEvent, listener) };
}

async function mayPublish(room) {
    try {
        const tone = await h.publishTone(room);
        await tone.stop();
        await room.localParticipant.unpublishTrack(tone.publication.sid).catch(() => {});
        return true;
    } catch {
        return false;
    }
}

async function inRoom(meetingId, identity) {
    const room = (await sfu.control.rooms()).rooms.find((entry) => entry.name === `meeting-${meetingId}`);
    return room?.participants.find((p) => p.identity === identity) ?? null;
}

test('a member publishes in FREE mode and not in REQUEST mode; mute-all takes the right from members, not admins', async (t) => {
    const g = await group(t);
    const free = await start(g);
    const mo = (await g.api('member', 'POST', `/api/meetings/${free.meeting.id}/join`)).body;
    assert.equal(mo.meeting.me.canSpeak, true);
    assert.equal(mo.connection.url, sfu.config.url);
    assert.equal(mo.connection.roomName, `meeting-${free.meeting.id}`);
    const ada = (await g.api('admin', 'POST', `/api/meetings/${free.meeting.id}/join`)).body;
    const moRoom = await listen(t, mo.connection);
    const adaRoom = await listen(t, ada.connection);
    assert.equal(moRoom.localParticipant.identity, g.people.member.id);
    assert.equal(await mayPublish(moRoom), true, 'FREE mode: the member may publish');
    const seenByMo = { ...adaRoom.remoteParticipants.get(g.people.member.id).attributes };
    assert.deepEqual(seenByMo, { avatarUrl: '', role: 'MEMBER', hand: '' });
    assert.equal(adaRoom.remoteParticipants.get(g.people.member.id).name, 'Mo');

    const moPermissions = permissionsOf(moRoom);
    t.after(() => moPermissions.stop());
    const muted = await g.api('owner', 'POST', `/api/meetings/${free.meeting.id}/mute-all`);
    assert.equal(muted.status, 200);
    assert.equal(muted.body.speakMode, 'REQUEST');
    assert.equal((await inRoom(free.meeting.id, g.people.member.id)).canPublish, false);
    assert.equal((await inRoom(free.meeting.id, g.people.admin.id)).canPublish, true, 'an admin keeps the right');
    await until(() => moPermissions.seen.length === 1, 'the member sees its permission change');
    assert.deepEqual(moPermissions.seen, [false]);
    assert.equal((await g.api('member', 'GET', `/api/meetings/${free.meeting.id}`)).body.me.canSpeak, false);
    assert.equal((await g.api('admin', 'GET', `/api/meetings/${free.meeting.id}`)).body.me.canSpeak, true);
    assert.equal(await mayPublish(moRoom), false);
    assert.equal(await mayPublish(adaRoom), true);

    // Back to FREE: every member may speak again.
    const reopened = await g.api('owner', 'PATCH', `/api/meetings/${free.meeting.id}/settings`, { speakMode: 'FREE' });
    assert.equal(reopened.body.speakMode, 'FREE');
    await until(() => moPermissions.seen.length === 2, 'the member gets the right back');
    assert.equal((await g.api('member', 'GET', `/api/meetings/${free.meeting.id}`)).body.me.canSpeak, true);
    await g.api('owner', 'POST', `/api/meetings/${free.meeting.id}/end`);

    const g2 = await group(t);
    const request = await start(g2, { speakMode: 'REQUEST' });
    assert.equal(request.meeting.me.canSpeak, true, 'the owner always may');
    const nia = (await g2.api('other', 'POST', `/api/meetings/${request.meeting.id}/join`)).body;
    assert.equal(nia.meeting.me.canSpeak, false);
    const niaRoom = await listen(t, nia.connection);
    assert.equal((await inRoom(request.meeting.id, g2.people.other.id)).canPublish, false);
    assert.equal(await mayPublish(niaRoom), false, 'REQUEST mode: the token cannot publish');
    assert.equal((await g2.api('other', 'POST', `/api/meetings/${request.meeting.id}/mic`)).status, 403);
});

test('a raised hand, its approval, a mute and an invitation to speak move the publish right; the mic opens it', async (t) => {
    const g = await group(t);
    const { meeting, connection } = await start(g, { speakMode: 'REQUEST' });
    const path = `/api/meetings/${meeting.id}`;
    const mo = (await g.api('member', 'POST', `${path}/join`)).body;
    const oliveRoom = await listen(t, connection);
    const moRoom = await listen(t, mo.connection);
    const permissions = permissionsOf(moRoom);
    t.after(() => permissions.stop());

    const hand = h.waitFor(oliveRoom, RoomEvent.ParticipantAttributesChanged);
    const raised = await g.api('member', 'PUT', `${path}/hand`, { raised: true });
    assert.equal(raised.body.me.handRaised, true);
    const [delta, participant] = await hand;
    assert.equal(participant.identity, g.people.member.id);
    assert.deepEqual({ ...delta }, { hand: 'up' });
    await until(() => g.people.owner.events('meeting:queue').length === 1, 'the queue event');
    assert.deepEqual(g.people.owner.events('meeting:queue')[0], { conversationId: g.id, meetingId: meeting.id, joinRequests: 0, raisedHands: 1 });
    assert.equal(g.people.member.events('meeting:queue').length, 0, 'the queue is for the managers');
    const hands = await g.api('owner', 'GET', `${path}/participants?list=HANDS`);
    assert.deepEqual(hands.body.items.map((item) => [item.user.id, item.status, item.canSpeak, typeof item.handRaisedAt]), [[g.people.member.id, 'JOINED', false, 'string']]);
    assert.equal(hands.body.nextCursor, null);
    assert.equal((await g.api('member', 'GET', `${path}/participants?list=HANDS`)).status, 403);

    assert.equal((await g.api('owner', 'POST', `${path}/hands/${g.people.member.id}`, { approve: true })).status, 204);
    await until(() => permissions.seen.length === 1, 'the approved hand grants the right');
    assert.deepEqual(permissions.seen, [true]);
    await until(() => g.people.member.events('meeting:me').length === 1, 'the approval reaches the member');
    assert.equal(g.people.member.events('meeting:me')[0].action, 'SPEAK_APPROVED');
    assert.equal((await g.api('owner', 'POST', `${path}/hands/${g.people.member.id}`, { approve: true })).status, 404, 'handled');
    assert.equal(await mayPublish(moRoom), true);

    assert.equal((await g.api('owner', 'POST', `${path}/participants/${g.people.member.id}/mute`)).status, 204);
    await until(() => permissions.seen.length === 2, 'the mute withdraws the right');
    assert.equal((await g.api('member', 'POST', `${path}/mic`)).status, 403, 'muted in REQUEST mode');

    assert.equal((await g.api('owner', 'POST', `${path}/participants/${g.people.member.id}/invite-to-speak`)).status, 204);
    assert.equal((await g.api('member', 'GET', path)).body.me.canSpeak, true);
    assert.equal(permissions.seen.length, 2, 'an invitation alone publishes nothing');
    assert.equal((await g.api('member', 'POST', `${path}/mic`)).status, 204);
    await until(() => permissions.seen.length === 3, 'the mic grants the right');
    assert.deepEqual(permissions.seen, [true, false, true]);
    assert.deepEqual(
        g.people.member.events('meeting:me').map((e) => e.action),
        ['SPEAK_APPROVED', 'MUTED', 'SPEAK_INVITED'],
    );

    // The end empties the room and reports the real numbers.
    const gone = h.waitFor(moRoom, RoomEvent.Disconnected);
    assert.equal((await g.api('owner', 'POST', `${path}/end`)).status, 204);
    await gone;
    const ended = g.people.member.events('meeting:ended');
    assert.equal(ended.length, 1);
    assert.equal(ended[0].participantCount, 2);
});

test('an APPROVAL meeting admits the owner and admins directly and a member once approved', async (t) => {
    const g = await group(t);
    const { meeting } = await start(g, { joinMode: 'APPROVAL' });
    const path = `/api/meetings/${meeting.id}`;
    const ada = await g.api('admin', 'POST', `${path}/join`);
    assert.equal(ada.body.meeting.me.status, 'JOINED');
    assert.ok(ada.body.connection);
    const asked = await g.api('member', 'POST', `${path}/join`);
    assert.equal(asked.body.meeting.me.status, 'REQUESTED');
    assert.equal(asked.body.connection, undefined, 'no connection before the approval');
    const requests = await g.api('admin', 'GET', `${path}/participants?list=REQUESTS`);
    assert.deepEqual(requests.body.items.map((item) => [item.user.id, item.status, item.role]), [[g.people.member.id, 'REQUESTED', 'MEMBER']]);
    assert.equal((await g.api('admin', 'GET', path)).body.queue.joinRequests, 1);
    assert.equal((await g.api('member', 'GET', path)).body.queue, undefined, 'the queue is the managers’');

    assert.equal((await g.api('member', 'POST', `${path}/join-requests/${g.people.member.id}`, { approve: true })).status, 403);
    assert.equal((await g.api('admin', 'POST', `${path}/join-requests/${g.people.member.id}`, { approve: true })).status, 204);
    assert.equal((await g.api('admin', 'POST', `${path}/join-requests/${g.people.member.id}`, { approve: true })).status, 404);
    const joined = await g.api('member', 'POST', `${path}/join`);
    assert.equal(joined.body.meeting.me.status, 'JOINED');
    const room = await listen(t, joined.body.connection);
    assert.ok(room.isConnected);
    await until(async () => (await inRoom(meeting.id, g.people.member.id)) !== null, 'the member in the room');

    // A removal takes the member out of the room too; a removed member stays out.
    const removed = h.waitFor(room, RoomEvent.Disconnected);
    assert.equal((await g.api('admin', 'DELETE', `${path}/participants/${g.people.member.id}`)).status, 204);
    await removed;
    assert.equal((await g.api('member', 'POST', `${path}/join`)).body.code, 'MEETING_REMOVED');
});

test('who may do what: a member gets 403 for every manager action, an admin for acting on the owner', async (t) => {
    const g = await group(t);
    const { meeting } = await start(g);
    const path = `/api/meetings/${meeting.id}`;
    for (const who of ['member', 'admin']) await g.api(who, 'POST', `${path}/join`);
    const member = g.people.member.id;
    const owner = g.people.owner.id;
    const cases = [
        ['member', 'POST', `${path}/join-requests/${owner}`, { approve: true }, 403],
        ['member', 'POST', `${path}/hands/${owner}`, { approve: true }, 403],
        ['member', 'POST', `${path}/participants/${owner}/mute`, undefined, 403],
        ['member', 'POST', `${path}/participants/${owner}/invite-to-speak`, undefined, 403],
        ['member', 'DELETE', `${path}/participants/${owner}`, undefined, 403],
        ['member', 'POST', `${path}/end`, undefined, 403],
        ['member', 'PATCH', `${path}/settings`, { speakMode: 'REQUEST' }, 403],
        ['member', 'POST', `${path}/mute-all`, undefined, 403],
        ['admin', 'DELETE', `${path}/participants/${owner}`, undefined, 403],
        ['admin', 'POST', `${path}/participants/${owner}/mute`, undefined, 403],
        ['admin', 'POST', `${path}/participants/${owner}/invite-to-speak`, undefined, 403],
        ['owner', 'POST', `${path}/participants/${g.people.admin.id}/invite-to-speak`, undefined, 204],
        ['admin', 'POST', `${path}/participants/${member}/mute`, undefined, 204],
    ];
    for (const [who, method, route, body, status] of cases) {
        const answer = await g.api(who, method, route, body);
        assert.equal(answer.status, status, `${who} ${method} ${route}`);
    }
    // Someone outside the group reads or joins nothing: to an outsider the
    // group does not exist.
    const { users } = await post('/__admin/chat/seed', { users: [{ displayName: 'Out' }] });
    const outsider = (await post('/__admin/sessions', { userId: users[0] })).accessToken;
    for (const [method, route] of [
        ['GET', path],
        ['POST', `${path}/join`],
        ['GET', `${path}/participants?list=JOINED`],
        ['POST', `${path}/invite`],
    ]) {
        const res = await fetch(base + route, { method, headers: { authorization: `Bearer ${outsider}` } });
        assert.equal(res.status, 404, `an outsider's ${method} ${route}`);
        assert.equal((await res.json()).code, 'CONVERSATION_NOT_FOUND');
    }
    const onServer = await (await fetch(`${base}/__admin/meetings/${meeting.id}`)).json();
    assert.equal(onServer.status, 'ONGOING');
    assert.equal(onServer.members[owner], 'JOINED');
    assert.equal(onServer.speakMode, 'FREE');

    // A meeting with a limit refuses one more; an ended one refuses every join.
    await post(`/__admin/meetings/${meeting.id}`, { maxParticipants: 3 });
    assert.equal((await g.api('other', 'POST', `${path}/join`)).body.code, 'MEETING_FULL');
    await g.api('owner', 'POST', `${path}/end`);
    assert.equal((await g.api('other', 'POST', `${path}/join`)).body.code, 'MEETING_ENDED');
});

test('an invite skips who is in or invited; the joined pages follow their cursors', async (t) => {
    const g = await group(t);
    const { meeting } = await start(g);
    const path = `/api/meetings/${meeting.id}`;
    await g.api('admin', 'POST', `${path}/join`);
    const { owner, admin, member, other } = g.people;
    const first = await g.api('admin', 'POST', `${path}/invite`, { userIds: [owner.id, member.id, other.id, 'nobody'] });
    assert.deepEqual(first.body, { invitedUserIds: [member.id, other.id] });
    assert.deepEqual((await g.api('owner', 'POST', `${path}/invite`, { userIds: [member.id, admin.id] })).body, { invitedUserIds: [] });
    await until(() => member.events('meeting:me').length === 1, 'the invitation');
    assert.deepEqual(member.events('meeting:me')[0], {
        conversationId: g.id,
        meetingId: meeting.id,
        action: 'INVITED',
        invitedBy: { id: admin.id, displayName: 'Ada' },
    });
    assert.equal(owner.events('meeting:me').length, 0);

    await g.api('member', 'POST', `${path}/join`);
    await g.api('other', 'POST', `${path}/join`);
    const pages = [];
    let cursor = null;
    do {
        const query = `list=JOINED&limit=3${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ''}`;
        const page = (await g.api('member', 'GET', `${path}/participants?${query}`)).body;
        pages.push(page.items.map((item) => item.user.displayName));
        cursor = page.nextCursor;
        // A leave between the pages skips nobody after it.
        if (pages.length === 1) await g.api('admin', 'POST', `${path}/leave`);
    } while (cursor);
    assert.deepEqual(pages, [['Olive', 'Ada', 'Mo'], ['Nia']]);
});

test('the start posts the meeting card and the end marks it with the real duration and count', async (t) => {
    const g = await group(t);
    await post('/__admin/clock', { scope: g.scope, at: '2026-03-01T09:00:00.000Z' });
    const { meeting, connection } = await start(g, { speakMode: 'REQUEST', joinMode: 'APPROVAL' });
    assert.deepEqual(Object.keys(meeting).sort(), [
        'conversationId',
        'createdAt',
        'endedAt',
        'id',
        'joinMode',
        'joinRequestCount',
        'me',
        'messageId',
        'participantCount',
        'participants',
        'queue',
        'speakMode',
        'startedBy',
        'status',
    ]);
    assert.equal(meeting.createdAt, '2026-03-01T09:00:00.000Z');
    assert.equal(meeting.endedAt, null);
    assert.deepEqual(meeting.me, { status: 'JOINED', canSpeak: true, handRaised: false });
    assert.deepEqual(meeting.queue, { joinRequests: 0, raisedHands: 0 });
    assert.equal(meeting.startedBy.displayName, 'Olive');
    assert.deepEqual(meeting.participants.map((p) => p.id), [g.people.owner.id]);
    assert.deepEqual(Object.keys(connection).sort(), ['roomName', 'token', 'url']);

    await until(() => g.people.member.events('message:new').length === 1, 'the card');
    const card = g.people.member.events('message:new')[0];
    assert.equal(card.id, meeting.messageId);
    assert.equal(card.type, 'SYSTEM');
    assert.deepEqual(card.metadata, {
        kind: 'meeting',
        meetingId: meeting.id,
        status: 'ONGOING',
        participantCount: 1,
        startedBy: { id: g.people.owner.id, displayName: 'Olive', avatarUrl: null },
    });

    await g.api('admin', 'POST', `/api/meetings/${meeting.id}/join`);
    await post('/__admin/clock', { scope: g.scope, advanceSeconds: 95 });
    assert.equal((await g.api('owner', 'POST', `/api/meetings/${meeting.id}/end`)).status, 204);
    await until(() => g.people.member.events('meeting:ended').length === 1, 'the end');
    assert.deepEqual(g.people.member.events('meeting:ended')[0], {
        conversationId: g.id,
        meetingId: meeting.id,
        messageId: meeting.messageId,
        durationSec: 95,
        participantCount: 2,
    });
    const history = await g.api('member', 'GET', `/api/conversations/${g.id}/messages`);
    const marked = history.body.items.find((m) => m.id === meeting.messageId);
    assert.equal(marked.metadata.status, 'ENDED');
    assert.equal(marked.metadata.durationSec, 95);
    assert.equal(marked.metadata.participantCount, 2);
    const after = (await g.api('owner', 'GET', `/api/meetings/${meeting.id}`)).body;
    assert.equal(after.status, 'ENDED');
    assert.equal(after.endedAt, '2026-03-01T09:01:35.000Z');
});
