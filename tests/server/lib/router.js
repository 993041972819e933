'use strict';

const { sendError } = require('./http');

// A route is { method, path, handle(req, res, ctx) }; paths match exactly, the
// query string is ignored. Handlers may be async; a throw becomes a JSON 500.
function createRouter(routes) {
    const table = new Map();
    for (const route of routes) {
        const key = `${route.method} ${route.path}`;
        if (table.has(key)) throw new Error(`duplicate route ${key}`);
        table.set(key, route.handle);
    }

    return async function dispatch(req, res, ctx) {
        const { pathname } = new URL(req.url, 'http://localhost');
        const handle = table.get(`${req.method} ${pathname}`);
        if (!handle) {
            sendError(res, 404, 'NOT_FOUND', `no route for ${req.method} ${pathname}`);
            return;
        }
        try {
            await handle(req, res, ctx);
        } catch (err) {
            console.error(`${req.method} ${pathname} failed:`, err);
            if (!res.headersSent) sendError(res, 500, 'INTERNAL', err.message);
            else res.destroy();
        }
    };
}

module.exports = { createRouter };
