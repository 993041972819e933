'use strict';

const { sendEmpty } = require('../lib/http');

// Outside /api/ on purpose: only the tests call these, never the client.
module.exports = [
    {
        method: 'POST',
        path: '/__admin/reset',
        handle: (req, res, ctx) => {
            ctx.state.reset();
            sendEmpty(res, 204);
        },
    },
];
