'use strict';

// The object storage of the reference server: the bytes of uploaded files on
// its own disk, reached through signed addresses that need no credentials
// (the signature is the credential, as with a real storage's presigned URLs).
// An address names one file and one operation (put or get) until it expires;
// download addresses also name the user they were signed for.

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { storeOf, ChatError } = require('./chat_store');

const SECRET = crypto.randomBytes(32);
const UPLOAD_TTL_MS = 15 * 60 * 1000;
const DOWNLOAD_TTL_MS = 10 * 60 * 1000;

let folder = null;

// One folder per server process, made on first use and removed when it exits.
function storageFolder() {
    if (!folder) {
        folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillo-storage-'));
        const made = folder;
        process.on('exit', () => fs.rmSync(made, { recursive: true, force: true }));
    }
    return folder;
}

function signature(op, fileId, user, exp) {
    return crypto.createHmac('sha256', SECRET).update(`${op}|${fileId}|${user}|${exp}`).digest('hex');
}

function signedAddress(origin, op, fileId, user, ttlMs) {
    const exp = Date.now() + ttlMs;
    const query = new URLSearchParams({ op, user, exp: String(exp), sig: signature(op, fileId, user, exp) });
    return { url: `${origin}/files/${encodeURIComponent(fileId)}?${query}`, expiresAt: new Date(exp).toISOString() };
}

// Whether the request's address is one this server signed for `op` and has not expired.
function verify(req, op) {
    const user = req.query.get('user') ?? '';
    const exp = req.query.get('exp') ?? '';
    const sig = req.query.get('sig') ?? '';
    if (req.query.get('op') !== op || !/^\d+$/.test(exp) || Number(exp) < Date.now()) return false;
    const expected = Buffer.from(signature(op, req.params.fileId, user, exp), 'utf8');
    const given = Buffer.from(sig, 'utf8');
    return given.length === expected.length && crypto.timingSafeEqual(given, expected);
}

function fileOf(state, fileId) {
    const file = storeOf(state).files.get(fileId);
    if (!file) throw new ChatError(404, 'FILE_NOT_FOUND', `no file ${fileId}`);
    return file;
}

function uploadTicket(state, file, origin) {
    const { url, expiresAt } = signedAddress(origin, 'put', file.id, file.ownerId ?? '', UPLOAD_TTL_MS);
    return { method: 'PUT', url, headers: { 'content-type': file.contentType }, expiresAt };
}

function downloadAddress(state, fileId, userId, origin) {
    fileOf(state, fileId);
    return signedAddress(origin, 'get', fileId, userId, DOWNLOAD_TTL_MS);
}

function writeBytes(file, bytes) {
    if (!file.diskName) file.diskName = crypto.randomUUID();
    fs.writeFileSync(path.join(storageFolder(), file.diskName), bytes);
    file.storedSize = bytes.length;
}

// The stored bytes, or null when none were uploaded.
function readBytes(file) {
    if (!file.diskName) return null;
    try {
        return fs.readFileSync(path.join(storageFolder(), file.diskName));
    } catch {
        return null;
    }
}

module.exports = { uploadTicket, downloadAddress, verify, fileOf, writeBytes, readBytes };
