'use strict';

// The call endpoints over lib/calls.js, and their test routes:
//
// POST /__admin/calls/:callId/ring-timeout {ms}: the call's ring time-out
//   starts again, `ms` from now (shorter or longer than the 45 s).
// POST /__admin/calls/:callId/hold {action} ("join", "reject", "connected",
//   "leave"): that request on the call waits for
// POST /__admin/calls/:callId/release {action}; answers {released}.
// POST /__admin/calls/:callId/fail: the call FAILED, announced to both users.
// POST /__admin/calls/:callId/end {status? ("ENDED"), reason? ("ENDED")}: the
//   call ends so, "call:ended" to every participant.
// A group call's ring time-out is each ringing invitation's: MISSED `ms`
//   from now.
// POST /__admin/calls/ice-servers {scope, iceServers}: the scope's list.
// (POST /__admin/calls/:callId, the change of a seeded call or of a call's
// connectedAt, stays with the seed in routes/calls_meetings.js.)

const calls = require('../lib/calls');
const groupCalls = require('../lib/group_calls');
const { route, bodyOf, sendJson, sendError } = require('../lib/chat_http');
const { jsonBody } = require('../lib/http');
const { scopeOf } = require('../lib/scopes');

function adminCall(res, ctx, callId) {
    const call = calls.callsOf(ctx.state).get(callId);
    if (!call) sendError(res, 404, 'CALL_NOT_FOUND', 'no such call');
    return call ?? null;
}

module.exports = [
    route('POST', '/api/calls', (req, res, ctx, userId) => {
        const created = calls.createCall(ctx, userId, bodyOf(req));
        if (created.conflict) {
            sendJson(res, 409, { code: 'CALL_RUNNING', message: 'A call is already running in this conversation', callId: created.conflict.id });
            return;
        }
        if (created.connection) {
            sendJson(res, 200, { call: calls.callJson(ctx.state, created.call), connection: created.connection });
            return;
        }
        const { call, busy } = created;
        sendJson(res, 200, { call: calls.callJson(ctx.state, call), connection: calls.connectionOf(ctx.state, scopeOf(req)) });
        // The caller learns of the busy peer after the create's answer (also
        // when it went unread).
        if (busy) res.once('close', () => setImmediate(() => calls.rejectBusy(ctx, call)));
    }),
    route('GET', '/api/calls/ice-servers', (req, res, ctx) => {
        sendJson(res, 200, { iceServers: calls.iceServersOf(ctx.state, scopeOf(req)) });
    }),
    route('GET', '/api/calls/:callId', (req, res, ctx, userId) => {
        sendJson(res, 200, calls.callJson(ctx.state, calls.readableCall(ctx.state, req.params.callId, userId)));
    }),
    route('POST', '/api/calls/:callId/join', async (req, res, ctx, userId) => {
        const readable = calls.readableCall(ctx.state, req.params.callId, userId);
        if (groupCalls.isGroupCall(readable)) {
            groupCalls.runningGroupCall(ctx.state, req.params.callId, userId);
            await calls.waitIfHeld(ctx.state, req.params.callId, 'join');
            const joined = groupCalls.joinGroupCall(ctx, readable, userId);
            sendJson(res, 200, { call: calls.callJson(ctx.state, joined.call), connection: joined.connection });
            return;
        }
        calls.participantCall(ctx.state, req.params.callId, userId);
        await calls.waitIfHeld(ctx.state, req.params.callId, 'join');
        const call = calls.joinCall(ctx, req.params.callId, userId);
        sendJson(res, 200, { call: calls.callJson(ctx.state, call), connection: calls.connectionOf(ctx.state, scopeOf(req)) });
    }),
    route('POST', '/api/calls/:callId/reject', async (req, res, ctx, userId) => {
        const found = calls.participantCall(ctx.state, req.params.callId, userId);
        await calls.waitIfHeld(ctx.state, req.params.callId, 'reject');
        const call = groupCalls.isGroupCall(found)
            ? groupCalls.rejectGroupCall(ctx, found, userId)
            : calls.rejectCall(ctx, req.params.callId, userId);
        sendJson(res, 200, { call: calls.callJson(ctx.state, call) });
    }),
    route('POST', '/api/calls/:callId/connected', async (req, res, ctx, userId) => {
        calls.participantCall(ctx.state, req.params.callId, userId);
        await calls.waitIfHeld(ctx.state, req.params.callId, 'connected');
        sendJson(res, 200, calls.markConnected(ctx, req.params.callId, userId));
    }),
    route('POST', '/api/calls/:callId/leave', async (req, res, ctx, userId) => {
        calls.participantCall(ctx.state, req.params.callId, userId);
        // The body's durationSec is the client's view; the server keeps its own.
        await calls.waitIfHeld(ctx.state, req.params.callId, 'leave');
        const found = calls.participantCall(ctx.state, req.params.callId, userId);
        const call = groupCalls.isGroupCall(found)
            ? groupCalls.leaveGroupCall(ctx, found, userId)
            : calls.leaveCall(ctx, req.params.callId, userId);
        sendJson(res, 200, { call: calls.callJson(ctx.state, call) });
    }),
    route('POST', '/api/calls/:callId/invite', (req, res, ctx, userId) => {
        const call = groupCalls.inviteToGroupCall(ctx, req.params.callId, userId, bodyOf(req));
        sendJson(res, 200, calls.callJson(ctx.state, call));
    }),
    {
        method: 'POST',
        path: '/__admin/calls/ice-servers',
        handle: (req, res, ctx) => {
            const body = jsonBody(req) ?? {};
            calls.setIceServers(ctx.state, String(body.scope ?? ''), body.iceServers);
            sendJson(res, 200, { iceServers: calls.iceServersOf(ctx.state, String(body.scope ?? '')) });
        },
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId/ring-timeout',
        handle: (req, res, ctx) => {
            const call = adminCall(res, ctx, req.params.callId);
            if (!call) return;
            const ms = Number((jsonBody(req) ?? {}).ms);
            if (!Number.isFinite(ms) || ms < 0) {
                sendError(res, 400, 'VALIDATION_ERROR', 'ms must be a number of milliseconds');
                return;
            }
            if (groupCalls.isGroupCall(call)) groupCalls.shortenInvitations(ctx, call, ms);
            else calls.startRing(ctx, call.id, ms);
            sendJson(res, 200, { callId: call.id, ms });
        },
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId/hold',
        handle: (req, res, ctx) => {
            if (!adminCall(res, ctx, req.params.callId)) return;
            calls.hold(ctx.state, req.params.callId, String((jsonBody(req) ?? {}).action ?? ''));
            sendJson(res, 200, {});
        },
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId/release',
        handle: (req, res, ctx) => {
            const released = calls.release(ctx.state, req.params.callId, String((jsonBody(req) ?? {}).action ?? ''));
            sendJson(res, 200, { released });
        },
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId/end',
        handle: (req, res, ctx) => {
            const call = adminCall(res, ctx, req.params.callId);
            if (!call) return;
            const body = jsonBody(req) ?? {};
            calls.cancelRing(ctx.state, call.id);
            groupCalls.endGroupCall(ctx, call, String(body.status ?? 'ENDED'), String(body.reason ?? 'ENDED'));
            sendJson(res, 200, calls.callJson(ctx.state, call));
        },
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId/fail',
        handle: (req, res, ctx) => {
            const call = calls.failCall(ctx, req.params.callId);
            if (!call) {
                sendError(res, 404, 'CALL_NOT_FOUND', 'no such call');
                return;
            }
            sendJson(res, 200, calls.callJson(ctx.state, call));
        },
    },
];
