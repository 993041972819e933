'use strict';

// The per-scope test clock. A scope whose test sets its clock sees the time
// stand still at that moment and move only when the test advances it; every
// other scope (and the demo) sees the real time. Rules that depend on the
// time of day or on elapsed time (teen mode's budget and curfew) read the
// time of the request's scope here. Kept beside the state's data, so the
// server's reset clears it too.

const perData = new WeakMap();

function clocksOf(state) {
    let clocks = perData.get(state.data);
    if (!clocks) {
        // scope → { atMs }
        clocks = new Map();
        perData.set(state.data, clocks);
    }
    return clocks;
}

// The scope's time in milliseconds since the epoch.
function nowMs(state, scope) {
    const clock = scope ? clocksOf(state).get(scope) : undefined;
    return clock ? clock.atMs : Date.now();
}

// { scope, at?, advanceSeconds?, clear? }: `at` (an ISO-8601 time) sets the
// scope's clock, which then stands still; `advanceSeconds` moves it forward
// (from the real time when it was not set); `clear` gives the scope the real
// time again. Returns { now } or { problem }.
function setClock(state, { scope, at, advanceSeconds, clear } = {}) {
    if (typeof scope !== 'string' || scope === '') return { problem: 'scope must be a non-empty text' };
    const clocks = clocksOf(state);
    if (clear === true) {
        clocks.delete(scope);
        return { now: new Date(Date.now()).toISOString() };
    }
    let atMs = nowMs(state, scope);
    if (at !== undefined) {
        atMs = typeof at === 'string' ? Date.parse(at) : NaN;
        if (Number.isNaN(atMs)) return { problem: 'at must be an ISO-8601 time' };
    }
    if (advanceSeconds !== undefined) {
        if (typeof advanceSeconds !== 'number' || !Number.isFinite(advanceSeconds) || advanceSeconds < 0) {
            return { problem: 'advanceSeconds must be a number of seconds, 0 or more' };
        }
        atMs += Math.round(advanceSeconds * 1000);
    }
    clocks.set(scope, { atMs });
    return { now: new Date(atMs).toISOString() };
}

// Rules that fall due when an admin step moves a scope's clock (a red
// packet's refund after 24 h) run then, with the events they send:
// listener(ctx, scope).
const clockListeners = [];

function onClockChanged(listener) {
    clockListeners.push(listener);
}

function clockChanged(ctx, scope) {
    for (const listener of clockListeners) listener(ctx, scope);
}

module.exports = { nowMs, setClock, onClockChanged, clockChanged };
