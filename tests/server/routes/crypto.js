'use strict';

const { handshake } = require('../lib/crypto');
const { sendJson, sendError, jsonBody } = require('../lib/http');

const DEFAULT_TTL_SECONDS = 3600;

module.exports = [
    {
        method: 'POST',
        path: '/api/crypto/handshake',
        handle: (req, res, ctx) => {
            const body = jsonBody(req);
            if (!body || typeof body !== 'object' || body.v !== 1) {
                sendError(res, 400, 'ENC_UNSUPPORTED_VERSION', 'Handshake version must be 1');
                return;
            }
            const made = handshake(body.clientPub, {
                ttlSeconds: req.rule?.ttlSeconds ?? DEFAULT_TTL_SECONDS,
                fault: req.rule?.fault,
            });
            if (!made) {
                sendError(res, 400, 'ENC_BAD_CLIENT_KEY', 'clientPub must be a 32-byte base64 value');
                return;
            }
            ctx.state.data.encSessions.set(made.session.kid, made.session);
            sendJson(res, 200, made.answer);
        },
    },
];
