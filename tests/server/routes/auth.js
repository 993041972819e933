'use strict';

const auth = require('../lib/auth');
const { sendJson, sendError, jsonBody } = require('../lib/http');

module.exports = [
    {
        method: 'POST',
        path: '/api/auth/refresh',
        handle: (req, res, ctx) => {
            const body = jsonBody(req);
            const answer = auth.refresh(ctx.state, body?.refreshToken);
            if (!answer) {
                sendError(res, 401, 'INVALID_REFRESH_TOKEN', 'Refresh token is invalid or expired');
                return;
            }
            sendJson(res, 200, answer);
        },
    },
];
