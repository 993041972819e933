'use strict';

// New socket handler modules are added to this list; each gets every connection.
const handlers = [require('./ping'), require('./chat'), require('./typing'), require('./teen_mode'), require('./presence'), require('./calls')];

function attachSockets(io, ctx) {
    require('./realtime').attach(io, ctx);
    io.on('connection', (socket) => {
        for (const register of handlers) register(socket, ctx);
    });
}

module.exports = { attachSockets };
