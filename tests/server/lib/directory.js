'use strict';

// The organization directory: a host of its own that serves one static JSON
// document per company code under /t/<code>.json, as the app's directory
// endpoint does. It shares the API server's process and state: the test
// scopes' rules and request log (lib/scopes.js), and the documents and modes
// a scope sets through POST /__admin/directory. It knows no encryption and no
// sign-in; every other path is a 404.

const http = require('node:http');
const { takeRule, record, scopeOf } = require('./scopes');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a scope may make the directory answer for one code, beside a document of its own.
const MODES = {
    'status-400': () => ({ status: 400, body: { code: 'BAD_REQUEST', message: 'Malformed company code' } }),
    'status-404': () => ({ status: 404, body: { code: 'NOT_FOUND', message: 'No such document' } }),
    'status-500': () => ({ status: 500, body: { code: 'INTERNAL' } }),
    'status-500-message': () => ({ status: 500, body: { code: 'INTERNAL', message: 'Directory is under maintenance' } }),
    'rate-limited': () => ({ status: 429, body: { code: 'TOO_MANY_REQUESTS', message: 'Too many lookups. Try again in 60 seconds.' } }),
    list: (apiUrl) => ({ status: 200, body: [{ name: 'Listed Org', apiBaseUrl: apiUrl }] }),
    'non-text-name': (apiUrl) => ({ status: 200, body: { name: 42, apiBaseUrl: apiUrl } }),
};

// The documents every scope sees (the demo uses them): the personal
// workspace and the demo organization, both on the API server.
function builtInDocument(code, apiUrl) {
    if (code === 'veskchat') return { name: 'VeskChat', apiBaseUrl: apiUrl };
    if (code === 'demo') return { name: 'Demo Organization', apiBaseUrl: apiUrl };
    return null;
}

function entriesOf(state, scope) {
    let entries = state.data.directory.get(scope);
    if (!entries) {
        entries = new Map();
        state.data.directory.set(scope, entries);
    }
    return entries;
}

// { scope, code, document? , mode? }: the scope's answer for the code from
// now on; neither removes it. Returns an error text for a malformed entry.
function setEntry(state, { scope, code, document, mode } = {}) {
    if (typeof scope !== 'string' || scope === '') return 'scope must be a non-empty text';
    if (typeof code !== 'string') return 'code must be a text';
    if (mode !== undefined && !MODES[mode]) return `unknown directory mode "${mode}"`;
    const entries = entriesOf(state, scope);
    if (mode === undefined && document === undefined) entries.delete(code);
    else entries.set(code, { mode, document });
    return null;
}

function send(res, status, body) {
    const text = Buffer.from(JSON.stringify(body), 'utf8');
    res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': text.length });
    res.end(text);
}

function answerFor(state, scope, code, apiUrl) {
    const entry = scope ? state.data.directory.get(scope)?.get(code) : undefined;
    if (entry?.mode) return MODES[entry.mode](apiUrl);
    if (entry) return { status: 200, body: entry.document };
    const document = builtInDocument(code, apiUrl);
    if (document) return { status: 200, body: document };
    return { status: 404, body: { code: 'NOT_FOUND', message: 'No such document' } };
}

// The directory host's server; `apiUrl()` gives the API server's address,
// which the built-in documents name.
function createDirectoryServer(ctx, apiUrl) {
    return http.createServer(async (req, res) => {
        const url = new URL(req.url, 'http://localhost');
        req.pathname = url.pathname;
        const headers = { ...req.headers };
        delete headers['x-test-scope'];
        // The path as sent, percent-encoding kept.
        const entry = { host: 'directory', method: req.method, path: url.pathname, search: url.search, headers };
        res.on('finish', () => record(ctx.state, req, { ...entry, status: res.statusCode }));
        req.resume();
        try {
            const rule = takeRule(ctx.state, req);
            if (rule?.delayMs) await sleep(rule.delayMs);
            if (rule?.respond) {
                send(res, rule.respond.status, rule.respond.body ?? null);
                return;
            }
            const match = /^\/t\/([^/]+)\.json$/.exec(url.pathname);
            if (req.method !== 'GET' || !match) {
                send(res, 404, { code: 'NOT_FOUND', message: `no route for ${req.method} ${url.pathname}` });
                return;
            }
            let code;
            try {
                code = decodeURIComponent(match[1]);
            } catch {
                send(res, 400, { code: 'BAD_REQUEST', message: 'Malformed company code' });
                return;
            }
            const { status, body } = answerFor(ctx.state, scopeOf(req), code, apiUrl());
            send(res, status, body);
        } catch (err) {
            console.error(`directory ${req.method} ${url.pathname} failed:`, err);
            if (!res.headersSent) send(res, 500, { code: 'INTERNAL', message: err.message });
            else res.destroy();
        }
    });
}

module.exports = { MODES, setEntry, createDirectoryServer };
