'use strict';

// Sign-in and its country list, and the test routes that make accounts and
// set a scope's sign-in modes (lib/sign_in.js).

const signIn = require('../lib/sign_in');
const { scopeOf } = require('../lib/scopes');
const { sendJson, sendError, jsonBody } = require('../lib/http');

module.exports = [
    {
        method: 'POST',
        path: '/api/auth/login',
        handle: (req, res, ctx) => {
            const { status, body } = signIn.login(ctx.state, scopeOf(req), jsonBody(req));
            sendJson(res, status, body);
        },
    },
    {
        method: 'GET',
        path: '/api/auth/countries',
        handle: (req, res, ctx) => sendJson(res, 200, signIn.countriesFor(ctx.state, scopeOf(req))),
    },
    {
        // { country, phoneNumber, password, displayName?, userId? } → { userId }
        method: 'POST',
        path: '/__admin/accounts',
        handle: (req, res, ctx) => {
            const body = jsonBody(req);
            if (!body || typeof body.country !== 'string' || typeof body.phoneNumber !== 'string' ||
                typeof body.password !== 'string') {
                sendError(res, 400, 'BAD_ACCOUNT', 'country, phoneNumber and password must be texts');
                return;
            }
            sendJson(res, 200, { userId: signIn.createAccount(ctx.state, body) });
        },
    },
    {
        // { scope, login?, countries?, invalidMessage? }
        method: 'POST',
        path: '/__admin/sign-in-modes',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            if (typeof body.scope !== 'string' || body.scope === '') {
                sendError(res, 400, 'BAD_MODES', 'scope must be a non-empty text');
                return;
            }
            const problem = signIn.setModes(ctx.state, body.scope, body);
            if (problem) {
                sendError(res, 400, 'BAD_MODES', problem);
                return;
            }
            sendJson(res, 200, {});
        },
    },
];
