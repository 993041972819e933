'use strict';

// Reports of users and groups to the operators.
//
// POST /api/reports { targetUserId, reason, description? } and
// POST /api/reports/groups { conversationId, reason, description? }: the
// target must exist (a group only for its members), `reason` is one of
// REASONS and `description`, when present, a text of at most 1000
// user-perceived characters; 400 VALIDATION_ERROR otherwise. Both answer
// 201 { ok: true } and keep the body as received.
// GET /__admin/reports answers { users: [...], groups: [...] }, each entry
// { reporterId, body } in arrival order.

const store = require('../lib/chat_store');
const { route, bodyOf, sendJson } = require('../lib/chat_http');
const { jsonBody } = require('../lib/http');

const REASONS = ['SPAM', 'INAPPROPRIATE_CONTENT', 'FRAUD', 'HARASSMENT', 'IMPERSONATION', 'OTHER'];
const MAX_DESCRIPTION = 1000;
const perData = new WeakMap();

function reportsOf(state) {
    let reports = perData.get(state.data);
    if (!reports) {
        reports = { users: [], groups: [] };
        perData.set(state.data, reports);
    }
    return reports;
}

function invalid(message) {
    return new store.ChatError(400, 'VALIDATION_ERROR', message);
}

function characterCount(text) {
    if (typeof Intl !== 'undefined' && typeof Intl.Segmenter === 'function') {
        let count = 0;
        for (const _ of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) count += 1;
        return count;
    }
    return [...text].length;
}

function checkReason(body) {
    if (!REASONS.includes(body.reason)) throw invalid('reason must be one of ' + REASONS.join(', '));
    if (body.description === undefined) return;
    if (typeof body.description !== 'string') throw invalid('description must be a text');
    if (characterCount(body.description) > MAX_DESCRIPTION) {
        throw invalid(`description can be at most ${MAX_DESCRIPTION} characters`);
    }
}

module.exports = [
    route('POST', '/api/reports', (req, res, ctx, userId) => {
        const body = bodyOf(req);
        if (typeof body.targetUserId !== 'string' || body.targetUserId === '') throw invalid('targetUserId is required');
        store.userOf(ctx.state, body.targetUserId);
        checkReason(body);
        reportsOf(ctx.state).users.push({ reporterId: userId, body: jsonBody(req) });
        sendJson(res, 201, { ok: true });
    }),
    route('POST', '/api/reports/groups', (req, res, ctx, userId) => {
        const body = bodyOf(req);
        if (typeof body.conversationId !== 'string' || body.conversationId === '') {
            throw invalid('conversationId is required');
        }
        const conversation = store.memberConversation(ctx.state, body.conversationId, userId);
        if (conversation.type !== 'GROUP') throw invalid('not a group');
        checkReason(body);
        reportsOf(ctx.state).groups.push({ reporterId: userId, body: jsonBody(req) });
        sendJson(res, 201, { ok: true });
    }),
    {
        method: 'GET',
        path: '/__admin/reports',
        handle: (req, res, ctx) => sendJson(res, 200, reportsOf(ctx.state)),
    },
];
