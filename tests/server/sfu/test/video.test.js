'use strict';

// VP8 through the SFU: a subscriber decodes the publisher's frames, and a
// late joiner gets a keyframe at once instead of waiting for the next one.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('../support/helpers');

const { rtc } = h;

let sfu;
before(async () => {
    h.requireNamespace();
    sfu = await h.sfuUnderTest();
});
after(async () => {
    await sfu?.close();
    await rtc.dispose();
});

test('a VP8 track is decoded by a subscriber and, within 2 s, by a late joiner', async (t) => {
    const room = h.uniqueRoom('video');
    const alice = await h.join(t, sfu.config, { identity: 'alice', room });
    const bob = await h.join(t, sfu.config, { identity: 'bob', room });
    const subscribed = h.waitFor(bob, rtc.RoomEvent.TrackSubscribed, { ms: 2000 });
    const video = await h.publishVideo(alice, { width: 320, height: 240 });
    t.after(() => video.stop());
    const [track] = await subscribed;
    assert.equal(track.kind, rtc.TrackKind.KIND_VIDEO);
    const atBob = await h.recordVideo(track, 2000);
    assert.ok(atBob.frames >= 15, `${atBob.frames} frames in 2 s`);
    assert.deepEqual([atBob.width, atBob.height], [320, 240]);

    const joined = performance.now();
    const carol = await h.join(t, sfu.config, { identity: 'carol', room });
    // The subscription may have come with the connect already.
    const publication = [...carol.remoteParticipants.get('alice').trackPublications.values()][0];
    const late = publication?.track ?? (await h.waitFor(carol, rtc.RoomEvent.TrackSubscribed, { ms: 2000 }))[0];
    const atCarol = await h.recordVideo(late, 2000);
    assert.ok(atCarol.firstAt !== null, 'the late joiner decodes a frame');
    const firstMs = atCarol.firstAt - joined;
    console.log(
        `video timing: first frame at the late joiner ${firstMs.toFixed(0)} ms after its connect call; ` +
            `${atBob.frames} frames in 2 s at the first subscriber (first ${(atBob.firstAt - video.publishStarted).toFixed(0)} ms after publish)`,
    );
    assert.ok(firstMs < 2000, `first frame ${firstMs} ms after joining`);
    assert.ok(atCarol.frames >= 10, `${atCarol.frames} frames at the late joiner`);
});
