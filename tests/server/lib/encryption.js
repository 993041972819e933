'use strict';

// Opens sealed requests and marks their answers for sealing. A request is
// sealed when it names a session in X-Enc-Kid; plaintext requests are served
// as they are, so clients built without a keyring still work.

const { httpRequestLabel, open, EnvelopeError } = require('./crypto');

const PLAINTEXT_PREFIXES = ['/api/crypto/', '/api/admin/', '/api/platform/', '/api/legal/'];
const TIMESTAMP_WINDOW_SECONDS = 300;

function isPlaintextPath(pathname) {
    return PLAINTEXT_PREFIXES.some((prefix) => pathname.startsWith(prefix)) || pathname === '/health' || pathname.startsWith('/docs');
}

function header(req, name) {
    const value = req.headers[name];
    return typeof value === 'string' ? value : undefined;
}

// Returns { body: Buffer } for the handler, or { error: [status, code, message] }
// to answer instead. Sets res.quilloEnc once the answer can be sealed.
function openRequest(state, req, res, raw) {
    const kid = header(req, 'x-enc-kid');
    if (kid === undefined) return { body: raw, sealed: false };
    const session = state.data.encSessions.get(kid);
    if (!session || session.expiresAtMs <= Date.now()) {
        return { error: [401, 'ENC_KEY_EXPIRED', 'Encryption session expired or unknown'] };
    }
    const requestId = header(req, 'x-request-id');
    if (!requestId) return { error: [400, 'ENC_BAD_REQUEST', 'Sealed request has no X-Request-Id'] };
    res.quilloEnc = { session, method: req.method, path: req.pathname, requestId };
    if (session.seenRequestIds.has(requestId)) {
        return { error: [409, 'ENC_REPLAY', 'Request id was already used'] };
    }
    let body = Buffer.alloc(0);
    if (raw.length > 0) {
        const timestamp = header(req, 'x-enc-ts');
        const seconds = Number(timestamp);
        if (!/^\d+$/.test(timestamp ?? '') || Math.abs(seconds - Date.now() / 1000) > TIMESTAMP_WINDOW_SECONDS) {
            return { error: [409, 'ENC_REPLAY', 'Request timestamp is missing or outside the window'] };
        }
        try {
            body = open(raw, httpRequestLabel(kid, req.method, req.pathname, requestId, timestamp), session.clientToServer);
        } catch (err) {
            if (err instanceof EnvelopeError) return { error: [400, 'ENC_BAD_ENVELOPE', err.message] };
            throw err;
        }
    }
    session.seenRequestIds.add(requestId);
    return { body, sealed: true };
}

module.exports = { isPlaintextPath, openRequest };
