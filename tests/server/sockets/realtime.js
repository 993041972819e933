'use strict';

// The realtime side of the organization's server: who may connect to the
// main namespace, the sealed carrier event "e" in both directions with the
// client's sequence numbers, acknowledgements (sealed when the socket is),
// the connect_error codes and the "exception" event.
//
// Tests steer it over the namespace "/__admin" (never used by the app), with
// acknowledged events: "rule", "emit", "flood", "kick" (a server-side
// disconnect), "log", "sockets". Everything it keeps lives beside the state's
// data, so the server's reset clears it too.

const { seal, open, socketInboundLabel, socketOutboundLabel } = require('../lib/crypto');

const ADMIN_NAMESPACE = '/__admin';

const perData = new WeakMap();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function storeOf(ctx) {
    let store = perData.get(ctx.state.data);
    if (!store) {
        // userId → { rules: [...], acks: [...], log: [...] }
        store = new Map();
        perData.set(ctx.state.data, store);
    }
    return store;
}

function userData(ctx, userId) {
    const store = storeOf(ctx);
    let entry = store.get(userId);
    if (!entry) {
        entry = { rules: [], acks: [], log: [] };
        store.set(userId, entry);
    }
    return entry;
}

function record(ctx, userId, fields) {
    const { log } = userData(ctx, userId);
    if (log.length < 50000) log.push({ at: Date.now(), ...fields });
}

function bearer(value) {
    return typeof value === 'string' && value.startsWith('Bearer ') ? value.slice('Bearer '.length) : undefined;
}

// The token of a handshake, from the auth payload first, then the headers.
function tokenOf(handshake) {
    const auth = handshake.auth ?? {};
    const headers = handshake.headers ?? {};
    for (const candidate of [auth.token, auth.accessToken, bearer(auth.Authorization), headers.accesstoken, bearer(headers.authorization)]) {
        if (typeof candidate === 'string' && candidate !== '') return candidate;
    }
    return undefined;
}

function refuse(next, message, data) {
    const err = new Error(message);
    err.data = data ?? { code: message };
    next(err);
}

function takeRule(ctx, userId) {
    const { rules } = userData(ctx, userId);
    const rule = rules[0];
    if (!rule) return null;
    if (rule.times > 0 && --rule.times === 0) rules.shift();
    return rule;
}

// Connect checks, in order: a known token (sockets without any token stay
// anonymous and plaintext, as the plain test events need), a test rule of
// the user, a live token, a live encryption session for `kid`.
function middleware(ctx) {
    return async (socket, next) => {
        const { handshake } = socket;
        const token = tokenOf(handshake);
        if (token === undefined) {
            socket.data.anonymous = true;
            next();
            return;
        }
        const entry = ctx.state.data.accessTokens.get(token);
        if (!entry) {
            refuse(next, 'UNAUTHORIZED');
            return;
        }
        const { userId } = entry.session;
        const kid = typeof handshake.auth?.kid === 'string' ? handshake.auth.kid : undefined;
        record(ctx, userId, {
            type: 'handshake',
            kid: kid ?? null,
            lang: handshake.auth?.lang ?? null,
            authKeys: Object.keys(handshake.auth ?? {}).sort(),
            tokenMatches:
                handshake.auth?.token === token &&
                handshake.auth?.accessToken === token &&
                handshake.auth?.Authorization === `Bearer ${token}`,
            headerAuthorization: handshake.headers.authorization === `Bearer ${token}`,
            headerAccessToken: handshake.headers.accesstoken === token,
            token,
        });
        const rule = takeRule(ctx, userId);
        if (rule?.delayMs) await sleep(rule.delayMs);
        if (rule?.reject !== undefined) {
            refuse(next, rule.reject, rule.data);
            return;
        }
        if (entry.expiresAtMs <= Date.now() || entry.session.accessToken !== token) {
            refuse(next, 'UNAUTHORIZED');
            return;
        }
        if (kid !== undefined) {
            const session = ctx.state.data.encSessions.get(kid);
            if (!session || session.expiresAtMs <= Date.now()) {
                refuse(next, 'ENC_KEY_EXPIRED');
                return;
            }
            socket.data.session = session;
        }
        socket.data.userId = userId;
        next();
    };
}

function sealFrame(session, value) {
    return seal(Buffer.from(JSON.stringify(value), 'utf8'), socketInboundLabel(session.kid), session.serverToClient);
}

// The answer to an acknowledged event: a queued test answer, else a plain receipt.
function ackValue(ctx, userId, event, seq) {
    const queued = userData(ctx, userId).acks.shift();
    if (queued !== undefined) return queued;
    return { ok: true, event, seq: seq ?? null };
}

// Other modules may refuse an event of a signed-in socket (teen mode's lock):
// refuse(ctx, socket, event) gives the acknowledgement that replaces the
// receipt, or null.
const refusals = [];

function addEventRefusal(refuse) {
    refusals.push(refuse);
}

function refusalOf(ctx, socket, event) {
    for (const refuse of refusals) {
        const refusal = refuse(ctx, socket, event);
        if (refusal) return refusal;
    }
    return null;
}

function answer(ctx, socket, ack, event, seq) {
    const value = refusalOf(ctx, socket, event) ?? ackValue(ctx, socket.data.userId, event, seq);
    const session = socket.data.session;
    if (value && typeof value === 'object' && value.$raw !== undefined) {
        ack(Buffer.from(value.$raw, 'base64'));
        return;
    }
    if (session) {
        // A sealed acknowledgement is a list whose first element is the value.
        ack(sealFrame(session, value === null ? [] : [value]));
    } else {
        ack(value);
    }
}

function onUserConnection(ctx, socket) {
    const { userId, session } = socket.data;
    socket.data.lastSeq = 0;
    record(ctx, userId, { type: 'connection', sid: socket.id, kid: session?.kid ?? null });
    socket.on('e', (frame, ack) => {
        if (!session || !Buffer.isBuffer(frame)) {
            record(ctx, userId, { type: 'bad-frame', sid: socket.id, reason: 'not sealed bytes' });
            return;
        }
        let parsed;
        try {
            parsed = JSON.parse(open(frame, socketOutboundLabel(session.kid), session.clientToServer).toString('utf8'));
        } catch (err) {
            record(ctx, userId, { type: 'bad-frame', sid: socket.id, reason: err.message });
            return;
        }
        const [seq, event, payload] = Array.isArray(parsed) ? parsed : [];
        const inOrder = seq === socket.data.lastSeq + 1;
        socket.data.lastSeq = typeof seq === 'number' ? seq : socket.data.lastSeq;
        record(ctx, userId, { type: 'event', sid: socket.id, sealed: true, seq, inOrder, event, payload, ack: typeof ack === 'function' });
        if (typeof ack === 'function') answer(ctx, socket, ack, event, seq);
    });
    socket.onAny((event, ...args) => {
        if (event === 'e') return;
        const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
        record(ctx, userId, { type: 'event', sid: socket.id, sealed: false, event, payload: args[0] ?? null, ack: ack !== null });
        if (ack) answer(ctx, socket, ack, event, null);
    });
    socket.on('disconnect', (reason) => record(ctx, userId, { type: 'disconnect', sid: socket.id, reason }));
}

function userSockets(io, userId) {
    return [...io.of('/').sockets.values()].filter((socket) => socket.data.userId === userId);
}

// Sends one event the way the user's socket expects it: inside "e" when the
// socket is sealed (unless `plaintext`), under its own name otherwise.
// `carrier` replaces the sealed content: {json} seals any value as the frame,
// {raw} sends the given bytes (Base64) unsealed, {empty} sends "e" without bytes.
function deliver(socket, { event, payload, plaintext = false, carrier }) {
    const session = socket.data.session;
    if (carrier) {
        if (carrier.empty) socket.emit('e', 'no bytes here');
        else if (carrier.raw !== undefined) socket.emit('e', Buffer.from(carrier.raw, 'base64'));
        else socket.emit('e', sealFrame(session, carrier.json));
        return;
    }
    if (session && !plaintext) socket.emit('e', sealFrame(session, [event, payload]));
    else socket.emit(event, payload);
}

// perSecond events a second for `seconds`, in 5 ms steps; payload {n, ...extra}.
async function flood(sockets, { event = 'message:new', perSecond = 1000, seconds = 1, extra = {} }) {
    const total = Math.round(perSecond * seconds);
    const started = Date.now();
    let sent = 0;
    while (sent < total) {
        const due = Math.min(total, Math.floor(((Date.now() - started) / 1000) * perSecond) + 1);
        for (; sent < due; sent++) for (const socket of sockets) deliver(socket, { event, payload: { ...extra, n: sent } });
        await sleep(5);
    }
    return { sent, ms: Date.now() - started };
}

function adminHandlers(ctx, io) {
    return {
        // { userId, reject?, data?, delayMs?, times? }: refuse (or first hold
        // for delayMs) the user's next connects.
        // { userId, ack }: the value of the user's next acknowledgement
        // (null: an empty sealed list; {$raw: base64}: these bytes).
        rule: ({ userId, reject, data, delayMs, times = 1, ack }) => {
            const entry = userData(ctx, userId);
            if (reject !== undefined || delayMs !== undefined) entry.rules.push({ reject, data, delayMs, times });
            if (ack !== undefined) entry.acks.push(ack);
            return {};
        },
        emit: (command) => {
            const sockets = userSockets(io, command.userId);
            for (const socket of sockets) deliver(socket, command);
            return { count: sockets.length };
        },
        flood: (command) => flood(userSockets(io, command.userId), command),
        kick: ({ userId }) => {
            const sockets = userSockets(io, userId);
            for (const socket of sockets) socket.disconnect();
            return { count: sockets.length };
        },
        log: ({ userId, since = 0 }) => ({ log: userData(ctx, userId).log.slice(since) }),
        sockets: ({ userId }) => ({
            sockets: userSockets(io, userId).map((socket) => ({ sid: socket.id, kid: socket.data.session?.kid ?? null })),
        }),
    };
}

function attach(io, ctx) {
    io.use(middleware(ctx));
    io.on('connection', (socket) => {
        if (!socket.data.anonymous) onUserConnection(ctx, socket);
    });
    const handlers = adminHandlers(ctx, io);
    io.of(ADMIN_NAMESPACE).on('connection', (socket) => {
        for (const [name, handle] of Object.entries(handlers)) {
            socket.on(name, async (command, ack) => {
                if (typeof ack !== 'function') return;
                try {
                    ack({ ok: true, ...(await handle(command ?? {})) });
                } catch (err) {
                    ack({ ok: false, error: err.message });
                }
            });
        }
    });
}

// For other socket modules: socket.data.userId and socket.data.session are
// set on every signed-in socket; deliver() sends an event the way the socket
// expects it (inside "e" when sealed); addEventRefusal() refuses events.
module.exports = { attach, ADMIN_NAMESPACE, deliver, userSockets, addEventRefusal, refusalOf };
