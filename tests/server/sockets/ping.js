'use strict';

// Echoes the payload through the acknowledgement, so client tests can check a
// full round trip before any real event exists.
module.exports = function register(socket) {
    socket.on('ping:test', (payload, ack) => {
        if (typeof ack === 'function') ack(payload);
    });
};
