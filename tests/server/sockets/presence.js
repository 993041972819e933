'use strict';

// Presence: a user's first signed-in socket makes them online and their last
// one going down offline; each change goes to the user's friends as
// "presence:update" {userId, online}.

const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { userSockets } = require('./realtime');

function announce(ctx, userId, online) {
    const user = ctx.state.data.users.get(userId);
    if (!user || user.deletedAt) return;
    user.online = online;
    notifyUsers(ctx, store.friendIdsOf(ctx.state, userId), 'presence:update', { userId, online });
}

module.exports = function register(socket, ctx) {
    if (socket.data.anonymous || !ctx.io) return;
    const userId = socket.data.userId;
    if (!userId) return;
    if (userSockets(ctx.io, userId).length === 1) announce(ctx, userId, true);
    socket.on('disconnect', () => {
        if (userSockets(ctx.io, userId).length === 0) announce(ctx, userId, false);
    });
};
