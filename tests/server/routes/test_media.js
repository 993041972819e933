'use strict';

// Pictures for the client's image tests: one served only with a valid bearer
// token of a signed-in session, one served to anyone. Every request is noted
// under its `probe` query value so a test can see which headers arrived.
// A test may hold the picture requests of its scope (header x-test-scope)
// and release them when it likes, to act while a download is in flight.

const zlib = require('node:zlib');
const auth = require('../lib/auth');
const { sendJson, sendError, jsonBody } = require('../lib/http');
const { scopeOf } = require('../lib/scopes');

const WIDTH = 256;
const HEIGHT = 128;

function crc32(buffer) {
    let crc = ~0;
    for (const byte of buffer) {
        crc ^= byte;
        for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}

// A horizontal gradient, so that a decoded picture's size and aspect show.
function makePng(width, height) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8; // bit depth
    header[9] = 2; // truecolour RGB
    const rows = Buffer.alloc((width * 3 + 1) * height);
    for (let y = 0; y < height; y++) {
        const row = y * (width * 3 + 1);
        for (let x = 0; x < width; x++) {
            rows[row + 1 + x * 3] = Math.round((x * 255) / (width - 1));
            rows[row + 2 + x * 3] = 0x7e;
            rows[row + 3 + x * 3] = 0xfe;
        }
    }
    const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

const PICTURE = makePng(WIDTH, HEIGHT);
const logs = new WeakMap();

function logOf(state) {
    let log = logs.get(state.data);
    if (!log) {
        log = [];
        logs.set(state.data, log);
    }
    return log;
}

function note(req, ctx, picture) {
    logOf(ctx.state).push({
        probe: req.query.get('probe') ?? '',
        picture,
        authorization: req.headers.authorization ?? null,
        accessToken: req.headers.accesstoken ?? null,
        lang: req.headers.lang ?? null,
        host: req.headers.host ?? null,
    });
}

// scope → { holding, waiting: [{ authorization, accessToken, probe, picture, release }] }
const holds = new WeakMap();

function holdsOf(state) {
    let byScope = holds.get(state.data);
    if (!byScope) {
        byScope = new Map();
        holds.set(state.data, byScope);
    }
    return byScope;
}

function holdOf(state, scope) {
    const byScope = holdsOf(state);
    let hold = byScope.get(scope);
    if (!hold) {
        hold = { holding: false, waiting: [] };
        byScope.set(scope, hold);
    }
    return hold;
}

// Resolves at once unless the request's scope holds its pictures.
function waitWhileHeld(req, ctx, picture) {
    const scope = scopeOf(req);
    if (!scope) return Promise.resolve();
    const hold = holdsOf(ctx.state).get(scope);
    if (!hold?.holding) return Promise.resolve();
    return new Promise((release) => {
        hold.waiting.push({
            probe: req.query.get('probe') ?? '',
            picture,
            authorization: req.headers.authorization ?? null,
            accessToken: req.headers.accesstoken ?? null,
            release,
        });
    });
}

async function sendPicture(req, res, ctx, picture) {
    await waitWhileHeld(req, ctx, picture);
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': PICTURE.length });
    res.end(PICTURE);
}

module.exports = [
    {
        method: 'GET',
        path: '/api/test-media/private.png',
        handle: async (req, res, ctx) => {
            note(req, ctx, 'private');
            if (!auth.authenticate(ctx.state, req)) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            await sendPicture(req, res, ctx, 'private');
        },
    },
    {
        method: 'GET',
        path: '/api/test-media/public.png',
        handle: async (req, res, ctx) => {
            note(req, ctx, 'public');
            await sendPicture(req, res, ctx, 'public');
        },
    },
    {
        // { requests: [...] } of one probe.
        method: 'GET',
        path: '/__admin/test-media/requests',
        handle: (req, res, ctx) => {
            const probe = req.query.get('probe') ?? '';
            sendJson(res, 200, { requests: logOf(ctx.state).filter((entry) => entry.probe === probe) });
        },
    },
    {
        // { scope }: from now on the scope's picture requests wait (after the
        // credentials check) until released.
        method: 'POST',
        path: '/__admin/test-media/hold',
        handle: (req, res, ctx) => {
            const scope = jsonBody(req)?.scope;
            if (typeof scope !== 'string' || scope === '') {
                sendError(res, 400, 'BAD_HOLD', 'hold needs a scope');
                return;
            }
            holdOf(ctx.state, scope).holding = true;
            sendJson(res, 200, { holding: true });
        },
    },
    {
        // { held: [{ probe, picture, authorization, accessToken }] }: the
        // scope's waiting picture requests in the order they arrived.
        method: 'GET',
        path: '/__admin/test-media/held',
        handle: (req, res, ctx) => {
            const hold = holdsOf(ctx.state).get(req.query.get('scope') ?? '');
            const held = (hold?.waiting ?? []).map(({ release, ...entry }) => entry);
            sendJson(res, 200, { held });
        },
    },
    {
        // { scope, accessToken? }: answers the waiting requests that carried
        // that access token and keeps holding later ones; without a token,
        // answers every waiting request and ends the hold. { released: n }
        method: 'POST',
        path: '/__admin/test-media/release',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            const hold = holdsOf(ctx.state).get(body.scope ?? '');
            if (!hold) {
                sendJson(res, 200, { released: 0 });
                return;
            }
            const token = typeof body.accessToken === 'string' ? body.accessToken : null;
            const chosen = hold.waiting.filter((entry) => token === null || entry.accessToken === token);
            hold.waiting = hold.waiting.filter((entry) => !chosen.includes(entry));
            if (token === null) hold.holding = false;
            for (const entry of chosen) entry.release();
            sendJson(res, 200, { released: chosen.length });
        },
    },
];
