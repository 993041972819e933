'use strict';

const { sendEmpty, sendJson } = require('../lib/http');

// Counts every request that reaches the server (REST, socket.io polling and
// WebSocket upgrades) and, apart, its directory host, for tests that must
// show a client sent nothing at all. Counts are global, so such a test runs a
// server of its own. Counting starts with the first call of
// /__admin/traffic/reset; the test routes under /__admin/ are never counted.
function trafficOf(ctx) {
    if (!ctx.traffic) {
        const traffic = { requests: [], upgrades: 0, directory: [] };
        const server = ctx.io.httpServer;
        server.prependListener('request', (req) => {
            const path = new URL(req.url, 'http://localhost').pathname;
            if (!path.startsWith('/__admin/')) traffic.requests.push(`${req.method} ${path}`);
        });
        server.prependListener('upgrade', () => {
            traffic.upgrades += 1;
        });
        ctx.directoryServer?.prependListener('request', (req) => {
            traffic.directory.push(`${req.method} ${new URL(req.url, 'http://localhost').pathname}`);
        });
        ctx.traffic = traffic;
    }
    return ctx.traffic;
}

module.exports = [
    {
        method: 'POST',
        path: '/__admin/traffic/reset',
        handle: (req, res, ctx) => {
            const traffic = trafficOf(ctx);
            traffic.requests = [];
            traffic.upgrades = 0;
            traffic.directory = [];
            sendEmpty(res, 204);
        },
    },
    {
        // { count, upgrades, requests: ["GET /api/me", ...], directory: ["GET /t/demo.json", ...] }
        // since the last reset; `count` is the API server's alone.
        method: 'GET',
        path: '/__admin/traffic',
        handle: (req, res, ctx) => {
            const traffic = trafficOf(ctx);
            sendJson(res, 200, {
                count: traffic.requests.length,
                upgrades: traffic.upgrades,
                requests: traffic.requests,
                directory: traffic.directory,
            });
        },
    },
];
