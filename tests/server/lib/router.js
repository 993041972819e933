'use strict';

const { sendError, sendJson, sendEmpty, jsonBody } = require('./http');
const { openRequest } = require('./encryption');
const { takeRule, record } = require('./scopes');

const BODY_LIMIT = 80 * 1024 * 1024;

function readBody(req) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > BODY_LIMIT) {
                reject(new Error('request body too large'));
                req.destroy();
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => resolve(Buffer.concat(chunks)));
        req.on('error', reject);
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the request log keeps of a request: everything a client test checks.
function logEntry(req, sealed) {
    const headers = { ...req.headers };
    delete headers['x-test-scope'];
    let body = null;
    if (req.body && req.body.length > 0) body = jsonBody(req) ?? req.body.toString('utf8');
    return { method: req.method, path: req.pathname, query: Object.fromEntries(req.query), headers, sealed, body };
}

// A route is { method, path, handle(req, res, ctx) }; paths match exactly, the
// query string is ignored. Handlers may be async; a throw becomes a JSON 500.
// Before the handler: the body is read and, when sealed, opened into req.body;
// a test rule of the request's scope may delay, answer or bend the request.
function createRouter(routes) {
    const table = new Map();
    for (const route of routes) {
        const key = `${route.method} ${route.path}`;
        if (table.has(key)) throw new Error(`duplicate route ${key}`);
        table.set(key, route.handle);
    }

    return async function dispatch(req, res, ctx) {
        const url = new URL(req.url, 'http://localhost');
        req.pathname = url.pathname;
        req.query = url.searchParams;
        try {
            const raw = await readBody(req);
            const opened = openRequest(ctx.state, req, res, raw);
            req.body = opened.body ?? Buffer.alloc(0);
            const entry = logEntry(req, opened.sealed === true);
            res.on('finish', () => record(ctx.state, req, { ...entry, status: res.statusCode }));
            if (opened.error) {
                sendError(res, ...opened.error);
                return;
            }
            const rule = takeRule(ctx.state, req);
            if (rule?.delayMs) await sleep(rule.delayMs);
            if (rule?.respond) {
                const { status, body = null, headers = {}, plaintext = false, labelStatus } = rule.respond;
                for (const [name, value] of Object.entries(headers)) res.setHeader(name, value);
                res.quilloPlaintext = plaintext;
                if (status === 204) sendEmpty(res, 204);
                else sendJson(res, status, body, { labelStatus });
                return;
            }
            req.rule = rule;
            const handle = table.get(`${req.method} ${req.pathname}`);
            if (!handle) {
                sendError(res, 404, 'NOT_FOUND', `no route for ${req.method} ${req.pathname}`);
                return;
            }
            await handle(req, res, ctx);
        } catch (err) {
            console.error(`${req.method} ${req.pathname} failed:`, err);
            if (!res.headersSent) sendError(res, 500, 'INTERNAL', err.message);
            else res.destroy();
        }
    };
}

module.exports = { createRouter };
