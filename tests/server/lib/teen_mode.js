'use strict';

// Teen mode on the server: each account's switch, hashed four-digit PIN and
// usage per day of the organization, counted from the app's heartbeats, the
// daily budget and the night curfew (which may cross midnight) in the
// organization's time zone, and the lock they give. Times come from the
// request scope's test clock (lib/test_clock.js); the socket side uses the
// clock of the scope that last spoke for the user over REST.

const crypto = require('node:crypto');
const { nowMs } = require('./test_clock');

// What the organization sets for its accounts unless a test sets other values.
const DEFAULTS = { featureEnabled: true, dailyMinutes: 40, nightStart: '22:00', nightEnd: '06:00', timeZone: 'Asia/Shanghai' };
// A heartbeat comes at least once a minute while the app is in use; a longer
// gap means the app was away, and that time does not count.
const HEARTBEAT_GAP_LIMIT_MS = 90 * 1000;
// Wrong PINs in a row before the PIN is refused for a while.
const PIN_ATTEMPTS = 5;
const PIN_LOCKOUT_SECONDS = 300;

const LOCK_MESSAGES = {
    NIGHT: ['Teen mode: the app cannot be used during the night curfew', '青少年模式：宵禁时段内无法使用'],
    DAILY_LIMIT: ["Teen mode: today's time limit has been used up", '青少年模式：今日使用时长已用完'],
};

const perData = new WeakMap();

function recordsOf(state) {
    let records = perData.get(state.data);
    if (!records) {
        // userId → teen-mode record
        records = new Map();
        perData.set(state.data, records);
    }
    return records;
}

function existingRecord(state, userId) {
    return recordsOf(state).get(userId) ?? null;
}

function recordOf(state, userId) {
    const records = recordsOf(state);
    let record = records.get(userId);
    if (!record) {
        record = {
            featureEnabled: DEFAULTS.featureEnabled,
            enabled: false,
            pin: null,
            settings: { dailyMinutes: DEFAULTS.dailyMinutes, nightStart: DEFAULTS.nightStart, nightEnd: DEFAULTS.nightEnd, timeZone: DEFAULTS.timeZone },
            // organization day → milliseconds of use
            usage: new Map(),
            lastBeatMs: null,
            unlockedDay: null,
            wrongPins: 0,
            pinRefusedUntilMs: 0,
            scope: '',
            // the lock last seen, so the socket hears of a new one once
            lockSeen: null,
        };
        records.set(userId, record);
    }
    return record;
}

const isChinese = (lang) => typeof lang === 'string' && lang.toLowerCase().startsWith('zh');
const pad = (n) => String(n).padStart(2, '0');

function zoneParts(ms, timeZone) {
    const format = new Intl.DateTimeFormat('en-US', {
        timeZone,
        hourCycle: 'h23',
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        second: '2-digit',
    });
    const parts = Object.fromEntries(format.formatToParts(new Date(ms)).map((part) => [part.type, part.value]));
    return { year: +parts.year, month: +parts.month, day: +parts.day, hour: +parts.hour % 24, minute: +parts.minute, second: +parts.second };
}

const dayKeyOf = (parts) => `${parts.year}-${pad(parts.month)}-${pad(parts.day)}`;

// The zone's offset from UTC at `ms`, in milliseconds.
function offsetMs(ms, timeZone) {
    const p = zoneParts(ms, timeZone);
    return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second) - Math.floor(ms / 1000) * 1000;
}

// The instant the zone's calendar day `daysAhead` after the day of `ms` begins.
function dayStartMs(ms, timeZone, daysAhead = 0) {
    const p = zoneParts(ms, timeZone);
    const local = Date.UTC(p.year, p.month - 1, p.day + daysAhead);
    const guess = local - offsetMs(ms, timeZone);
    return local - offsetMs(guess, timeZone);
}

const minutesOf = (text) => {
    const match = /^(\d{1,2}):(\d{2})$/.exec(text);
    return match ? Number(match[1]) * 60 + Number(match[2]) : null;
};

// The curfew may cross midnight (22:00 to 06:00 covers both ends of a day).
function inCurfew(parts, settings) {
    const start = minutesOf(settings.nightStart);
    const end = minutesOf(settings.nightEnd);
    if (start === null || end === null || start === end) return false;
    const now = parts.hour * 60 + parts.minute;
    return start < end ? now >= start && now < end : now >= start || now < end;
}

// The status every teen-mode endpoint answers, at `ms`.
function evaluate(record, ms) {
    const { settings } = record;
    const parts = zoneParts(ms, settings.timeZone);
    const day = dayKeyOf(parts);
    const usedSeconds = Math.floor((record.usage.get(day) ?? 0) / 1000);
    const budgetSeconds = settings.dailyMinutes * 60;
    const on = record.featureEnabled && record.enabled;
    const unlockedToday = on && record.unlockedDay === day;
    let lockReason = null;
    if (on && !unlockedToday) {
        if (inCurfew(parts, settings)) lockReason = 'NIGHT';
        else if (usedSeconds >= budgetSeconds) lockReason = 'DAILY_LIMIT';
    }
    // An unlock lasts to the end of the organization's day, so the app's next
    // heartbeat then comes when it ends.
    const remainingSeconds = unlockedToday
        ? Math.max(0, Math.ceil((dayStartMs(ms, settings.timeZone, 1) - ms) / 1000))
        : Math.max(0, budgetSeconds - usedSeconds);
    return {
        featureEnabled: record.featureEnabled,
        enabled: record.enabled,
        dailyMinutes: settings.dailyMinutes,
        nightStart: settings.nightStart,
        nightEnd: settings.nightEnd,
        timeZone: settings.timeZone,
        usedSeconds,
        remainingSeconds,
        lockReason,
        unlockedToday,
        serverTime: new Date(ms).toISOString(),
    };
}

// Time since the last heartbeat counts as use, up to the budget, unless a
// lock was in force or the gap says the app was away; only the part inside
// the current day counts.
function heartbeat(record, ms) {
    const before = evaluate(record, ms);
    if (before.featureEnabled && before.enabled && !before.lockReason && record.lastBeatMs !== null) {
        const gap = ms - record.lastBeatMs;
        if (gap > 0 && gap <= HEARTBEAT_GAP_LIMIT_MS) {
            const from = Math.max(record.lastBeatMs, dayStartMs(ms, record.settings.timeZone));
            const day = dayKeyOf(zoneParts(ms, record.settings.timeZone));
            const budgetMs = record.settings.dailyMinutes * 60 * 1000;
            record.usage.set(day, Math.min(budgetMs, (record.usage.get(day) ?? 0) + (ms - from)));
        }
    }
    record.lastBeatMs = ms;
    return evaluate(record, ms);
}

const validPin = (pin) => typeof pin === 'string' && /^[0-9]{4}$/.test(pin);

function hashPin(pin) {
    const salt = crypto.randomBytes(16);
    return { salt, hash: crypto.scryptSync(pin, salt, 32) };
}

// 'ok', 'wrong', or { retryAfterSeconds } while wrong PINs are refused.
function checkPin(record, pin, ms) {
    if (record.pinRefusedUntilMs > ms) return { retryAfterSeconds: Math.ceil((record.pinRefusedUntilMs - ms) / 1000) };
    const matches = record.pin !== null && crypto.timingSafeEqual(crypto.scryptSync(pin, record.pin.salt, 32), record.pin.hash);
    if (matches) {
        record.wrongPins = 0;
        return 'ok';
    }
    if (++record.wrongPins >= PIN_ATTEMPTS) {
        record.wrongPins = 0;
        record.pinRefusedUntilMs = ms + PIN_LOCKOUT_SECONDS * 1000;
    }
    return 'wrong';
}

function refusedPinAnswer(retryAfterSeconds, lang) {
    const minutes = Math.max(1, Math.ceil(retryAfterSeconds / 60));
    const message = isChinese(lang)
        ? `密码错误次数过多，请 ${minutes} 分钟后再试。`
        : `Too many wrong passwords. Try again in ${minutes} minute${minutes === 1 ? '' : 's'}.`;
    return { status: 429, body: { code: 'TOO_MANY_ATTEMPTS', message, retryAfterSeconds } };
}

// A wrong PIN has no message, so the app's auth step neither signs out nor
// shows "Action not allowed" (under the lock screen on unlock).
const WRONG_PIN = { status: 403, body: { code: 'TEEN_MODE_PIN_INVALID' } };

function badPin(lang) {
    const message = isChinese(lang) ? '密码必须是四位数字' : 'The password must be four digits';
    return { status: 400, body: { code: 'VALIDATION_ERROR', message, errors: [{ field: 'pin', message }] } };
}

// The answers of enable, disable and unlock: { status, body }.
function enable(record, pin, ms, lang) {
    if (!record.featureEnabled) {
        const message = isChinese(lang) ? '此账号无法使用青少年模式' : 'Teen mode is not available for this account';
        return { status: 403, body: { code: 'TEEN_MODE_UNAVAILABLE', message } };
    }
    if (!validPin(pin)) return badPin(lang);
    if (record.enabled) {
        const message = isChinese(lang) ? '青少年模式已开启' : 'Teen mode is already on';
        return { status: 409, body: { code: 'TEEN_MODE_ALREADY_ENABLED', message } };
    }
    record.enabled = true;
    record.pin = hashPin(pin);
    record.unlockedDay = null;
    record.lastBeatMs = null;
    record.wrongPins = 0;
    record.pinRefusedUntilMs = 0;
    return { status: 200, body: evaluate(record, ms) };
}

function disable(record, pin, ms, lang) {
    if (!record.enabled) return { status: 200, body: evaluate(record, ms) };
    if (!validPin(pin)) return badPin(lang);
    const checked = checkPin(record, pin, ms);
    if (checked === 'wrong') return WRONG_PIN;
    if (checked !== 'ok') return refusedPinAnswer(checked.retryAfterSeconds, lang);
    record.enabled = false;
    record.pin = null;
    record.unlockedDay = null;
    return { status: 200, body: evaluate(record, ms) };
}

function unlock(record, pin, ms, lang) {
    if (!record.enabled) return { status: 200, body: evaluate(record, ms) };
    if (!validPin(pin)) return badPin(lang);
    const checked = checkPin(record, pin, ms);
    if (checked === 'wrong') return WRONG_PIN;
    if (checked !== 'ok') return refusedPinAnswer(checked.retryAfterSeconds, lang);
    record.unlockedDay = dayKeyOf(zoneParts(ms, record.settings.timeZone));
    return { status: 200, body: evaluate(record, ms) };
}

// { featureEnabled?, dailyMinutes?, nightStart?, nightEnd?, timeZone?,
// usedSeconds? } as the organization would set them for the account (the
// usage is today's, at the scope's time). Returns an error text or null.
function configure(record, options, ms) {
    const { featureEnabled, dailyMinutes, nightStart, nightEnd, timeZone, usedSeconds } = options;
    if (featureEnabled !== undefined && typeof featureEnabled !== 'boolean') return 'featureEnabled must be a truth value';
    if (dailyMinutes !== undefined && !(Number.isInteger(dailyMinutes) && dailyMinutes > 0)) return 'dailyMinutes must be a positive integer';
    for (const [name, value] of [['nightStart', nightStart], ['nightEnd', nightEnd]]) {
        if (value !== undefined && (typeof value !== 'string' || minutesOf(value) === null)) return `${name} must be a time such as 22:00`;
    }
    if (timeZone !== undefined) {
        try {
            zoneParts(ms, timeZone);
        } catch {
            return `unknown time zone "${timeZone}"`;
        }
    }
    if (usedSeconds !== undefined && !(Number.isInteger(usedSeconds) && usedSeconds >= 0)) return 'usedSeconds must be an integer, 0 or more';
    if (featureEnabled !== undefined) record.featureEnabled = featureEnabled;
    if (dailyMinutes !== undefined) record.settings.dailyMinutes = dailyMinutes;
    if (nightStart !== undefined) record.settings.nightStart = nightStart;
    if (nightEnd !== undefined) record.settings.nightEnd = nightEnd;
    if (timeZone !== undefined) record.settings.timeZone = timeZone;
    if (usedSeconds !== undefined) record.usage.set(dayKeyOf(zoneParts(ms, record.settings.timeZone)), usedSeconds * 1000);
    return null;
}

function lockMessage(reason, lang) {
    const [en, zh] = LOCK_MESSAGES[reason];
    return isChinese(lang) ? zh : en;
}

// The user's lock now, at the clock of the scope that last spoke for it; null when unlocked.
function lockOf(state, userId) {
    const record = recordsOf(state).get(userId);
    if (!record) return null;
    return evaluate(record, nowMs(state, record.scope)).lockReason;
}

module.exports = { DEFAULTS, existingRecord, recordOf, evaluate, heartbeat, enable, disable, unlock, configure, lockMessage, lockOf };
