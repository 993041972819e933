'use strict';

// A stored file's picture at its API address, as profiles name it
// ("/api/files/{id}"), for a signed-in user, with a count of its GETs and a
// hold, so that a client test sees each fetch of a picture and can act while
// one is in flight. File ids are unique, so neither needs a test scope:
// GET  /api/files/:fileId                the bytes of a READY file, 404 otherwise
// GET  /__admin/file-pictures?fileId=    { gets, held }: GETs seen (held ones included), GETs waiting
// POST /__admin/file-pictures/hold       { fileId }: later GETs of the picture wait until released
// POST /__admin/file-pictures/release    { fileId } → { released }: answers the waiting GETs, ends the hold

const auth = require('../lib/auth');
const storage = require('../lib/file_storage');
const { storeOf } = require('../lib/chat_store');
const { sendJson, sendError, jsonBody } = require('../lib/http');

// state.data → Map fileId → { gets, holding, waiting: [release] }
const pictures = new WeakMap();

function entryOf(state, fileId) {
    let byFile = pictures.get(state.data);
    if (!byFile) {
        byFile = new Map();
        pictures.set(state.data, byFile);
    }
    let entry = byFile.get(fileId);
    if (!entry) {
        entry = { gets: 0, holding: false, waiting: [] };
        byFile.set(fileId, entry);
    }
    return entry;
}

function fileIdOf(req) {
    const body = jsonBody(req);
    const fileId = body && typeof body === 'object' ? body.fileId : undefined;
    return typeof fileId === 'string' && fileId !== '' ? fileId : null;
}

module.exports = [
    {
        method: 'GET',
        path: '/api/files/:fileId',
        handle: async (req, res, ctx) => {
            if (!auth.authenticate(ctx.state, req)) {
                sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
                return;
            }
            const entry = entryOf(ctx.state, req.params.fileId);
            entry.gets += 1;
            if (entry.holding) await new Promise((release) => entry.waiting.push(release));
            const file = storeOf(ctx.state).files.get(req.params.fileId);
            const bytes = file && file.status === 'READY' ? storage.readBytes(file) : null;
            if (!bytes) {
                sendError(res, 404, 'FILE_NOT_FOUND', `no picture ${req.params.fileId}`);
                return;
            }
            res.writeHead(200, { 'content-type': file.contentType, 'content-length': bytes.length });
            res.end(bytes);
        },
    },
    {
        method: 'GET',
        path: '/__admin/file-pictures',
        handle: (req, res, ctx) => {
            const entry = entryOf(ctx.state, req.query.get('fileId') ?? '');
            sendJson(res, 200, { gets: entry.gets, held: entry.waiting.length });
        },
    },
    {
        method: 'POST',
        path: '/__admin/file-pictures/hold',
        handle: (req, res, ctx) => {
            const fileId = fileIdOf(req);
            if (!fileId) {
                sendError(res, 400, 'BAD_REQUEST', 'fileId must be a non-empty text');
                return;
            }
            entryOf(ctx.state, fileId).holding = true;
            sendJson(res, 200, { holding: true });
        },
    },
    {
        method: 'POST',
        path: '/__admin/file-pictures/release',
        handle: (req, res, ctx) => {
            const fileId = fileIdOf(req);
            if (!fileId) {
                sendError(res, 400, 'BAD_REQUEST', 'fileId must be a non-empty text');
                return;
            }
            const entry = entryOf(ctx.state, fileId);
            const waiting = entry.waiting.splice(0);
            entry.holding = false;
            for (const release of waiting) release();
            sendJson(res, 200, { released: waiting.length });
        },
    },
];
