'use strict';

// Test scopes. Every client test run names its own scope in the header
// x-test-scope, so that the canned answers it arranges and the requests it
// inspects never mix with those of tests running at the same time.

const SCOPE_HEADER = 'x-test-scope';
const LOG_LIMIT = 2000;

function scopeOf(req) {
    const value = req.headers[SCOPE_HEADER];
    return typeof value === 'string' ? value : '';
}

function scopeData(state, scope) {
    let entry = state.data.scopes.get(scope);
    if (!entry) {
        entry = { rules: [], log: [] };
        state.data.scopes.set(scope, entry);
    }
    return entry;
}

// A rule: { scope, method?, path? | pathPrefix?, query? ({ key: text }, all
// must match), times? (default 1, -1 for
// always), delayMs?, holdAnswerMs? (handled at once, answered that much
// later), respond?: { status, body, headers?, plaintext?, labelStatus? },
// fault?, ttlSeconds? }. Returns an error text for a
// malformed rule.
function validateRule(rule) {
    if (!rule || typeof rule !== 'object') return 'rule must be an object';
    if (typeof rule.scope !== 'string' || rule.scope === '') return 'rule.scope must be a non-empty text';
    if (typeof rule.path !== 'string' && typeof rule.pathPrefix !== 'string') return 'rule needs path or pathPrefix';
    if (rule.respond !== undefined && (typeof rule.respond !== 'object' || !Number.isInteger(rule.respond.status))) {
        return 'rule.respond needs an integer status';
    }
    return null;
}

function addRule(state, rule) {
    scopeData(state, rule.scope).rules.push({ times: 1, ...rule, method: rule.method?.toUpperCase() });
}

// A rule's query: every key must be present in the request's query with
// exactly that text.
function queryMatches(query, req) {
    if (query === undefined || query === null) return true;
    const params = req.query ?? new URL(req.url, 'http://localhost').searchParams;
    return Object.entries(query).every(([key, value]) => params.get(key) === String(value));
}

// Takes the first rule of the request's scope that matches, counting it used.
function takeRule(state, req) {
    const scope = scopeOf(req);
    if (!scope) return null;
    const entry = state.data.scopes.get(scope);
    if (!entry) return null;
    const index = entry.rules.findIndex(
        (rule) =>
            (!rule.method || rule.method === req.method) &&
            (rule.path === undefined || rule.path === req.pathname) &&
            (rule.pathPrefix === undefined || req.pathname.startsWith(rule.pathPrefix)) &&
            queryMatches(rule.query, req),
    );
    if (index < 0) return null;
    const rule = entry.rules[index];
    if (rule.times > 0 && --rule.times === 0) entry.rules.splice(index, 1);
    return rule;
}

function record(state, req, fields) {
    const scope = scopeOf(req);
    if (!scope) return;
    const { log } = scopeData(state, scope);
    if (log.length < LOG_LIMIT) log.push(fields);
}

function requestsOf(state, scope) {
    return state.data.scopes.get(scope)?.log ?? [];
}

// In-flight counting: a scope names one { method?, pathPrefix } and the
// server counts that scope's matching requests from their arrival until
// their answer is done, keeping the highest count seen and the order of
// the arrivals and ends (at most 2000).
function watchInFlight(state, scope, { method, pathPrefix }) {
    scopeData(state, scope).inFlight = { method: method?.toUpperCase(), pathPrefix, current: 0, peak: 0, total: 0, events: [] };
}

// Counts the request when its scope watches it; answers the step that
// uncounts it, or null.
function enterInFlight(state, req) {
    const scope = scopeOf(req);
    const watch = scope ? state.data.scopes.get(scope)?.inFlight : undefined;
    if (!watch || (watch.method && watch.method !== req.method) || !req.pathname.startsWith(watch.pathPrefix)) return null;
    watch.current += 1;
    watch.total += 1;
    watch.peak = Math.max(watch.peak, watch.current);
    const path = req.pathname;
    if (watch.events.length < LOG_LIMIT) watch.events.push({ event: 'start', path });
    return () => {
        watch.current -= 1;
        if (watch.events.length < LOG_LIMIT) watch.events.push({ event: 'end', path });
    };
}

function inFlightOf(state, scope) {
    const watch = state.data.scopes.get(scope)?.inFlight;
    if (!watch) return { current: 0, peak: 0, total: 0, events: [] };
    return { current: watch.current, peak: watch.peak, total: watch.total, events: watch.events };
}

module.exports = { SCOPE_HEADER, scopeOf, validateRule, addRule, takeRule, record, requestsOf, watchInFlight, enterInFlight, inFlightOf };
