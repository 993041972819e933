'use strict';

// SDK participants for the C++ SFU client's tests, driven over stdin with one
// JSON command a line and answering on stdout with one JSON line per reply or
// event. Every wait is bounded; the helper ends when stdin closes.
//
//   {"id": 1, "op": "token", "identity", "name", "room", "canPublish", "attributes", "secret"}
//   {"id": 2, "op": "join", "identity", "name", "room", "attributes", "canPublish"}
//   {"id": 3, "op": "publishTone", "identity", "frequency"}
//   {"id": 4, "op": "publishVideo", "identity", "width", "height"}   (a changing picture at 30 fps)
//   {"id": 5, "op": "leave", "identity"}
//   {"id": 6, "op": "control", "method", "args"}   (sfuControl's methods: rooms, setPermission, ...)
// Replies: {"id", "ok", ...} or {"id", "ok": false, "error"}. Events:
// {"event": "participantDisconnected" | "trackMuted" | ..., "who", "identity"},
// {"event": "activeSpeakers", "who", "speakers"} and every 100 ms of received
// audio {"event": "audio", "who", "identity", "frames", "levelDb"}; every
// 100 ms of received video {"event": "video", "who", "identity", "frames",
// "width", "height"} (frames counted from the subscription on).

const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');

const sfuDir = path.resolve(__dirname, '../../../server/sfu');
const h = require(path.join(sfuDir, 'support/helpers'));
const rtc = require(path.join(sfuDir, 'node_modules/@livekit/rtc-node'));
const { mintSfuToken } = require(path.resolve(__dirname, '../../../server/lib/sfu_tokens'));

const state = JSON.parse(fs.readFileSync(path.join(process.env.QUILLO_TEST_STATE, 'sfu.json'), 'utf8'));
const config = { url: state.url, apiKey: state.apiKey, apiSecret: state.apiSecret };
const rooms = new Map();
const tones = new Map();
const videos = new Map();

const out = (line) => {
    process.stdout.write(`${JSON.stringify(line)}\n`);
    if (process.env.QUILLO_TEST_LOG && line.event && line.event !== 'audio' && line.event !== 'video') process.stderr.write(`[participants] ${JSON.stringify(line)}\n`);
};

function watch(who, room) {
    const report = (event) => (participant) => out({ event, who, identity: participant?.identity });
    room.on(rtc.RoomEvent.ParticipantConnected, report('participantConnected'));
    room.on(rtc.RoomEvent.ParticipantDisconnected, report('participantDisconnected'));
    room.on(rtc.RoomEvent.TrackMuted, (publication, participant) => out({ event: 'trackMuted', who, identity: participant.identity }));
    room.on(rtc.RoomEvent.TrackUnmuted, (publication, participant) => out({ event: 'trackUnmuted', who, identity: participant.identity }));
    room.on(rtc.RoomEvent.ActiveSpeakersChanged, (speakers) =>
        out({ event: 'activeSpeakers', who, speakers: speakers.map((speaker) => speaker.identity) }));
    room.on(rtc.RoomEvent.TrackSubscribed, (track, publication, participant) => {
        out({ event: 'trackSubscribed', who, identity: participant.identity });
        if (track.kind === rtc.TrackKind.KIND_VIDEO) {
            const video = new rtc.VideoStream(track);
            (async () => {
                let frames = 0;
                let last = Date.now();
                for await (const event of video) {
                    frames += 1;
                    if (Date.now() - last >= 100) {
                        out({ event: 'video', who, identity: participant.identity, frames,
                            width: event.frame.width, height: event.frame.height });
                        last = Date.now();
                    }
                }
            })().catch(() => {});
            return;
        }
        if (track.kind !== rtc.TrackKind.KIND_AUDIO) return;
        // The received audio, counted and measured in windows of 100 ms.
        const stream = new rtc.AudioStream(track, 48000, 1);
        (async () => {
            let frames = 0;
            let sum = 0;
            let count = 0;
            let last = Date.now();
            for await (const frame of stream) {
                frames += 1;
                for (const sample of frame.data) {
                    sum += sample * sample;
                    count += 1;
                }
                if (Date.now() - last >= 100) {
                    const rms = Math.sqrt(sum / Math.max(count, 1)) / 32768;
                    out({ event: 'audio', who, identity: participant.identity, frames,
                        levelDb: rms > 0 ? 20 * Math.log10(rms) : -200 });
                    sum = 0;
                    count = 0;
                    last = Date.now();
                }
            }
        })().catch(() => {});
    });
}

async function run(command) {
    switch (command.op) {
    case 'token': {
        const signer = command.secret ? { ...config, apiSecret: command.secret } : config;
        return { token: mintSfuToken(signer, { name: command.identity, ...command }), url: config.url };
    }
    case 'join': {
        const room = new rtc.Room();
        watch(command.identity, room);
        const token = mintSfuToken(config, { name: command.identity, canPublish: true, ...command });
        await room.connect(config.url, token, { autoSubscribe: true, dynacast: false, singlePeerConnection: false });
        rooms.set(command.identity, room);
        return {};
    }
    case 'publishTone': {
        const tone = await h.publishTone(rooms.get(command.identity), { frequency: command.frequency ?? 440 });
        tones.set(command.identity, tone);
        return {};
    }
    case 'publishVideo': {
        const video = await h.publishVideo(rooms.get(command.identity), { width: command.width, height: command.height });
        videos.set(command.identity, video);
        return {};
    }
    case 'leave': {
        await tones.get(command.identity)?.stop?.();
        await videos.get(command.identity)?.stop?.();
        await rooms.get(command.identity)?.disconnect();
        rooms.delete(command.identity);
        return {};
    }
    case 'control': {
        const sfu = await h.sfuUnderTest();
        return { result: await sfu.control[command.method](...command.args) };
    }
    default:
        throw new Error(`unknown op ${command.op}`);
    }
}

const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
    let command;
    try {
        command = JSON.parse(line);
    } catch {
        return;
    }
    const bounded = Promise.race([
        run(command),
        new Promise((_, reject) => setTimeout(() => reject(new Error(`${command.op} took over 10 s`)), 10000)),
    ]);
    bounded.then(
        (reply) => out({ id: command.id, ok: true, ...reply }),
        (error) => out({ id: command.id, ok: false, error: String(error?.message ?? error) }),
    );
});
lines.on('close', async () => {
    for (const room of rooms.values()) await room.disconnect().catch(() => {});
    await h.rtc.dispose?.().catch?.(() => {});
    process.exit(0);
});
out({ event: 'ready' });
