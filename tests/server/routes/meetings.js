'use strict';

// The voice meeting endpoints over the meetings of lib/calls_meetings.js,
// each raising its socket event to the group's members ("meeting:me" to its
// target only, "meeting:queue" to the owner and admins). A meeting's audio
// room is on the SFU (lib/meeting_rooms.js): a start or a join hands out a
// token for it, and the routes change publish rights, hands, mutes and
// removals there.
//
// Access: every route needs a member of the meeting's group. The review,
// mute, removal, invite to speak, end, settings and mute-all need the group's
// owner or an admin; an admin acting on the owner or another admin gets 403.
//
// GET /__admin/meetings/:meetingId answers the meeting with every member's
// status and the list of leaves (user ids in order); POST to it with
// { maxParticipants } sets how many may join.

const store = require('../lib/chat_store');
const world = require('../lib/calls_meetings');
const rooms = require('../lib/meeting_rooms');
const { notifyUsers, announceNewMessage } = require('../lib/chat_realtime');
const { route, bodyOf, queryText, sendJson, sendError } = require('../lib/chat_http');
const { sendEmpty, jsonBody } = require('../lib/http');
const { nowMs } = require('../lib/test_clock');
const { scopeOf } = require('../lib/scopes');

const DEFAULT_PAGE = 50;
const MAX_PAGE = 100;

function upper(value, fallback) {
    return typeof value === 'string' && value ? value.toUpperCase() : fallback;
}

const nowOf = (req, ctx) => nowMs(ctx.state, scopeOf(req));

// The meeting and its group, for a member of the group; null (answered)
// otherwise. With `manager`, only for the group's owner or an admin.
function meetingFor(req, res, ctx, userId, manager = false) {
    const meeting = world.worldOf(ctx.state).meetings.get(req.params.meetingId);
    if (!meeting) {
        sendError(res, 404, 'MEETING_NOT_FOUND', 'no such meeting');
        return null;
    }
    const group = store.groupOf(ctx.state, meeting.conversationId, userId);
    if (manager && !world.isManager(ctx.state, meeting, userId)) {
        sendError(res, 403, 'FORBIDDEN', 'only the owner or an admin may do this');
        return null;
    }
    return { meeting, group };
}

// For the routes that act on one participant: the owner acts on anyone, an
// admin on members only.
function mayActOn(req, res, ctx, meeting, userId, targetId) {
    const actor = world.roleOf(ctx.state, meeting, userId);
    const target = world.roleOf(ctx.state, meeting, targetId);
    if (actor !== 'OWNER' && (target === 'OWNER' || target === 'ADMIN')) {
        sendError(res, 403, 'FORBIDDEN', 'an admin may not act on the owner or another admin');
        return false;
    }
    return true;
}

function managersOf(state, group) {
    return [...group.members.values()].filter((m) => m.role === 'OWNER' || m.role === 'ADMIN').map((m) => m.userId);
}

function membersOf(group) {
    return [...group.members.keys()];
}

// Each member sees the meeting with its own state.
function announceUpdate(ctx, group, meeting) {
    for (const memberId of membersOf(group)) {
        notifyUsers(ctx, [memberId], 'meeting:updated', { conversationId: group.id, meeting: world.meetingJson(ctx.state, meeting, memberId) });
    }
}

function announceQueue(ctx, group, meeting) {
    const queue = world.queueOf(meeting);
    meeting.joinRequestCount = queue.joinRequests;
    notifyUsers(ctx, managersOf(ctx.state, group), 'meeting:queue', { conversationId: group.id, meetingId: meeting.id, ...queue });
}

function tell(ctx, group, meeting, targetId, action, extra = {}) {
    notifyUsers(ctx, [targetId], 'meeting:me', { conversationId: group.id, meetingId: meeting.id, action, ...extra });
}

function connectionOf(ctx, meeting, userId) {
    const user = world.userBrief(ctx.state, userId);
    return rooms.connectionFor(ctx, meeting, user, {
        role: world.roleOf(ctx.state, meeting, userId),
        canPublish: world.maySpeak(ctx.state, meeting, userId),
    });
}

function setJoined(meeting, userId, at) {
    if (meeting.members.get(userId) !== 'JOINED') {
        meeting.participantCount += 1;
        meeting.joinedAt.set(userId, at);
    }
    meeting.members.set(userId, 'JOINED');
    meeting.invited.delete(userId);
}

function setGone(meeting, userId, status) {
    if (meeting.members.get(userId) === 'JOINED') meeting.participantCount = Math.max(0, meeting.participantCount - 1);
    meeting.members.set(userId, status);
    meeting.hands.delete(userId);
}

// The card of the meeting in the group's chat.
function postMeetingMessage(ctx, group, meeting, userId) {
    const starter = world.userBrief(ctx.state, userId);
    const { message } = store.createMessage(
        ctx.state,
        group.id,
        userId,
        {
            type: 'SYSTEM',
            metadata: {
                kind: 'meeting',
                meetingId: meeting.id,
                status: meeting.status,
                participantCount: meeting.participantCount,
                startedBy: { id: starter.id, displayName: starter.displayName, avatarUrl: starter.avatarUrl },
            },
        },
        'seed',
    );
    meeting.messageId = message.id;
    announceNewMessage(ctx, message);
}

function markMessageEnded(ctx, meeting, durationSec) {
    let message = null;
    try {
        message = meeting.messageId ? store.messageOf(ctx.state, meeting.messageId) : null;
    } catch {
        // A seeded meeting's card may be no message of the store.
    }
    if (!message?.metadata) return;
    message.metadata = { ...message.metadata, status: 'ENDED', durationSec, participantCount: meeting.participantCount };
}

// One page of a participants list, in the order its users entered it
// (raised the hand, asked to join, joined); the cursor names the last user
// of the page, so removals between pages skip nobody.
function participantsPage(ctx, meeting, list, cursor, limit) {
    const entered = { HANDS: meeting.hands, REQUESTS: meeting.requestedAt, JOINED: meeting.joinedAt }[list];
    const ids = list === 'HANDS' ? [...meeting.hands.keys()] : world.usersWith(meeting, list === 'REQUESTS' ? 'REQUESTED' : 'JOINED');
    const ordered = ids.map((id) => ({ id, at: entered.get(id) ?? 0 })).sort((a, b) => a.at - b.at || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    let start = 0;
    if (cursor) {
        let after = null;
        try {
            after = JSON.parse(Buffer.from(cursor, 'base64url').toString('utf8'));
        } catch {
            after = null;
        }
        if (after && typeof after.at === 'number' && typeof after.id === 'string') {
            start = ordered.findIndex((e) => e.at > after.at || (e.at === after.at && e.id > after.id));
            if (start < 0) start = ordered.length;
        }
    }
    const page = ordered.slice(start, start + limit);
    const more = start + limit < ordered.length;
    const last = page[page.length - 1];
    return {
        items: page.map(({ id }) => ({
            user: world.userBrief(ctx.state, id),
            role: world.roleOf(ctx.state, meeting, id),
            status: meeting.members.get(id) ?? 'LEFT',
            canSpeak: world.maySpeak(ctx.state, meeting, id),
            handRaisedAt: meeting.hands.has(id) ? new Date(meeting.hands.get(id)).toISOString() : null,
            requestedAt: meeting.requestedAt.has(id) ? new Date(meeting.requestedAt.get(id)).toISOString() : null,
            joinedAt: meeting.joinedAt.has(id) ? new Date(meeting.joinedAt.get(id)).toISOString() : null,
        })),
        nextCursor: more && last ? Buffer.from(JSON.stringify({ at: last.at, id: last.id })).toString('base64url') : null,
    };
}

module.exports = [
    route('POST', '/api/meetings', async (req, res, ctx, userId) => {
        const body = bodyOf(req);
        const group = store.groupOf(ctx.state, String(body.conversationId ?? ''), userId);
        const role = group.members.get(userId)?.role;
        if (role !== 'OWNER' && role !== 'ADMIN') {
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
            sendJson(res, 409, { code: 'CALL_RUNNING', message: 'a call is running in this group', callId: activity.activeCall.id });
            return;
        }
        const at = nowOf(req, ctx);
        const meeting = world.seedMeeting(ctx.state, {
            conversationId: group.id,
            joinMode: upper(body.joinMode, 'FREE'),
            speakMode: upper(body.speakMode, 'FREE'),
            startedBy: userId,
            createdAt: new Date(at).toISOString(),
            participantCount: 0,
        });
        setJoined(meeting, userId, at);
        postMeetingMessage(ctx, group, meeting, userId);
        announceUpdate(ctx, group, meeting);
        sendJson(res, 201, { meeting: world.meetingJson(ctx.state, meeting, userId), connection: connectionOf(ctx, meeting, userId) });
    }),
    route('GET', '/api/meetings/:meetingId', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        sendJson(res, 200, world.meetingJson(ctx.state, found.meeting, userId));
    }),
    // In a meeting that needs approval a member who is not yet admitted
    // asks to join (no connection); everyone else, the group's owner and
    // admins among them, joins with a connection.
    route('POST', '/api/meetings/:meetingId/join', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        const { meeting, group } = found;
        const current = meeting.members.get(userId);
        if (current === 'REMOVED') {
            sendError(res, 403, 'MEETING_REMOVED', 'removed from this meeting');
            return;
        }
        if (meeting.status !== 'ONGOING') {
            sendError(res, 410, 'MEETING_ENDED', 'the meeting has ended');
            return;
        }
        const at = nowOf(req, ctx);
        if (meeting.joinMode === 'APPROVAL' && !world.isManager(ctx.state, meeting, userId) && current !== 'JOINED' && current !== 'APPROVED') {
            if (current !== 'REQUESTED') meeting.requestedAt.set(userId, at);
            meeting.members.set(userId, 'REQUESTED');
            announceQueue(ctx, group, meeting);
            sendJson(res, 200, { meeting: world.meetingJson(ctx.state, meeting, userId) });
            return;
        }
        if (current !== 'JOINED' && meeting.maxParticipants !== null && meeting.participantCount >= meeting.maxParticipants) {
            sendError(res, 409, 'MEETING_FULL', 'the meeting is full');
            return;
        }
        setJoined(meeting, userId, at);
        sendJson(res, 200, { meeting: world.meetingJson(ctx.state, meeting, userId), connection: connectionOf(ctx, meeting, userId) });
    }),
    route('POST', '/api/meetings/:meetingId/leave', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        setGone(found.meeting, userId, 'LEFT');
        found.meeting.leaves.push(userId);
        sendEmpty(res);
    }),
    route('GET', '/api/meetings/:meetingId/participants', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        const list = upper(queryText(req, 'list'), 'JOINED');
        if (!['HANDS', 'REQUESTS', 'JOINED'].includes(list)) {
            sendError(res, 400, 'VALIDATION_ERROR', 'list must be HANDS, REQUESTS or JOINED');
            return;
        }
        if (list !== 'JOINED' && !world.isManager(ctx.state, found.meeting, userId)) {
            sendError(res, 403, 'FORBIDDEN', 'only the owner or an admin may read the queues');
            return;
        }
        const limit = Math.max(1, Math.min(MAX_PAGE, Number.parseInt(queryText(req, 'limit') ?? '', 10) || DEFAULT_PAGE));
        sendJson(res, 200, participantsPage(ctx, found.meeting, list, queryText(req, 'cursor'), limit));
    }),
    route('POST', '/api/meetings/:meetingId/invite', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        const { meeting, group } = found;
        const asked = Array.isArray(bodyOf(req).userIds) ? bodyOf(req).userIds.map(String) : [];
        const inviter = world.userBrief(ctx.state, userId);
        const invited = [];
        for (const id of new Set(asked)) {
            const status = meeting.members.get(id);
            if (!group.members.has(id) || status === 'JOINED' || status === 'REMOVED' || meeting.invited.has(id)) continue;
            meeting.invited.add(id);
            invited.push(id);
            tell(ctx, group, meeting, id, 'INVITED', { invitedBy: { id: inviter.id, displayName: inviter.displayName } });
        }
        sendJson(res, 200, { invitedUserIds: invited });
    }),
    route('POST', '/api/meetings/:meetingId/mic', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        const { meeting } = found;
        if (meeting.members.get(userId) !== 'JOINED' || !world.maySpeak(ctx.state, meeting, userId)) {
            sendError(res, 403, 'FORBIDDEN', 'not allowed to speak in this meeting');
            return;
        }
        await rooms.setCanPublish(ctx, meeting, userId, true);
        sendEmpty(res);
    }),
    route('PUT', '/api/meetings/:meetingId/hand', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId);
        if (!found) return;
        const { meeting, group } = found;
        if (meeting.members.get(userId) !== 'JOINED') {
            sendError(res, 403, 'FORBIDDEN', 'not in this meeting');
            return;
        }
        const raised = bodyOf(req).raised === true;
        if (raised && !meeting.hands.has(userId)) meeting.hands.set(userId, nowOf(req, ctx));
        if (!raised) meeting.hands.delete(userId);
        await rooms.setHand(ctx, meeting, userId, raised);
        announceQueue(ctx, group, meeting);
        sendJson(res, 200, world.meetingJson(ctx.state, meeting, userId));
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
        meeting.requestedAt.delete(target);
        tell(ctx, group, meeting, target, approve ? 'JOIN_APPROVED' : 'JOIN_REJECTED');
        announceQueue(ctx, group, meeting);
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/hands/:userId', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (!meeting.hands.has(target)) {
            sendError(res, 404, 'HAND_NOT_FOUND', 'no such raised hand');
            return;
        }
        const approve = bodyOf(req).approve === true;
        meeting.hands.delete(target);
        if (approve) meeting.canSpeak.add(target);
        if (approve) await rooms.setCanPublish(ctx, meeting, target, true);
        await rooms.setHand(ctx, meeting, target, false);
        tell(ctx, group, meeting, target, approve ? 'SPEAK_APPROVED' : 'SPEAK_REJECTED');
        announceQueue(ctx, group, meeting);
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/participants/:userId/invite-to-speak', (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (!mayActOn(req, res, ctx, meeting, userId, target)) return;
        meeting.canSpeak.add(target);
        tell(ctx, group, meeting, target, 'SPEAK_INVITED');
        sendEmpty(res);
    }),
    route('POST', '/api/meetings/:meetingId/participants/:userId/mute', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (!mayActOn(req, res, ctx, meeting, userId, target)) return;
        meeting.canSpeak.delete(target);
        await rooms.mute(ctx, meeting, target);
        tell(ctx, group, meeting, target, 'MUTED');
        sendEmpty(res);
    }),
    route('DELETE', '/api/meetings/:meetingId/participants/:userId', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const target = req.params.userId;
        if (!mayActOn(req, res, ctx, meeting, userId, target)) return;
        setGone(meeting, target, 'REMOVED');
        meeting.canSpeak.delete(target);
        await rooms.remove(ctx, meeting, target);
        tell(ctx, group, meeting, target, 'REMOVED');
        sendEmpty(res);
    }),
    route('PATCH', '/api/meetings/:meetingId/settings', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        const body = bodyOf(req);
        const speakMode = upper(body.speakMode, null);
        const joinMode = upper(body.joinMode, null);
        if ((speakMode && !['FREE', 'REQUEST'].includes(speakMode)) || (joinMode && !['FREE', 'APPROVAL'].includes(joinMode))) {
            sendError(res, 400, 'VALIDATION_ERROR', 'speakMode is FREE or REQUEST, joinMode FREE or APPROVAL');
            return;
        }
        const toFree = speakMode === 'FREE' && meeting.speakMode !== 'FREE';
        if (speakMode) meeting.speakMode = speakMode;
        if (joinMode) meeting.joinMode = joinMode;
        // Open mic: everyone in the room may publish.
        if (toFree) for (const id of world.usersWith(meeting, 'JOINED')) await rooms.setCanPublish(ctx, meeting, id, true);
        announceUpdate(ctx, group, meeting);
        sendJson(res, 200, world.meetingJson(ctx.state, meeting, userId));
    }),
    route('POST', '/api/meetings/:meetingId/mute-all', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        meeting.speakMode = 'REQUEST';
        for (const id of world.usersWith(meeting, 'JOINED')) {
            if (world.isManager(ctx.state, meeting, id)) continue;
            meeting.canSpeak.delete(id);
            await rooms.mute(ctx, meeting, id);
        }
        notifyUsers(ctx, membersOf(group), 'meeting:muted-all', { conversationId: group.id, meetingId: meeting.id });
        sendJson(res, 200, world.meetingJson(ctx.state, meeting, userId));
    }),
    route('POST', '/api/meetings/:meetingId/end', async (req, res, ctx, userId) => {
        const found = meetingFor(req, res, ctx, userId, true);
        if (!found) return;
        const { meeting, group } = found;
        if (meeting.status === 'ENDED') {
            sendEmpty(res);
            return;
        }
        meeting.status = 'ENDED';
        meeting.endedAtMs = nowOf(req, ctx);
        const durationSec = Math.max(0, Math.round((meeting.endedAtMs - meeting.createdAtMs) / 1000));
        markMessageEnded(ctx, meeting, durationSec);
        await rooms.closeRoom(ctx, meeting);
        notifyUsers(ctx, membersOf(group), 'meeting:ended', {
            conversationId: group.id,
            meetingId: meeting.id,
            messageId: meeting.messageId,
            durationSec,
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
                canSpeak: [...meeting.canSpeak],
                hands: [...meeting.hands.keys()],
                leaves: meeting.leaves,
                messageId: meeting.messageId,
            });
        },
    },
    {
        method: 'POST',
        path: '/__admin/meetings/:meetingId',
        handle: (req, res, ctx) => {
            const meeting = world.worldOf(ctx.state).meetings.get(req.params.meetingId);
            if (!meeting) {
                sendError(res, 404, 'MEETING_NOT_FOUND', 'no such meeting');
                return;
            }
            const body = jsonBody(req) ?? {};
            if (body.maxParticipants !== undefined) meeting.maxParticipants = Number.isInteger(body.maxParticipants) ? body.maxParticipants : null;
            sendEmpty(res);
        },
    },
];
