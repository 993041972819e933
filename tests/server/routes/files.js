'use strict';

// The file API (create, complete, signed download addresses), the storage's
// signed addresses themselves, the chat wallpaper library and the signed-in
// account's feature flags.
//
// Test rules of lib/scopes.js bend the storage and the create answer:
//   POST /api/files with `upload: { member: value }` puts those members into
//     the answer's upload target (a null value removes the member), e.g.
//     { method: null } or { headers: { 'x-a': null, 'Content-Length': '3' } };
//   PUT or GET under /files/ with `fault`:
//     "stall"        holds the request unanswered; a GET with `afterBytes`
//                    first sends the headers and that many bytes;
//     "trickle"      a GET sends `chunkBytes` (256) every `intervalMs` (20);
//                    with `chunked: true` it declares no length;
//     "truncated"    a GET declares the whole length, sends half the bytes, then closes;
//     "wrong-length" a GET declares `extraBytes` (1) more than it sends, then closes;
//   and a plain `respond: { status: 403 }` refuses one try.

const store = require('../lib/chat_store');
const storage = require('../lib/file_storage');
const wallpapers = require('../lib/wallpapers');
const { scopeOf } = require('../lib/scopes');
const { route, bodyOf, sendJson, sendError } = require('../lib/chat_http');

function originOf(req) {
    return `http://${req.headers.host ?? '127.0.0.1'}`;
}

function fileJson(file) {
    const json = {
        id: file.id,
        purpose: file.purpose,
        status: file.status,
        mimeType: file.contentType,
        size: file.size,
        originalName: file.fileName,
        createdAt: file.createdAt,
    };
    if (file.width !== undefined) json.width = file.width;
    if (file.height !== undefined) json.height = file.height;
    if (file.status === 'READY') json.url = `/api/files/${encodeURIComponent(file.id)}`;
    return json;
}

function positiveOrAbsent(value, name) {
    if (value === undefined || value === null) return undefined;
    if (!Number.isInteger(value) || value <= 0) throw new store.ChatError(400, 'VALIDATION_ERROR', `${name} must be a positive integer`);
    return value;
}

function createUpload(state, userId, body) {
    const text = (name) => {
        if (typeof body[name] !== 'string' || body[name].trim() === '') throw new store.ChatError(400, 'VALIDATION_ERROR', `${name} is required`);
        return body[name];
    };
    if (!Number.isInteger(body.size) || body.size < 0) throw new store.ChatError(400, 'VALIDATION_ERROR', 'size must be an integer of at least 0');
    return store.createFile(state, {
        ownerId: userId,
        purpose: text('purpose'),
        contentType: text('contentType'),
        fileName: text('fileName'),
        size: body.size,
        width: positiveOrAbsent(body.width, 'width'),
        height: positiveOrAbsent(body.height, 'height'),
        status: 'PENDING',
    });
}

function bent(target, changes) {
    const result = { ...target };
    for (const [key, value] of Object.entries(changes ?? {})) {
        if (value === null) delete result[key];
        else result[key] = value;
    }
    return result;
}

// The storage's side of a signed address: the file when the signature holds, else an answer has been sent.
function signedFile(req, res, ctx, op) {
    if (!storage.verify(req, op)) {
        sendError(res, 403, 'SIGNATURE_INVALID', 'the address is not signed for this or has expired');
        return null;
    }
    const file = store.storeOf(ctx.state).files.get(req.params.fileId);
    if (!file) sendError(res, 404, 'FILE_NOT_FOUND', `no file ${req.params.fileId}`);
    return file ?? null;
}

function closeAfter(res) {
    res.socket?.end();
}

function serve(req, res, file, bytes) {
    const rule = req.rule ?? {};
    const headers = { 'content-type': file.contentType };
    switch (rule.fault) {
        case 'stall': {
            const sent = Math.min(rule.afterBytes ?? 0, bytes.length);
            if (sent > 0) {
                res.writeHead(200, { ...headers, 'content-length': bytes.length });
                res.write(bytes.subarray(0, sent));
            }
            return; // held until the client gives up
        }
        case 'trickle': {
            const chunk = rule.chunkBytes ?? 256;
            res.writeHead(200, rule.chunked ? headers : { ...headers, 'content-length': bytes.length });
            let offset = 0;
            const timer = setInterval(() => {
                if (res.destroyed) {
                    clearInterval(timer);
                    return;
                }
                res.write(bytes.subarray(offset, offset + chunk));
                offset += chunk;
                if (offset >= bytes.length) {
                    clearInterval(timer);
                    res.end();
                }
            }, rule.intervalMs ?? 20);
            res.on('close', () => clearInterval(timer));
            return;
        }
        case 'truncated':
            res.writeHead(200, { ...headers, 'content-length': bytes.length });
            res.write(bytes.subarray(0, Math.floor(bytes.length / 2)));
            closeAfter(res);
            return;
        case 'wrong-length':
            res.writeHead(200, { ...headers, 'content-length': bytes.length + (rule.extraBytes ?? 1) });
            res.write(bytes);
            closeAfter(res);
            return;
        default:
            res.writeHead(200, { ...headers, 'content-length': bytes.length });
            res.end(bytes);
    }
}

module.exports = [
    route('POST', '/api/files', (req, res, ctx, userId) => {
        const file = createUpload(ctx.state, userId, bodyOf(req));
        const upload = bent(storage.uploadTicket(ctx.state, file, originOf(req)), req.rule?.upload);
        sendJson(res, 200, { file: fileJson(file), upload });
    }),
    route('POST', '/api/files/:fileId/complete', (req, res, ctx, userId) => {
        const file = storage.fileOf(ctx.state, req.params.fileId);
        if (file.ownerId !== userId) throw new store.ChatError(403, 'FORBIDDEN', 'not your upload');
        if (file.storedSize === undefined) throw new store.ChatError(409, 'FILE_NOT_UPLOADED', 'no bytes were uploaded');
        if (file.storedSize !== file.size) {
            throw new store.ChatError(400, 'FILE_SIZE_MISMATCH', `${file.storedSize} bytes arrived, ${file.size} were announced`);
        }
        file.status = 'READY';
        sendJson(res, 200, fileJson(file));
    }),
    route('GET', '/api/files/:fileId/url', (req, res, ctx, userId) => {
        sendJson(res, 200, storage.downloadAddress(ctx.state, req.params.fileId, userId, originOf(req)));
    }),
    {
        method: 'PUT',
        path: '/files/:fileId',
        handle: (req, res, ctx) => {
            const file = signedFile(req, res, ctx, 'put');
            if (!file) return;
            if (req.rule?.fault === 'stall') return; // held until the client gives up
            storage.writeBytes(file, req.body);
            res.writeHead(200, { 'content-length': 0 });
            res.end();
        },
    },
    {
        method: 'GET',
        path: '/files/:fileId',
        handle: (req, res, ctx) => {
            const file = signedFile(req, res, ctx, 'get');
            if (!file) return;
            const bytes = storage.readBytes(file);
            if (!bytes) {
                sendError(res, 404, 'FILE_NOT_FOUND', 'no bytes were uploaded');
                return;
            }
            serve(req, res, file, bytes);
        },
    },
    route('GET', '/api/me/features', (req, res, ctx, userId) => {
        sendJson(res, 200, { features: store.storeOf(ctx.state).userFeatures.get(userId) ?? {} });
    }),
    route('GET', '/api/chat-wallpapers', (req, res, ctx) => {
        sendJson(res, 200, wallpapers.libraryOf(ctx.state, scopeOf(req)));
    }),
];
