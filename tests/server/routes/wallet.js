'use strict';

// The points wallet's endpoints (lib/wallet.js) and its test routes.
//
// GET /api/wallet                         the summary; 404 WALLET_NOT_FOUND without a wallet
// GET /api/wallet/transactions            ?category&month&before&limit (30), newest first, nextCursor
// GET /api/wallet/transactions/summary    ?month&category → { month, totalIn, totalOut }
//
// Test routes (outside /api/):
// POST /__admin/wallet          { userId, features?: { wallet, "wallet.transfer" }, balance?, currency?,
//                                 timezone?, canSendRedPackets?, isInternal?, transactions?: [{ id?, kind,
//                                 direction?, amount, createdAt?, counterparty?, conversation?, note?, title?,
//                                 transfer?, category? (for a kind of no category) }], noWallet? } replaces the user's wallet → { wallet, transactions }
// POST /__admin/wallet/adjust   { userId, kind: ADMIN_CREDIT | ADMIN_DEBIT, amount, title?, note?, createdAt?,
//                                 omitBalance? } moves the points, adds the entry and emits "wallet:updated"
//                                 { balance } (without `balance` when omitBalance) → { balance, transaction }
// POST /__admin/wallet/fail     { scope, path, query?: { key: value }, status, code?, message?, body?, times? (-1: always) }
//                                 (`body`: the gift routes answer it with `status` as it stands)
// POST /__admin/wallet/hold     { scope, path, query?, times? (1) }: matching requests wait until released
// GET  /__admin/wallet/held     ?scope → { held }
// POST /__admin/wallet/release  { scope } → { released }: the held requests then run as usual
// POST /__admin/wallet/clear    { scope }: releases what is held and drops the scope's modes

const wallet = require('../lib/wallet');
const store = require('../lib/chat_store');
const { notifyUsers } = require('../lib/chat_realtime');
const { scopeOf } = require('../lib/scopes');
const { route, bodyOf, queryText, sendJson, sendError } = require('../lib/chat_http');

// A wallet endpoint: the scope's hold first, then its failure mode, then the answer.
function walletRoute(path, answer) {
    return route('GET', path, async (req, res, ctx, userId) => {
        const scope = scopeOf(req);
        await wallet.waitIfHeld(ctx.state, scope, req);
        const failure = wallet.failureFor(ctx.state, scope, req);
        if (failure) {
            sendError(res, failure.status, failure.code ?? `HTTP_${failure.status}`, failure.message ?? 'Wallet request failed');
            return;
        }
        try {
            sendJson(res, 200, answer(req, ctx, userId));
        } catch (err) {
            if (!(err instanceof wallet.WalletError)) throw err;
            sendError(res, err.status, err.code, err.message);
        }
    });
}

function knownUser(ctx, res, userId) {
    if (typeof userId === 'string' && ctx.state.data.users.has(userId)) return true;
    sendError(res, 400, 'BAD_WALLET', 'userId must name a user');
    return false;
}

function modeRoute(path, apply) {
    return {
        method: 'POST',
        path,
        handle: (req, res, ctx) => {
            const body = bodyOf(req);
            const problem = wallet.validateMode(body);
            if (problem) {
                sendError(res, 400, 'BAD_MODE', problem);
                return;
            }
            apply(ctx.state, body);
            sendJson(res, 200, {});
        },
    };
}

module.exports = [
    walletRoute('/api/wallet', (req, ctx, userId) => wallet.walletOf(ctx.state, userId).summary),
    walletRoute('/api/wallet/transactions', (req, ctx, userId) =>
        wallet.transactionsPage(ctx.state, userId, {
            category: queryText(req, 'category'),
            month: queryText(req, 'month'),
            before: queryText(req, 'before'),
            limit: queryText(req, 'limit'),
        }),
    ),
    walletRoute('/api/wallet/transactions/summary', (req, ctx, userId) =>
        wallet.monthTotals(ctx.state, userId, { month: queryText(req, 'month'), category: queryText(req, 'category') }),
    ),
    {
        method: 'POST',
        path: '/__admin/wallet',
        handle: (req, res, ctx) => {
            const body = bodyOf(req);
            if (!knownUser(ctx, res, body.userId)) return;
            if (body.features) {
                const features = store.storeOf(ctx.state).userFeatures;
                features.set(body.userId, { ...(features.get(body.userId) ?? {}), ...body.features });
            }
            const seeded = wallet.seedWallet(ctx.state, body.userId, body);
            sendJson(res, 200, { wallet: seeded?.summary ?? null, transactions: seeded?.entries.map((e) => e.id) ?? [] });
        },
    },
    {
        method: 'POST',
        path: '/__admin/wallet/adjust',
        handle: (req, res, ctx) => {
            const body = bodyOf(req);
            if (!knownUser(ctx, res, body.userId)) return;
            try {
                const answer = wallet.adjust(ctx.state, body.userId, body);
                notifyUsers(ctx, [body.userId], 'wallet:updated', body.omitBalance ? {} : { balance: answer.balance });
                sendJson(res, 200, answer);
            } catch (err) {
                if (!(err instanceof wallet.WalletError)) throw err;
                sendError(res, err.status, err.code, err.message);
            }
        },
    },
    modeRoute('/__admin/wallet/fail', (state, body) => {
        if (!Number.isInteger(body.status)) body.status = 500;
        wallet.addFailure(state, body);
    }),
    modeRoute('/__admin/wallet/hold', (state, body) => wallet.addHold(state, body)),
    {
        method: 'GET',
        path: '/__admin/wallet/held',
        handle: (req, res, ctx) => sendJson(res, 200, { held: wallet.heldCount(ctx.state, req.query.get('scope') ?? '') }),
    },
    {
        method: 'POST',
        path: '/__admin/wallet/release',
        handle: (req, res, ctx) => sendJson(res, 200, { released: wallet.release(ctx.state, bodyOf(req).scope ?? '') }),
    },
    {
        method: 'POST',
        path: '/__admin/wallet/clear',
        handle: (req, res, ctx) => {
            wallet.clearModes(ctx.state, bodyOf(req).scope ?? '');
            sendJson(res, 200, {});
        },
    },
];
