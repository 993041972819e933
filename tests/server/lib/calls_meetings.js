'use strict';

// Voice meetings and the daily check-in of groups: the meetings' records
// (started by the meeting routes or seeded by tests; their rooms are on the
// SFU, lib/meeting_rooms.js) and a group's detail's running call
// (lib/calls.js) and meeting. Everything lives beside the state's data, so a
// reset clears it.

const crypto = require('node:crypto');
const { nowMs } = require('./test_clock');
const calls = require('./calls');
const store = require('./chat_store');

const perData = new WeakMap();

function worldOf(state) {
    let world = perData.get(state.data);
    if (!world) {
        world = { meetings: new Map(), checkins: new Map(), checkinDays: new Map(), zones: new Map(), checkinAnswers: new Map() };
        perData.set(state.data, world);
    }
    return world;
}

// A meeting as tests seed it or a start makes it. `members` maps each user
// who ever touched the meeting to a status ("REQUESTED", "APPROVED",
// "JOINED", "LEFT", "REJECTED", "REMOVED"); `canSpeak`, `hands` (user →
// raised at), `requestedAt`, `joinedAt` and `invited` carry the rest of each
// participant's state. Seeded `participants` stand in for the joined users
// in the answers (tests use them to send odd lists).
function seedMeeting(state, seed) {
    const members = new Map(Object.entries(seed.members ?? {}));
    const meeting = {
        id: seed.id ?? crypto.randomUUID(),
        conversationId: seed.conversationId ?? null,
        status: seed.status ?? 'ONGOING',
        joinMode: seed.joinMode ?? 'FREE',
        speakMode: seed.speakMode ?? 'FREE',
        startedBy: seed.startedBy ?? null,
        messageId: seed.messageId ?? null,
        createdAtMs: seed.createdAt ? Date.parse(seed.createdAt) : Date.now(),
        endedAtMs: null,
        participantCount: seed.participantCount ?? 0,
        joinRequestCount: seed.joinRequestCount ?? 0,
        seededParticipants: seed.participants ?? null,
        maxParticipants: seed.maxParticipants ?? null,
        members,
        canSpeak: new Set(seed.canSpeak ?? []),
        // Seeded hands are raised in the order given.
        hands: new Map((seed.hands ?? []).map((userId, i) => [userId, Date.now() - 60000 + i])),
        requestedAt: new Map(),
        joinedAt: new Map(),
        invited: new Set(),
        leaves: [],
    };
    worldOf(state).meetings.set(meeting.id, meeting);
    return meeting;
}

// The user's role in the meeting's group; null for none.
function roleOf(state, meeting, userId) {
    try {
        return store.conversationOf(state, meeting.conversationId).members.get(userId)?.role ?? null;
    } catch {
        return null;
    }
}

function isManager(state, meeting, userId) {
    const role = roleOf(state, meeting, userId);
    return role === 'OWNER' || role === 'ADMIN';
}

// May speak now: a manager always, everyone in FREE speak mode, a member
// given the right.
function maySpeak(state, meeting, userId) {
    return meeting.speakMode === 'FREE' || isManager(state, meeting, userId) || meeting.canSpeak.has(userId);
}

function userBrief(state, userId) {
    const user = state.data.users.get(userId);
    if (user) return store.brief(user);
    return { id: userId, nickname: null, displayName: null, avatarUrl: null, bio: null, deletedAt: null, isCustomerService: false };
}

function startedByJson(state, startedBy) {
    if (!startedBy) return null;
    const id = typeof startedBy === 'object' ? startedBy.id : startedBy;
    if (state.data.users.has(id)) return userBrief(state, id);
    return typeof startedBy === 'object' ? startedBy : { id };
}

function usersWith(meeting, status) {
    return [...meeting.members.entries()].filter(([, s]) => s === status).map(([id]) => id);
}

const iso = (ms) => (ms === null || ms === undefined ? null : new Date(ms).toISOString());

function queueOf(meeting) {
    return { joinRequests: usersWith(meeting, 'REQUESTED').length, raisedHands: meeting.hands.size };
}

// The meeting as `viewerId` sees it: its own state in `me`, the queue only
// for the group's owner and admins.
function meetingJson(state, meeting, viewerId) {
    const status = meeting.members.get(viewerId);
    const json = {
        id: meeting.id,
        conversationId: meeting.conversationId,
        status: meeting.status,
        joinMode: meeting.joinMode,
        speakMode: meeting.speakMode,
        startedBy: startedByJson(state, meeting.startedBy),
        messageId: meeting.messageId,
        participantCount: meeting.participantCount,
        joinRequestCount: meeting.joinRequestCount,
        participants: meeting.seededParticipants ?? usersWith(meeting, 'JOINED').map((id) => userBrief(state, id)),
        createdAt: iso(meeting.createdAtMs),
        endedAt: iso(meeting.endedAtMs),
        me: status ? { status, canSpeak: maySpeak(state, meeting, viewerId), handRaised: meeting.hands.has(viewerId) } : null,
    };
    if (isManager(state, meeting, viewerId)) json.queue = queueOf(meeting);
    return json;
}

// The running call and meeting a group's detail carries.
function groupActivityOf(state, conversationId, viewerId) {
    const answer = {};
    for (const call of calls.callsOf(state).values()) {
        if (call.conversationId === conversationId && !calls.isFinished(call)) {
            const joined = call.participants.filter((p) => p.status === 'JOINED').length;
            answer.activeCall = {
                id: call.id,
                initiatorId: call.initiatorId,
                type: call.type,
                status: call.status,
                connectedAt: call.connectedAt ?? null,
                participantCount: joined,
            };
        }
    }
    const world = perData.get(state.data);
    for (const meeting of world?.meetings.values() ?? []) {
        if (meeting.conversationId === conversationId && meeting.status === 'ONGOING') answer.activeMeeting = meetingJson(state, meeting, viewerId);
    }
    return answer;
}

// A group's time zone: 'UTC' unless a test set one (null: the answers
// carry no zone and the day is the UTC one).
function zoneOf(state, groupId) {
    const zones = worldOf(state).zones;
    return zones.has(groupId) ? zones.get(groupId) : 'UTC';
}

// The group's calendar day (YYYY-MM-DD) at the scope's now.
function dayOf(state, scope, groupId) {
    const zone = zoneOf(state, groupId);
    const at = new Date(nowMs(state, scope));
    let local = null;
    try {
        if (zone) local = new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(at);
    } catch {
        local = null;
    }
    return local ?? at.toISOString().slice(0, 10);
}

// A test-set answer for one group's endpoint ('status', 'checkin',
// 'calendar'): { status, body }, kept until the reset.
function checkInAnswerOf(state, groupId, endpoint) {
    return worldOf(state).checkinAnswers.get(`${groupId}:${endpoint}`) ?? null;
}

function daysOf(state, groupId, userId) {
    const key = `${groupId}:${userId}`;
    const days = worldOf(state).checkinDays;
    if (!days.has(key)) days.set(key, new Set());
    return days.get(key);
}

function checkInStatus(state, scope, groupId, userId) {
    const today = dayOf(state, scope, groupId);
    const record = worldOf(state).checkins.get(`${groupId}:${userId}`) ?? null;
    const checkedInToday = record?.checkinDate === today;
    const answer = { today, checkedInToday, checkin: checkedInToday ? record : null, currentStreak: record?.streak ?? 0 };
    const zone = zoneOf(state, groupId);
    if (zone) answer.timezone = zone;
    return answer;
}

// The new record, or null when the user checked in on the group's day already.
function checkIn(state, scope, groupId, userId) {
    const key = `${groupId}:${userId}`;
    const today = dayOf(state, scope, groupId);
    const previous = worldOf(state).checkins.get(key);
    if (previous?.checkinDate === today) return null;
    const yesterday = new Date(Date.parse(`${today}T00:00:00Z`) - 86400000).toISOString().slice(0, 10);
    const record = {
        id: crypto.randomUUID(),
        checkinDate: today,
        checkedInAt: new Date(nowMs(state, scope)).toISOString(),
        streak: previous?.checkinDate === yesterday ? previous.streak + 1 : 1,
    };
    worldOf(state).checkins.set(key, record);
    daysOf(state, groupId, userId).add(today);
    return record;
}

// The longest run of consecutive days among `days` (YYYY-MM-DD texts).
function bestRun(days) {
    const sorted = [...days].sort();
    let best = 0;
    let run = 0;
    let last = null;
    for (const day of sorted) {
        const time = Date.parse(`${day}T00:00:00Z`);
        run = last !== null && time - last === 86400000 ? run + 1 : 1;
        best = Math.max(best, run);
        last = time;
    }
    return best;
}

// One month (YYYY-MM; the group's current month when none) of the user's
// check-ins: since is the first check-in day (none before any).
function checkInCalendar(state, scope, groupId, userId, month) {
    const today = dayOf(state, scope, groupId);
    const shown = month || today.slice(0, 7);
    const all = [...daysOf(state, groupId, userId)].sort();
    const days = all.filter((day) => day.startsWith(`${shown}-`));
    const record = worldOf(state).checkins.get(`${groupId}:${userId}`);
    const yesterday = new Date(Date.parse(`${today}T00:00:00Z`) - 86400000).toISOString().slice(0, 10);
    const current = record && (record.checkinDate === today || record.checkinDate === yesterday) ? record.streak : 0;
    const answer = { month: shown, today, days, daysThisMonth: days.length, currentStreak: current, bestStreak: bestRun(all) };
    if (all.length > 0) answer.since = all[0];
    return answer;
}

function seedCheckin(state, { groupId, userId, checkinDate, streak = 1 }) {
    worldOf(state).checkins.set(`${groupId}:${userId}`, {
        id: crypto.randomUUID(),
        checkinDate,
        checkedInAt: `${checkinDate}T08:00:00.000Z`,
        streak,
    });
    daysOf(state, groupId, userId).add(checkinDate);
}

module.exports = {
    worldOf,
    seedMeeting,
    meetingJson,
    queueOf,
    usersWith,
    userBrief,
    roleOf,
    isManager,
    maySpeak,
    groupActivityOf,
    checkInStatus,
    checkIn,
    checkInCalendar,
    checkInAnswerOf,
    seedCheckin,
};
