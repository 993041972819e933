'use strict';

// Pictures for the client's image tests: one served only with a valid bearer
// token of a signed-in session, one served to anyone. Every request is noted
// under its `probe` query value so a test can see which headers arrived.

const zlib = require('node:zlib');
const auth = require('../lib/auth');
const { sendJson, sendError } = require('../lib/http');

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

function sendPicture(res) {
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': PICTURE.length });
    res.end(PICTURE);
}

module.exports = [
    {
        method: 'GET',
        path: '/api/test-media/private.png',
        handle: (req, res, ctx) => {
            note(req, ctx, 'private');
            if (!auth.authenticate(ctx.state, req)) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            sendPicture(res);
        },
    },
    {
        method: 'GET',
        path: '/api/test-media/public.png',
        handle: (req, res, ctx) => {
            note(req, ctx, 'public');
            sendPicture(res);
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
];
