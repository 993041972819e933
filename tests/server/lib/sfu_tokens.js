'use strict';

// Access tokens for the SFU and a client of its control endpoints. The SFU's
// address and keys come from the sfu.json that its start script writes:
// { url, apiKey, apiSecret }.

const crypto = require('node:crypto');
const http = require('node:http');

const TOKEN_LIFETIME_SECONDS = 6 * 60 * 60;
const CONTROL_TOKEN_LIFETIME_SECONDS = 60;

function signHs256(claims, secret) {
    const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
    const body = `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode(claims)}`;
    return `${body}.${crypto.createHmac('sha256', secret).update(body).digest('base64url')}`;
}

// A token that lets `identity` join `room`. `now` (seconds) is for tests.
function mintSfuToken(
    { apiKey, apiSecret },
    { identity, name = '', room, canPublish = true, canSubscribe = true, attributes = {}, now = Math.floor(Date.now() / 1000) },
) {
    if (!identity) throw new Error('an SFU token needs an identity');
    if (!room) throw new Error('an SFU token needs a room');
    return signHs256(
        {
            iss: apiKey,
            sub: String(identity),
            name: String(name),
            nbf: now,
            exp: now + TOKEN_LIFETIME_SECONDS,
            video: { roomJoin: true, room: String(room), canPublish, canSubscribe },
            attributes: Object.fromEntries(Object.entries(attributes).map(([key, value]) => [key, String(value)])),
        },
        apiSecret,
    );
}

function controlToken({ apiKey, apiSecret }) {
    const now = Math.floor(Date.now() / 1000);
    return signHs256({ iss: apiKey, nbf: now, exp: now + CONTROL_TOKEN_LIFETIME_SECONDS, control: true }, apiSecret);
}

// The control endpoints, each answering a promise of the SFU's JSON answer;
// a non-2xx answer rejects with an error carrying `status`.
function sfuControl(config) {
    const base = new URL(config.url.replace(/^ws/, 'http'));
    function request(method, path, body) {
        const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
        return new Promise((resolve, reject) => {
            const req = http.request(
                {
                    host: base.hostname,
                    port: base.port,
                    method,
                    path: `/control/${path}`,
                    headers: {
                        authorization: `Bearer ${controlToken(config)}`,
                        ...(payload ? { 'content-type': 'application/json', 'content-length': payload.length } : {}),
                    },
                },
                (res) => {
                    const chunks = [];
                    res.on('data', (chunk) => chunks.push(chunk));
                    res.on('end', () => {
                        const text = Buffer.concat(chunks).toString('utf8');
                        let json = null;
                        try {
                            json = text ? JSON.parse(text) : null;
                        } catch {
                            json = { error: text };
                        }
                        if (res.statusCode >= 200 && res.statusCode < 300) return resolve(json);
                        const err = new Error(`SFU control ${path}: ${res.statusCode} ${json?.error ?? ''}`.trim());
                        err.status = res.statusCode;
                        reject(err);
                    });
                },
            );
            req.on('error', reject);
            req.end(payload);
        });
    }
    const post = (path, body) => request('POST', path, body);
    return {
        rooms: () => request('GET', 'rooms'),
        setPermission: (room, identity, { canPublish }) => post('participant/permission', { room, identity, canPublish }),
        setAttributes: (room, identity, attributes) => post('participant/attributes', { room, identity, attributes }),
        muteTrack: (room, identity, source, muted = true) => post('participant/mute', { room, identity, source, muted }),
        removeParticipant: (room, identity, reason) => post('participant/remove', { room, identity, reason }),
        dropSocket: (room, identity) => post('participant/drop', { room, identity }),
        setSpeakers: (room, speakers) => post('speakers', { room, speakers }),
        setConnectionQuality: (room, identity, quality) => post('connection-quality', { room, identity, quality }),
        updateRoom: (room, metadata) => post('room/update', { room, metadata }),
    };
}

module.exports = { mintSfuToken, sfuControl, signHs256, TOKEN_LIFETIME_SECONDS };
