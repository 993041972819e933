'use strict';

// The check-in endpoints of groups, and the test routes of meetings and
// check-ins (the meetings' own endpoints are routes/meetings.js, the calls
// lib/calls.js and routes/calls.js):
//
// POST /__admin/calls-meetings/seed with any of
//   calls: [{ id?, conversationId, initiatorId?, type?, mode? ("SFU"), status? ("ACTIVE"),
//             participants?: [{ userId, status? ("JOINED") }] }]
//   meetings: [{ id?, conversationId, status? ("ONGOING"), joinMode? ("FREE" or "APPROVAL"),
//                startedBy?, participantCount?, joinRequestCount?, participants?, members?: { userId: status },
//                hands?: [userId] (raised in that order) }]
//   checkins: [{ groupId, userId, checkinDate (YYYY-MM-DD), streak? }]
//   checkinZones: { groupId: zone name or null (no zone in the answers) }
//   checkinAnswers: [{ groupId, endpoint ('status', 'checkin' or 'calendar'), status?, body }]
//     answered instead of the real one until the reset
// answers { calls: [id], meetings: [id] }.
// POST /__admin/calls/:id with status and/or participants changes a call.

const store = require('../lib/chat_store');
const world = require('../lib/calls_meetings');
const calls = require('../lib/calls');
const { route, queryText, sendJson, sendError } = require('../lib/chat_http');
const { jsonBody } = require('../lib/http');
const { scopeOf } = require('../lib/scopes');

function seed(state, body) {
    const answer = { calls: [], meetings: [] };
    for (const given of body.calls ?? []) answer.calls.push(calls.seedCall(state, given).id);
    for (const given of body.meetings ?? []) answer.meetings.push(world.seedMeeting(state, given).id);
    for (const given of body.checkins ?? []) world.seedCheckin(state, given);
    for (const [groupId, zone] of Object.entries(body.checkinZones ?? {})) world.worldOf(state).zones.set(groupId, zone);
    for (const given of body.checkinAnswers ?? []) {
        world.worldOf(state).checkinAnswers.set(`${given.groupId}:${given.endpoint}`, { status: given.status ?? 200, body: given.body ?? {} });
    }
    return answer;
}

// A test-set answer for the endpoint, sent when there is one.
function answerSet(res, ctx, groupId, endpoint) {
    const set = world.checkInAnswerOf(ctx.state, groupId, endpoint);
    if (!set) return false;
    sendJson(res, set.status, set.body);
    return true;
}

module.exports = [
    route('GET', '/api/groups/:groupId/checkins/me', (req, res, ctx, userId) => {
        store.groupOf(ctx.state, req.params.groupId, userId);
        if (answerSet(res, ctx, req.params.groupId, 'status')) return;
        sendJson(res, 200, world.checkInStatus(ctx.state, scopeOf(req), req.params.groupId, userId));
    }),
    route('GET', '/api/groups/:groupId/checkins/me/calendar', (req, res, ctx, userId) => {
        store.groupOf(ctx.state, req.params.groupId, userId);
        if (answerSet(res, ctx, req.params.groupId, 'calendar')) return;
        const month = queryText(req, 'month');
        sendJson(res, 200, world.checkInCalendar(ctx.state, scopeOf(req), req.params.groupId, userId, month));
    }),
    route('POST', '/api/groups/:groupId/checkins', (req, res, ctx, userId) => {
        store.groupOf(ctx.state, req.params.groupId, userId);
        if (answerSet(res, ctx, req.params.groupId, 'checkin')) return;
        const record = world.checkIn(ctx.state, scopeOf(req), req.params.groupId, userId);
        if (!record) {
            sendError(res, 409, 'ALREADY_CHECKED_IN', 'already checked in today');
            return;
        }
        sendJson(res, 201, record);
    }),
    {
        method: 'POST',
        path: '/__admin/calls-meetings/seed',
        handle: (req, res, ctx) => sendJson(res, 200, seed(ctx.state, jsonBody(req) ?? {})),
    },
    {
        method: 'POST',
        path: '/__admin/calls/:callId',
        handle: (req, res, ctx) => {
            const call = calls.updateCall(ctx.state, req.params.callId, jsonBody(req) ?? {});
            if (!call) {
                sendError(res, 404, 'CALL_NOT_FOUND', 'no such call');
                return;
            }
            sendJson(res, 200, calls.callJson(ctx.state, call));
        },
    },
];
