'use strict';

const { sendError, sendJson, sendEmpty, jsonBody } = require('./http');
const { openRequest } = require('./encryption');
const { takeRule, record, enterInFlight } = require('./scopes');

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
    let bodyText = null;
    if (req.body && req.body.length > 0) {
        body = jsonBody(req) ?? req.body.toString('utf8');
        // A JSON body also as sent, so that its key order can be checked.
        if (typeof body === 'object') bodyText = req.body.toString('utf8');
    }
    // `search` keeps the query's order as sent.
    return { method: req.method, path: req.pathname, query: Object.fromEntries(req.query), search: req.search, headers, sealed, body, bodyText };
}

function compilePattern(route) {
    const names = [];
    const source = route.path
        .split('/')
        .map((segment) => {
            if (!segment.startsWith(':')) return segment.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
            names.push(segment.slice(1));
            return '([^/]+)';
        })
        .join('/');
    return { method: route.method, regex: new RegExp(`^${source}$`), names, handle: route.handle };
}

function matchPattern(patterns, req) {
    for (const pattern of patterns) {
        if (pattern.method !== req.method) continue;
        const match = pattern.regex.exec(req.pathname);
        if (!match) continue;
        try {
            pattern.names.forEach((name, i) => (req.params[name] = decodeURIComponent(match[i + 1])));
        } catch {
            continue;
        }
        return pattern.handle;
    }
    return null;
}

// A route is { method, path, handle(req, res, ctx) }; paths match exactly, the
// query string is ignored. A path with ":name" segments matches one
// percent-decoded segment per name into req.params; exact paths win. Handlers may be async; a throw becomes a JSON 500.
// Before the handler: the body is read and, when sealed, opened into req.body;
// a test rule of the request's scope may delay, answer or bend the request;
// then a guard (teen mode's lock) may answer in place of every route.
function createRouter(routes, { guards = [] } = {}) {
    const table = new Map();
    const patterns = [];
    for (const route of routes) {
        const key = `${route.method} ${route.path}`;
        if (table.has(key)) throw new Error(`duplicate route ${key}`);
        table.set(key, route.handle);
        if (route.path.includes('/:')) patterns.push(compilePattern(route));
    }

    return async function dispatch(req, res, ctx) {
        const url = new URL(req.url, 'http://localhost');
        req.pathname = url.pathname;
        req.query = url.searchParams;
        req.search = url.search;
        // Counted until its answer is written, or its connection closed.
        const leave = enterInFlight(ctx.state, req);
        if (leave) {
            let left = false;
            const end = () => {
                if (!left) leave();
                left = true;
            };
            res.once('finish', end);
            res.once('close', end);
        }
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
            if (rule?.holdAnswerMs) {
                // Handled now, answered later: a client that gives up
                // meanwhile never learns what the request did.
                const end = res.end.bind(res);
                res.end = (...args) => {
                    setTimeout(() => end(...args), rule.holdAnswerMs);
                    return res;
                };
            }
            req.params = {};
            for (const guard of guards) if (guard(req, res, ctx)) return;
            let handle = table.get(`${req.method} ${req.pathname}`);
            if (!handle) handle = matchPattern(patterns, req);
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
