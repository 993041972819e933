'use strict';

// What the SFU suites share: the SFU under test (the fixture's, named by
// $QUILLO_TEST_STATE/sfu.json, else one started in this process), SDK
// participants, a tone source and event waits bounded in time.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const rtc = require('@livekit/rtc-node');
const { mintSfuToken, sfuControl } = require('../../lib/sfu_tokens');
const { createSfu } = require('../lib/app');

// The SDK's own channel: the permission changes of the local participant
// reach it but have no room event of their own, and muting a local track is
// a request of it that this SDK version has no method for.
const { FfiClient, FfiClientEvent } = require(path.join(path.dirname(require.resolve('@livekit/rtc-node')), 'ffi_client.cjs'));

console.log(`node ${process.version}`);

let shared = null;

async function sfuUnderTest() {
    if (shared) return shared;
    const stateFile = process.env.QUILLO_TEST_STATE && path.join(process.env.QUILLO_TEST_STATE, 'sfu.json');
    if (stateFile && fs.existsSync(stateFile)) {
        const { url, apiKey, apiSecret } = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
        shared = { config: { url, apiKey, apiSecret }, close: async () => {} };
    } else {
        const keys = { apiKey: 'APItest', apiSecret: crypto.randomBytes(24).toString('base64url') };
        const sfu = createSfu(keys);
        const url = await sfu.listen(0, '127.0.0.1');
        shared = { config: { url, ...keys }, close: () => sfu.close() };
    }
    shared.control = sfuControl(shared.config);
    return shared;
}

// Media between two endpoints of this machine only connects inside the test
// run's network namespace, and test media must never use the machine's
// outward address.
function requireNamespace() {
    if (!process.env.QUILLO_TEST_NETNS) {
        throw new Error(
            'media tests run only inside the test network namespace: run them through tests/support/netns/run.sh (e.g. tests/support/netns/run.sh npm test), as scripts/test does',
        );
    }
}

let rooms = 0;
const uniqueRoom = (label) => `${label}-${process.pid}-${++rooms}`;

const CONNECT_OPTIONS = { autoSubscribe: true, dynacast: false, singlePeerConnection: false };

function token(config, claims) {
    return mintSfuToken(config, { name: claims.identity, ...claims });
}

// A connected SDK room; `t.after` disconnects it. `listen` sees the room
// before it connects, for events that come with the join.
async function join(t, config, claims, listen = () => {}) {
    const room = new rtc.Room();
    listen(room);
    t.after(() => room.disconnect().catch(() => {}));
    const started = performance.now();
    await room.connect(config.url, token(config, claims), CONNECT_OPTIONS);
    room.connectMs = performance.now() - started;
    return room;
}

// The next `event` of `emitter` whose arguments pass `accept`, within `ms`.
function waitFor(emitter, event, { accept = () => true, ms = 5000 } = {}) {
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
            emitter.off(event, listener);
            reject(new Error(`no ${event} within ${ms} ms`));
        }, ms);
        function listener(...args) {
            if (!accept(...args)) return;
            clearTimeout(timer);
            emitter.off(event, listener);
            resolve(args);
        }
        emitter.on(event, listener);
    });
}

// Records the local participant's permission changes of `room`, in order.
function recordPermissions(room) {
    const seen = [];
    const listener = (ev) => {
        if (ev.message.case !== 'roomEvent') return;
        const inner = ev.message.value.message;
        if (inner.case === 'participantPermissionChanged' && inner.value.participantIdentity === room.localParticipant.identity) {
            seen.push(inner.value.permission?.canPublish ?? false);
        }
    };
    FfiClient.instance.on(FfiClientEvent.FfiEvent, listener);
    return { seen, stop: () => FfiClient.instance.off(FfiClientEvent.FfiEvent, listener) };
}

function setTrackMuted(track, mute) {
    const { LocalTrackMuteRequest } = require('@livekit/rtc-ffi-bindings');
    FfiClient.instance.request({
        message: { case: 'localTrackMute', value: new LocalTrackMuteRequest({ trackHandle: track.ffi_handle.handle, mute }) },
    });
}

const SAMPLE_RATE = 48000;
const FRAME_SAMPLES = SAMPLE_RATE / 100;

// Publishes a sine of `frequency` Hz (0: silence) as the microphone, in
// frames of 10 ms paced by the source's short queue.
async function publishTone(room, { frequency = 440, amplitude = 8000, name = 'microphone' } = {}) {
    const source = new rtc.AudioSource(SAMPLE_RATE, 1, 100);
    const track = rtc.LocalAudioTrack.createAudioTrack(name, source);
    const options = new rtc.TrackPublishOptions();
    options.source = rtc.TrackSource.SOURCE_MICROPHONE;
    const started = performance.now();
    const publication = await room.localParticipant.publishTrack(track, options);
    let running = true;
    let phase = 0;
    const pump = (async () => {
        while (running) {
            const data = new Int16Array(FRAME_SAMPLES);
            for (let i = 0; i < FRAME_SAMPLES; i++) {
                data[i] = frequency === 0 ? 0 : Math.round(amplitude * Math.sin(phase));
                phase += (2 * Math.PI * frequency) / SAMPLE_RATE;
            }
            phase %= 2 * Math.PI;
            await source.captureFrame(new rtc.AudioFrame(data, SAMPLE_RATE, 1, FRAME_SAMPLES)).catch(() => {
                running = false;
            });
        }
    })();
    return {
        publication,
        track,
        publishStarted: started,
        stop: async () => {
            running = false;
            await pump;
            await track.close().catch(() => {});
        },
    };
}

// Every frame of a remote audio track for `ms` milliseconds.
async function recordAudio(track, ms) {
    const stream = new rtc.AudioStream(track, SAMPLE_RATE, 1);
    const reader = stream.getReader();
    const frames = [];
    const end = performance.now() + ms;
    const timer = setTimeout(() => reader.cancel().catch(() => {}), ms);
    try {
        while (performance.now() < end) {
            const { value, done } = await reader.read();
            if (done) break;
            frames.push({ at: performance.now(), data: Int16Array.from(value.data) });
        }
    } finally {
        clearTimeout(timer);
        reader.releaseLock();
    }
    return frames;
}

// Mean |sample| and the frequency from zero crossings, counted from the
// first frame that is not silent.
function analyseTone(frames) {
    const first = frames.findIndex((frame) => frame.data.some((sample) => Math.abs(sample) > 200));
    if (first < 0) return { frames: frames.length, audible: 0, meanAbs: 0, frequency: 0 };
    const samples = frames.slice(first).flatMap((frame) => Array.from(frame.data));
    let sum = 0;
    let crossings = 0;
    for (let i = 0; i < samples.length; i++) {
        sum += Math.abs(samples[i]);
        if (i > 0 && samples[i - 1] < 0 !== samples[i] < 0) crossings += 1;
    }
    const seconds = samples.length / SAMPLE_RATE;
    return { frames: frames.length, audible: frames.length - first, meanAbs: sum / samples.length, frequency: crossings / 2 / seconds };
}

// Publishes a generated camera track of `width` x `height` at about 30 fps,
// encoded as VP8 without simulcast.
async function publishVideo(room, { width = 320, height = 240 } = {}) {
    const source = new rtc.VideoSource(width, height);
    const track = rtc.LocalVideoTrack.createVideoTrack('camera', source);
    const options = new rtc.TrackPublishOptions();
    options.source = rtc.TrackSource.SOURCE_CAMERA;
    options.videoCodec = rtc.VideoCodec.VP8;
    options.simulcast = false;
    const data = new Uint8Array(width * height * 4);
    let count = 0;
    // A picture that changes every frame, so the encoder has something to send.
    const timer = setInterval(() => {
        count += 1;
        for (let i = 0; i < data.length; i += 4) {
            data[i] = (count * 5 + i) & 255;
            data[i + 1] = (count * 3) & 255;
            data[i + 2] = 128;
            data[i + 3] = 255;
        }
        source.captureFrame(new rtc.VideoFrame(data, width, height, rtc.VideoBufferType.RGBA));
    }, 33);
    const started = performance.now();
    const publication = await room.localParticipant.publishTrack(track, options);
    return {
        publication,
        track,
        publishStarted: started,
        stop: async () => {
            clearInterval(timer);
            await track.close().catch(() => {});
        },
    };
}

// The decoded frames of a remote video track within `ms`: their count, the
// time of the first and its size.
async function recordVideo(track, ms) {
    const stream = new rtc.VideoStream(track);
    const started = performance.now();
    const result = { frames: 0, firstAt: null, width: 0, height: 0 };
    const reader = stream.getReader();
    const timer = setTimeout(() => reader.cancel().catch(() => {}), ms);
    try {
        while (performance.now() - started < ms) {
            const { value, done } = await reader.read();
            if (done) break;
            result.frames += 1;
            if (result.firstAt === null) {
                result.firstAt = performance.now();
                result.width = value.frame.width;
                result.height = value.frame.height;
            }
        }
    } finally {
        clearTimeout(timer);
        reader.releaseLock();
    }
    return result;
}

const isLoud = (frame) => frame.data.some((sample) => Math.abs(sample) > 200);

module.exports = {
    rtc,
    sfuUnderTest,
    requireNamespace,
    uniqueRoom,
    join,
    token,
    waitFor,
    recordPermissions,
    setTrackMuted,
    publishTone,
    recordAudio,
    publishVideo,
    recordVideo,
    analyseTone,
    isLoud,
    CONNECT_OPTIONS,
};
