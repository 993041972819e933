'use strict';

// Sign-up and password recovery (lib/sign_up.js), and the test routes that
// set a scope's modes and read the codes a number was sent.

const signUp = require('../lib/sign_up');
const { scopeOf } = require('../lib/scopes');
const { sendJson, sendError, jsonBody } = require('../lib/http');

function answer(res, { status, body }) {
    sendJson(res, status, body);
}

module.exports = [
    {
        method: 'POST',
        path: '/api/auth/register/otp',
        handle: (req, res, ctx) => {
            // Only test and demo runs get the code back.
            const withDebugCode = ctx.state.demo || scopeOf(req) !== '';
            answer(res, signUp.sendRegisterOtp(ctx.state, scopeOf(req), jsonBody(req), { withDebugCode }));
        },
    },
    {
        method: 'POST',
        path: '/api/auth/register',
        handle: (req, res, ctx) => answer(res, signUp.register(ctx.state, jsonBody(req))),
    },
    {
        method: 'POST',
        path: '/api/auth/password/forgot',
        handle: (req, res, ctx) =>
            answer(res, signUp.forgotPassword(ctx.state, scopeOf(req), jsonBody(req), { demo: ctx.state.demo })),
    },
    {
        method: 'POST',
        path: '/api/auth/password/reset',
        handle: (req, res, ctx) => answer(res, signUp.resetPassword(ctx.state, scopeOf(req), jsonBody(req))),
    },
    {
        // { scope, registerOtp?, forgot?, reset? }
        method: 'POST',
        path: '/__admin/sign-up-modes',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            if (typeof body.scope !== 'string' || body.scope === '') {
                sendError(res, 400, 'BAD_MODES', 'scope must be a non-empty text');
                return;
            }
            const problem = signUp.setModes(ctx.state, body.scope, body);
            if (problem) {
                sendError(res, 400, 'BAD_MODES', problem);
                return;
            }
            sendJson(res, 200, {});
        },
    },
    {
        // { purpose: "register" | "reset", country, phoneNumber } → { code }
        method: 'POST',
        path: '/__admin/otp-code',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            const code = signUp.latestCode(ctx.state, body);
            if (!code) {
                sendError(res, 404, 'NO_CODE', 'no code was sent to that number');
                return;
            }
            sendJson(res, 200, { code });
        },
    },
];
