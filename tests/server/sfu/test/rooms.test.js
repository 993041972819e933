'use strict';

// Real SDK participants in rooms of the SFU: joining, audio forwarding,
// muting, attributes, permissions, removal, a dropped socket and speakers.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('../support/helpers');

const { rtc, RoomEvent } = { rtc: h.rtc, RoomEvent: h.rtc.RoomEvent };

let sfu;
before(async () => {
    h.requireNamespace();
    sfu = await h.sfuUnderTest();
});
after(async () => {
    await sfu?.close();
    await rtc.dispose();
});

const participantsOf = async (room) => (await sfu.control.rooms()).rooms.find((entry) => entry.name === room)?.participants ?? [];

test('a join into an empty room connects before any track; a later joiner hears the tone', async (t) => {
    const room = h.uniqueRoom('tone');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    assert.equal(alice.isConnected, true);
    assert.equal(alice.remoteParticipants.size, 0);
    const bob = await h.join(t, sfu.config, { identity: 'bob', room });
    assert.deepEqual([...bob.remoteParticipants.keys()], ['alice']);
    if (!alice.remoteParticipants.has('bob')) await h.waitFor(alice, RoomEvent.ParticipantConnected);
    assert.deepEqual([...alice.remoteParticipants.keys()], ['bob']);

    const subscribed = h.waitFor(bob, RoomEvent.TrackSubscribed, { ms: 2000 });
    const tone = await h.publishTone(alice, { frequency: 440, amplitude: 8000 });
    t.after(() => tone.stop());
    const [track, , from] = await subscribed;
    const subscribedMs = performance.now() - tone.publishStarted;
    assert.equal(from.identity, 'alice');
    assert.ok(subscribedMs < 1000, `TrackSubscribed ${subscribedMs.toFixed(0)} ms after the publish call`);

    const frames = await h.recordAudio(track, 3000);
    const firstLoud = frames.find(h.isLoud);
    const result = h.analyseTone(frames);
    console.log(
        `timing: connect ${alice.connectMs.toFixed(0)} ms (empty room), ${bob.connectMs.toFixed(0)} ms (second); ` +
            `TrackSubscribed ${subscribedMs.toFixed(0)} ms after publish; first audible frame ${(firstLoud.at - tone.publishStarted).toFixed(0)} ms after publish`,
    );
    console.log(`tone: ${result.frames} frames, mean |sample| ${result.meanAbs.toFixed(0)}, ${result.frequency.toFixed(1)} Hz`);
    assert.ok(result.frames >= 270 && result.frames <= 330, `${result.frames} frames of 10 ms in 3 s`);
    assert.ok(Math.abs(result.meanAbs - 5093) <= 509, `mean |sample| ${result.meanAbs}`);
    assert.ok(Math.abs(result.frequency - 440) <= 5, `${result.frequency} Hz`);

    // Forwarded to Bob only: a publisher never receives its own track.
    const forwarded = (await participantsOf(room)).find((p) => p.identity === 'alice').tracks[0];
    assert.ok(forwarded.bytesIn > 0);
    assert.deepEqual(
        forwarded.subscribers.map((s) => s.identity),
        ['bob'],
    );
    assert.ok(forwarded.subscribers[0].bytesOut > 0);
});

test('the signalling query the SDK sends', async (t) => {
    const room = h.uniqueRoom('query');
    await h.join(t, sfu.config, { identity: 'alice', room });
    const [alice] = await participantsOf(room);
    console.log(`rtc query: ${new URLSearchParams(alice.client).toString()}`);
    for (const key of ['sdk', 'version', 'protocol', 'auto_subscribe', 'adaptive_stream']) assert.ok(key in alice.client, key);
    assert.equal(alice.client.sdk, 'node');
});

test('a muted track is announced and not forwarded; unmuted it flows again', async (t) => {
    const room = h.uniqueRoom('mute');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    const bob = await h.join(t, sfu.config, { identity: 'bob', room });
    const subscribed = h.waitFor(bob, RoomEvent.TrackSubscribed);
    const tone = await h.publishTone(alice);
    t.after(() => tone.stop());
    const [track] = await subscribed;
    assert.ok((await h.recordAudio(track, 500)).some(h.isLoud));

    const muted = h.waitFor(bob, RoomEvent.TrackMuted);
    h.setTrackMuted(tone.track, true);
    const [publication, participant] = await muted;
    assert.equal(participant.identity, 'alice');
    assert.equal(publication.muted, true);
    const counted = async () => (await participantsOf(room)).find((p) => p.identity === 'alice').tracks[0].subscribers[0].packetsOut;
    const before = await counted();
    const whileMuted = await h.recordAudio(track, 800);
    assert.equal(await counted(), before, 'no packet forwarded while muted');
    // The receiver conceals the first lost packets from what it had; past that it is silent.
    assert.equal(whileMuted.slice(30).some(h.isLoud), false, 'no audible frame while muted');

    const unmuted = h.waitFor(bob, RoomEvent.TrackUnmuted);
    h.setTrackMuted(tone.track, false);
    await unmuted;
    assert.ok((await h.recordAudio(track, 800)).some(h.isLoud));
});

test('attributes from the token and from control reach the others', async (t) => {
    const room = h.uniqueRoom('attributes');
    const attributes = { avatarUrl: 'https://example.invalid/a.png', role: 'owner', hand: 'UP' };
    await h.join(t, sfu.config, { identity: 'alice', room, attributes });
    const bob = await h.join(t, sfu.config, { identity: 'bob', room });
    assert.deepEqual({ ...bob.remoteParticipants.get('alice').attributes }, attributes);

    const changed = h.waitFor(bob, RoomEvent.ParticipantAttributesChanged);
    await sfu.control.setAttributes(room, 'alice', { hand: 'DOWN', role: 'member' });
    const [delta, participant] = await changed;
    assert.equal(participant.identity, 'alice');
    assert.deepEqual({ ...delta }, { hand: 'DOWN', role: 'member' });
    assert.equal(bob.remoteParticipants.get('alice').attributes.avatarUrl, attributes.avatarUrl);
});

test('a withdrawn publish permission is announced and refuses a publish until granted again', async (t) => {
    const room = h.uniqueRoom('permission');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    const permissions = h.recordPermissions(alice);
    t.after(() => permissions.stop());
    await sfu.control.setPermission(room, 'alice', { canPublish: false });
    const started = performance.now();
    const refusal = await h.publishTone(alice).then(
        (tone) => tone.stop().then(() => null),
        (err) => err,
    );
    console.log(`refused publish: ${(performance.now() - started).toFixed(0)} ms, ${refusal?.message}`);
    assert.ok(refusal instanceof Error, 'a publish while the permission is withdrawn fails');
    await sfu.control.setPermission(room, 'alice', { canPublish: true });
    const tone = await h.publishTone(alice);
    t.after(() => tone.stop());
    assert.deepEqual(permissions.seen, [false, true]);
});

test('a removal and a second join of the same identity disconnect with their reasons', async (t) => {
    const cases = [
        {
            label: 'removed by control',
            act: (room) => sfu.control.removeParticipant(room, 'alice', 'PARTICIPANT_REMOVED'),
            reason: 'PARTICIPANT_REMOVED',
        },
        {
            label: 'joined elsewhere',
            act: (room) => h.join(t, sfu.config, { identity: 'alice', room }),
            reason: 'DUPLICATE_IDENTITY',
        },
    ];
    for (const { label, act, reason } of cases) {
        const room = h.uniqueRoom('remove');
        const alice = await h.join(t, sfu.config, { identity: 'alice', room });
        const disconnected = h.waitFor(alice, RoomEvent.Disconnected);
        await act(room);
        const [why] = await disconnected;
        assert.equal(rtc.DisconnectReason[why], reason, label);
    }
});

test('a dropped socket: the others see the participant leave and come back after its full reconnect', async (t) => {
    const room = h.uniqueRoom('drop');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    const bob = await h.join(t, sfu.config, { identity: 'bob', room });
    const reconnecting = h.waitFor(alice, RoomEvent.Reconnecting);
    const reconnected = h.waitFor(alice, RoomEvent.Reconnected, { ms: 15000 });
    const left = h.waitFor(bob, RoomEvent.ParticipantDisconnected, { accept: (p) => p.identity === 'alice', ms: 15000 });
    const back = h.waitFor(bob, RoomEvent.ParticipantConnected, { accept: (p) => p.identity === 'alice', ms: 15000 });
    const { refusedResumes } = await sfu.control.rooms();
    await sfu.control.dropSocket(room, 'alice');
    await reconnecting;
    await left;
    await reconnected;
    await back;
    assert.ok(bob.remoteParticipants.has('alice'));
    assert.equal((await participantsOf(room)).filter((p) => p.identity === 'alice').length, 1);
    assert.ok((await sfu.control.rooms()).refusedResumes > refusedResumes, 'the SDK tried a resume first');
});

test('active speakers follow the audio level; control can force them and the connection quality', async (t) => {
    const room = h.uniqueRoom('speakers');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    const qualities = [];
    const bob = await h.join(t, sfu.config, { identity: 'bob', room }, (joining) =>
        joining.on(RoomEvent.ConnectionQualityChanged, (q, p) => qualities.push(`${p.identity} ${rtc.ConnectionQuality[q]}`)),
    );
    const speaking = h.waitFor(bob, RoomEvent.ActiveSpeakersChanged, { accept: (list) => list.length > 0, ms: 5000 });
    const silent = await h.publishTone(bob, { frequency: 0 });
    t.after(() => silent.stop());
    const tone = await h.publishTone(alice);
    t.after(() => tone.stop());
    const [speakers] = await speaking;
    assert.deepEqual(
        speakers.map((p) => p.identity),
        ['alice'],
    );

    const forced = h.waitFor(alice, RoomEvent.ActiveSpeakersChanged, { accept: (list) => list.some((p) => p.identity === 'bob') });
    await sfu.control.setSpeakers(room, ['bob']);
    const [list] = await forced;
    assert.deepEqual(
        list.map((p) => p.identity),
        ['bob'],
    );
    assert.ok(qualities.includes('alice QUALITY_EXCELLENT'), qualities.join(', '));
    const quality = h.waitFor(bob, RoomEvent.ConnectionQualityChanged, { accept: (q, p) => p.identity === 'alice' });
    await sfu.control.setConnectionQuality(room, 'alice', 'POOR');
    const [value] = await quality;
    assert.equal(rtc.ConnectionQuality[value], 'QUALITY_POOR');
});
