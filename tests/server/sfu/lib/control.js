'use strict';

// Control endpoints: what the reference server and the tests ask of a room
// besides the signalling. Each takes a JSON body and is authorised by a
// short-lived token signed with the API secret that carries `control: true`.

const crypto = require('node:crypto');
const { MuteTrackRequest } = require('@livekit/protocol');
const { SOURCE_NAMES, DisconnectReason, ConnectionQuality } = require('./rooms');

class ControlError extends Error {
    constructor(status, message) {
        super(message);
        this.status = status;
    }
}

function authorise(req, { apiKey, apiSecret }) {
    const match = /^Bearer\s+(\S+)$/i.exec(req.headers.authorization ?? '');
    const parts = match ? match[1].split('.') : [];
    if (parts.length !== 3) throw new ControlError(401, 'no control token');
    const expected = crypto.createHmac('sha256', apiSecret).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) {
        throw new ControlError(401, 'invalid control token');
    }
    let claims;
    try {
        claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
        throw new ControlError(401, 'invalid control token');
    }
    const now = Math.floor(Date.now() / 1000);
    if (claims?.iss !== apiKey || claims.control !== true || typeof claims.exp !== 'number' || claims.exp <= now) {
        throw new ControlError(401, 'invalid control token');
    }
}

function readJson(req) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > 1 << 20) reject(new ControlError(413, 'body too large'));
            else chunks.push(chunk);
        });
        req.on('end', () => {
            if (size === 0) return resolve({});
            try {
                const body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
                if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new Error();
                resolve(body);
            } catch {
                reject(new ControlError(400, 'body must be a JSON object'));
            }
        });
        req.on('error', reject);
    });
}

function enumValue(table, name, what) {
    const value = typeof name === 'string' ? table[name.toUpperCase()] : undefined;
    if (typeof value !== 'number') throw new ControlError(400, `unknown ${what} "${name}"`);
    return value;
}

function findRoom(registry, body) {
    const room = registry.room(String(body.room ?? ''));
    if (!room) throw new ControlError(404, 'no such room');
    return room;
}

function findParticipant(registry, body) {
    const room = findRoom(registry, body);
    const participant = room.byIdentity(String(body.identity ?? ''));
    if (!participant) throw new ControlError(404, 'no such participant');
    return { room, participant };
}

const ACTIONS = {
    'GET rooms': (registry) => ({
        rooms: [...registry.rooms.values()].map((room) => room.snapshot()),
        refusedResumes: registry.refusedResumes,
    }),
    'POST participant/permission': (registry, body) => {
        const { participant } = findParticipant(registry, body);
        if (typeof body.canPublish !== 'boolean') throw new ControlError(400, 'canPublish must be a boolean');
        participant.setPermission({ canPublish: body.canPublish });
        return participant.snapshot();
    },
    'POST participant/attributes': (registry, body) => {
        const { participant } = findParticipant(registry, body);
        if (!body.attributes || typeof body.attributes !== 'object') throw new ControlError(400, 'attributes must be an object');
        participant.setAttributes(body.attributes);
        return participant.snapshot();
    },
    'POST participant/mute': (registry, body) => {
        const { participant } = findParticipant(registry, body);
        const source = SOURCE_NAMES[String(body.source ?? '').toLowerCase()];
        if (source === undefined) throw new ControlError(400, `unknown source "${body.source}"`);
        const muted = body.muted !== false;
        const tracks = [...participant.tracks.values()].filter((track) => track.info.source === source);
        if (tracks.length === 0) throw new ControlError(404, 'no track of that source');
        for (const track of tracks) {
            // The publisher is asked to mute too, so its own state agrees.
            participant.send('mute', new MuteTrackRequest({ sid: track.sid, muted }));
            participant.setMuted(track.sid, muted);
        }
        return participant.snapshot();
    },
    'POST participant/remove': (registry, body) => {
        const { room, participant } = findParticipant(registry, body);
        const reason = enumValue(DisconnectReason, body.reason ?? 'PARTICIPANT_REMOVED', 'reason');
        room.remove(participant, reason, { tell: true });
        return {};
    },
    'POST participant/drop': (registry, body) => {
        const { participant } = findParticipant(registry, body);
        // Gone without a leave, as when the link breaks.
        participant.socket?.terminate();
        return {};
    },
    'POST speakers': (registry, body) => {
        const room = findRoom(registry, body);
        if (body.speakers !== null && !Array.isArray(body.speakers)) throw new ControlError(400, 'speakers must be a list or null');
        room.setForcedSpeakers(body.speakers === null ? null : body.speakers.map(String));
        return {};
    },
    'POST connection-quality': (registry, body) => {
        const { room, participant } = findParticipant(registry, body);
        room.setQuality(participant, enumValue(ConnectionQuality, body.quality, 'quality'));
        return {};
    },
    'POST room/update': (registry, body) => {
        const room = findRoom(registry, body);
        room.setMetadata(body.metadata ?? '');
        return room.snapshot();
    },
};

async function handleControl(req, res, url, { keys, registry }) {
    const reply = (status, body) => res.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(body));
    try {
        authorise(req, keys);
        const action = ACTIONS[`${req.method} ${url.pathname.slice('/control/'.length)}`];
        if (!action) throw new ControlError(404, 'no such control endpoint');
        const body = req.method === 'POST' ? await readJson(req) : {};
        reply(200, action(registry, body));
    } catch (err) {
        if (err instanceof ControlError) reply(err.status, { error: err.message });
        else reply(500, { error: String(err.message ?? err) });
    }
}

module.exports = { handleControl };
