'use strict';

// Counting a scope's requests in flight, for tests that check how many of
// one kind a client keeps open at once (outside /api/).
//
// POST /__admin/in-flight { scope, method?, pathPrefix } starts counting anew;
// GET /__admin/in-flight?scope=... answers { current, peak, total, events:
// [{ event: 'start' | 'end', path }] }.

const { sendEmpty, sendJson, sendError, jsonBody } = require('../lib/http');
const { watchInFlight, inFlightOf } = require('../lib/scopes');

module.exports = [
    {
        method: 'POST',
        path: '/__admin/in-flight',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            if (typeof body.scope !== 'string' || body.scope === '' || typeof body.pathPrefix !== 'string') {
                sendError(res, 400, 'BAD_WATCH', 'scope and pathPrefix are required');
                return;
            }
            watchInFlight(ctx.state, body.scope, body);
            sendEmpty(res, 204);
        },
    },
    {
        method: 'GET',
        path: '/__admin/in-flight',
        handle: (req, res, ctx) => {
            sendJson(res, 200, inFlightOf(ctx.state, req.query.get('scope') ?? ''));
        },
    },
];
