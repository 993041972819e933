'use strict';

const { seal, httpResponseLabel } = require('./crypto');

// Every answer, errors included, is JSON so that clients parse one shape. The
// answer to a sealed request is sealed too, unless a test asks for plaintext.
// `labelStatus` (tests only) seals under another status than the one sent,
// as if the status had been changed on the way.
function sendJson(res, status, body, { labelStatus = status } = {}) {
    const text = Buffer.from(JSON.stringify(body), 'utf8');
    const enc = res.quilloEnc;
    if (enc && !res.quilloPlaintext) {
        const labelText = httpResponseLabel(enc.session.kid, enc.method, enc.path, enc.requestId, labelStatus);
        const sealed = seal(text, labelText, enc.session.serverToClient);
        res.writeHead(status, {
            'Content-Type': 'application/octet-stream',
            'Content-Length': sealed.length,
            'x-enc': '1',
        });
        res.end(sealed);
        return;
    }
    res.writeHead(status, {
        'Content-Type': 'application/json; charset=utf-8',
        'Content-Length': text.length,
    });
    res.end(text);
}

function sendError(res, status, code, message) {
    sendJson(res, status, { code, message });
}

function sendEmpty(res, status = 204) {
    res.writeHead(status);
    res.end();
}

// The request body parsed as JSON; undefined when empty, null when not JSON.
function jsonBody(req) {
    if (!req.body || req.body.length === 0) return undefined;
    try {
        return JSON.parse(req.body.toString('utf8'));
    } catch {
        return null;
    }
}

module.exports = { sendJson, sendError, sendEmpty, jsonBody };
