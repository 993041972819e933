'use strict';

// Groups: creating one, its settings (the members hear "conversation:updated"),
// its member pages and its feature flags.

const store = require('../lib/chat_store');
const calls = require('../lib/calls');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, queryText, sendJson } = require('../lib/chat_http');

module.exports = [
    route('POST', '/api/groups', (req, res, ctx, userId) => {
        const group = store.createGroup(ctx.state, userId, bodyOf(req));
        for (const memberId of group.members.keys()) {
            const conversation = store.detail(ctx.state, group, memberId);
            notifyUsers(ctx, [memberId], 'conversation:new', { id: group.id, conversationId: group.id, conversation });
        }
        sendJson(res, 201, store.detail(ctx.state, group, userId));
    }),
    route('PATCH', '/api/groups/:groupId/settings', (req, res, ctx, userId) => {
        const group = store.updateGroupSettings(ctx.state, req.params.groupId, userId, bodyOf(req));
        const conversation = { id: group.id, type: group.type, lockedAt: group.lockedAt, ...group.settings };
        notifyUsers(ctx, [...group.members.keys()], 'conversation:updated', { id: group.id, conversation });
        sendJson(res, 200, store.detail(ctx.state, group, userId));
    }),
    // Filters: "q", "online=true" (members with a live socket) and
    // "notInCall" (a call id: its JOINED people left out). Each item carries
    // its part in the group's running call.
    route('GET', '/api/groups/:groupId/members', (req, res, ctx, userId) => {
        const group = store.groupOf(ctx.state, req.params.groupId, userId);
        const query = {
            q: queryText(req, 'q'),
            cursor: queryText(req, 'cursor'),
            limit: queryText(req, 'limit'),
            online: queryText(req, 'online') === 'true',
        };
        const notInCall = queryText(req, 'notInCall');
        if (notInCall) {
            const call = calls.callsOf(ctx.state).get(notInCall);
            const joined = call && call.conversationId === group.id ? call.participants.filter((p) => p.status === 'JOINED') : [];
            query.excluded = new Set(joined.map((p) => p.userId));
        }
        const running = [...calls.callsOf(ctx.state).values()].find(
            (c) => c.conversationId === group.id && String(c.mode ?? '').toUpperCase() === 'SFU' && !calls.isClosed(c),
        );
        if (running) {
            query.callEntryOf = (memberId) => {
                const entry = running.participants.find((p) => p.userId === memberId);
                return entry ? { status: entry.status, invitedAt: entry.invitedAt ?? null } : null;
            };
        }
        sendJson(res, 200, store.groupMembers(ctx.state, req.params.groupId, userId, query));
    }),
    // The raw flags as seeded: { name: { effective, ... } }.
    route('GET', '/api/groups/:groupId/features', (req, res, ctx, userId) => {
        const group = store.groupOf(ctx.state, req.params.groupId, userId);
        sendJson(res, 200, { groupId: group.id, features: store.storeOf(ctx.state).groupFeatures.get(group.id) ?? {} });
    }),
];
