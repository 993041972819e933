'use strict';

// The signalling of one-to-one calls, plaintext or sealed inside "e":
// "call:offer", "call:answer", "call:ice-candidate" and "call:media-state"
// go from a participant of `callId` to the other participant's sockets only,
// with `fromUserId` set here. Anything else is dropped and logged.

const calls = require('../lib/calls');
const { openClientFrame } = require('../lib/chat_realtime');

const EVENTS = ['call:offer', 'call:answer', 'call:ice-candidate', 'call:media-state'];

function onSignal(ctx, socket, event, payload) {
    const userId = socket.data.userId;
    if (!userId) return;
    const dropped = calls.relay(ctx, userId, event, payload);
    if (dropped) console.log(`[calls] dropped ${event} from ${userId}: ${dropped}`);
}

module.exports = function register(socket, ctx) {
    if (socket.data.anonymous) return;
    for (const event of EVENTS) socket.on(event, (payload) => onSignal(ctx, socket, event, payload));
    socket.on('e', (frame) => {
        const opened = openClientFrame(socket, frame);
        if (opened && EVENTS.includes(opened.event)) onSignal(ctx, socket, opened.event, opened.payload);
    });
};
