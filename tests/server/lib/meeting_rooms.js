'use strict';

// The SFU side of voice meetings: the connection a start or a join hands
// out, and what the meeting routes change in a meeting's room through the
// SFU's control endpoints. The SFU is the one the server was started with
// (ctx.sfu: { url, apiKey, apiSecret }); without one the connection carries
// no address or token and the control calls change nothing.

const { mintSfuToken, sfuControl } = require('./sfu_tokens');

const controls = new WeakMap();

function roomNameOf(meeting) {
    return `meeting-${meeting.id}`;
}

function controlOf(ctx) {
    if (!ctx.sfu) return null;
    let control = controls.get(ctx);
    if (!control) {
        control = sfuControl(ctx.sfu);
        controls.set(ctx, control);
    }
    return control;
}

// { url, roomName, token } for `user` ({ id, displayName, avatarUrl }) with
// its group role and publish right. The attributes are what the room's
// members read of each other: the avatar, the role and the raised hand.
function connectionFor(ctx, meeting, user, { role, canPublish }) {
    const roomName = roomNameOf(meeting);
    if (!ctx.sfu) return { url: '', roomName, token: '' };
    const token = mintSfuToken(ctx.sfu, {
        identity: user.id,
        name: user.displayName ?? '',
        room: roomName,
        canPublish,
        canSubscribe: true,
        attributes: { avatarUrl: user.avatarUrl ?? '', role: String(role ?? '').toUpperCase(), hand: '' },
    });
    return { url: ctx.sfu.url, roomName, token };
}

// Runs one control call; a user who is not in the room (the SFU's 404) has
// nothing to change there: the next token carries the meeting's state.
async function inRoom(ctx, call) {
    const control = controlOf(ctx);
    if (!control) return;
    try {
        await call(control);
    } catch (err) {
        if (err.status !== 404) throw err;
    }
}

const setCanPublish = (ctx, meeting, userId, canPublish) =>
    inRoom(ctx, (control) => control.setPermission(roomNameOf(meeting), userId, { canPublish }));

const setHand = (ctx, meeting, userId, raised) =>
    inRoom(ctx, (control) => control.setAttributes(roomNameOf(meeting), userId, { hand: raised ? 'up' : '' }));

// The microphone off and the right to publish withdrawn.
async function mute(ctx, meeting, userId) {
    await inRoom(ctx, (control) => control.muteTrack(roomNameOf(meeting), userId, 'microphone', true));
    await setCanPublish(ctx, meeting, userId, false);
}

const remove = (ctx, meeting, userId) =>
    inRoom(ctx, (control) => control.removeParticipant(roomNameOf(meeting), userId, 'PARTICIPANT_REMOVED'));

// Everyone leaves the room of an ended meeting.
async function closeRoom(ctx, meeting) {
    const control = controlOf(ctx);
    if (!control) return;
    const name = roomNameOf(meeting);
    const room = (await control.rooms()).rooms.find((entry) => entry.name === name);
    for (const participant of room?.participants ?? []) {
        await inRoom(ctx, (c) => c.removeParticipant(name, participant.identity, 'ROOM_DELETED'));
    }
}

module.exports = { roomNameOf, connectionFor, setCanPublish, setHand, mute, remove, closeRoom };
