'use strict';

// The voice meeting endpoints a group's meeting side drives, over the
// meetings of lib/calls_meetings.js: the start, the leave, and the owner's
// and admins' review, mute-all, removal and end, each raising its socket
// event to the group's members ("meeting:me" to its target only). No media
// runs: a connection is a record that nothing dials.
//
// GET /__admin/meetings/:meetingId answers the meeting with every member's
// status and the list of leaves (user ids in order).

const crypto = require('crypto');
const store = require('../lib/chat_store');
const world = require('../lib/calls_meetings');
const { notifyUsers } = require('../lib/chat_realtime');
const { route, bodyOf, sendJson, sendError } = require('../lib/chat_http');
const { sendEmpty } = require('../lib/http');

function isManager(group, userId) {
    const role = group.members.get(userId)?.role;
    return role === 'OWNER' || role === 'ADMIN';
}

function upper(value, fallback) {
    return typeof value === 'string' && value ? value.toUpperCase() : fallback;
}

// The meeting and its group, for a member of the group; null (answered)
// otherwise. With `manager`, only for the group's owner or an admin.
function meetingFor(req, res, ctx, userId, manager) {
    const meeting = world.worldOf(ctx.state).meetings.get(req.params.meetingId);
    if (!meeting) {
        sendError(res, 404, 'MEETING_NOT_FOUND', 'no such meeting');
        return null;
    }
    const group = store.groupOf(ctx.state, meeting.conversationId, userId);
    if (manager && !isManager(group, userId)) {
        sendError(res, 403, 'FORBIDDEN', 'only the owner or an admin may do this');
        return null;
    }
    return { meeting, group };
}

function membersOf(group) {
    return [...group.members.keys()];
}

// Each member sees the meeting with its own state.
function announceUpdate(ctx, group, meeting) {
    for (const memberId of membersOf(group))
        notifyUsers(ctx, [memberId], 'meeting:updated', { conversationId: group.id, meeting: world.meetingJson(meeting, memberId) });
}

function announceQueue(ctx, group, meeting) {
    const joinRequests = [...meeting.members.values()].filter((status) => status === 'REQUESTED').length;
    meeting.joinRequestCount = joinRequests;
    notifyUsers(ctx, membersOf(group), 'meeting:queue', { conversationId: group.id, meetingId: meeting.id, joinRequests, raisedHands: 0 });
}

function tell(ctx, group, meeting, targetId, action) {
    notifyUsers(ctx, [targetId], 'meeting:me', { conversationId: group.id, meetingId: meeting.id, action });
}

module.exports = [
    route('POST', '/api/meetings', (req, res, ctx, userId) => {
        const body = bodyOf(req);
        const group = store.groupOf(ctx.state, String(body.conversationId ?? ''), userId);
        if (!isManager(group, userId)) {
            sendError(res, 403, 'FORBIDDEN', 'only the owner or an admin may start a meeting');
            return;
        }
        if (group.lockedAt) {
            sendError(res, 403, 'GROUP_LOCKED', 'the group is locked');
            return;
        }
        const activity = world.groupActivityOf(ctx.state, group.id, userId);
        if (activity.activeMeeting) {
            sendJson(res, 409, { code: 'MEETING_RUNNING', message: 'a meeting is already running', meetingId: activity.activeMeeting.id });
            return;
        }
        if (activity.activeCall) {
            sendJson(res, 409, { code: 'CALL_RUNNING', message: 'a call is running in this group' });
            return;
        }
        const meeting = world.seedMeeting(ctx.state, {
            conversationId: group.id,
            joinMode: upper(body.joinMode, 'FREE'),
            speakMode: upper(body.speakMode, 'FREE'),
            startedBy: { id: userId },
            messageId: crypto.randomUUID(),
            participantCount: 1,
            members: { [userId]: 'JOINED' },
        });
        meeting.leaves = [];
        announceUpdate(ctx, group, meeting);
        sendJson(res, 201, { meeting: world.meetingJson(meeting, userId), connection: world.connectionOf(meeting, userId) });
    }),
    route('POST', '/api/meetings/:meetingId/leave', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, false);
        if (!found) return;
        const { meeting } = found;
        if (meeting.members.get(userId) === 'JOINED') meeting.participantCount = Math.max(0, meeting.participantCount - 1);
        meeting.members.set(userId, 'LEFT');
        (meeting.leaves ??= []).push(userId);
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/join-requests/:userId', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (meeting.members.get(target) !== 'REQUESTED') {
            sendError(res, 404, 'JOIN_REQUEST_NOT_FOUND', 'no such join request');
            return;
        }
        const approve = bodyOf(req).approve === true;
        meeting.members.set(target, approve ? 'APPROVED' : 'REJECTED');
        tell(ctx, group, meeting, target, approve ? 'JOIN_APPROVED' : 'JOIN_REJECTED');
        announceQueue(ctx, group, meeting);
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/mute-all', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        meeting.speakMode = 'REQUEST';
        notifyUsers(ctx, membersOf(group), 'meeting:muted-all', { conversationId: group.id, meetingId: meeting.id });
        sendJson(res, 200, world.meetingJson(meeting, userId));
    }),
    route('DELETE', '/api/meetings/:meetingId/participants/:userId', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (meeting.members.get(target) === 'JOINED') meeting.participantCount = Math.max(0, meeting.participantCount - 1);
        meeting.members.set(target, 'REMOVED');
        tell(ctx, group, meeting, target, 'REMOVED');
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/end', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        meeting.status = 'ENDED';
        notifyUsers(ctx, membersOf(group), 'meeting:ended', {
            conversationId: group.id,
            meetingId: meeting.id,
            messageId: meeting.messageId,
            durationSec: 0,
            participantCount: meeting.participantCount,
        });
        sendEmpty(res);
    }),
    {
        method: 'GET',
        path: '/__admin/meetings/:meetingId',
        handle: (req, res, ctx) => {
            const meeting = world.worldOf(ctx.state).meetings.get(req.params.meetingId);
            if (!meeting) {
                sendError(res, 404, 'MEETING_NOT_FOUND', 'no such meeting');
                return;
            }
            sendJson(res, 200, {
                id: meeting.id,
                status: meeting.status,
                speakMode: meeting.speakMode,
                joinMode: meeting.joinMode,
                participantCount: meeting.participantCount,
                members: Object.fromEntries(meeting.members),
                leaves: meeting.leaves ?? [],
            });
        },
    },
];
