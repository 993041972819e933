'use strict';

// Point gifts of the reference server: one user gives another a number of
// points. The points leave the sender's wallet at once (TRANSFER_OUT) and the
// gift waits, PENDING, for the recipient; it falls due 24 h after sending on
// the sending scope's test clock (lib/test_clock.js). A gift made in a chat
// posts a TRANSFER message there; one made from the wallet posts it into the
// direct chat of the two. The recipient claims it (TRANSFER_IN) or returns
// it; returned, or unclaimed 24 h after sending on its scope's clock, the
// points go back to the sender (TRANSFER_REFUNDED).

const wallet = require('./wallet');
const store = require('./chat_store');
const { nowMs } = require('./test_clock');

const { WalletError } = wallet;

const LIFETIME_MS = 24 * 60 * 60 * 1000;
const MAX_NOTE = 100;
const RECENT_LIMIT = 10;

const perData = new WeakMap();

function transferData(state) {
    let data = perData.get(state.data);
    if (!data) {
        // recents: senderId → [recipientId], newest first, distinct
        data = { transfers: new Map(), recents: new Map(), seq: 0 };
        perData.set(state.data, data);
    }
    return data;
}

function iso(ms) {
    return new Date(ms).toISOString();
}

function invalid(message) {
    return new WalletError(400, 'VALIDATION_ERROR', message);
}

function recipientOf(state, senderId, toUserId) {
    if (typeof toUserId !== 'string' || toUserId === '') throw invalid('toUserId is required');
    if (toUserId === senderId) throw invalid("You can't gift points to yourself");
    const user = state.data.users.get(toUserId);
    if (!user || user.deletedAt) throw new WalletError(404, 'RECIPIENT_NOT_FOUND', 'This user does not exist');
    return user;
}

// The conversation the message goes to: the given one, where both must be
// members (404 otherwise); none given: the direct chat of the two.
function conversationFor(state, senderId, toUserId, conversationId) {
    if (conversationId === undefined || conversationId === null || conversationId === '') {
        return store.openDirect(state, senderId, toUserId);
    }
    if (typeof conversationId !== 'string') throw invalid('conversationId must be a text');
    const conversation = store.storeOf(state).conversations.get(conversationId);
    if (!conversation || !conversation.members.has(senderId) || !conversation.members.has(toUserId)) {
        throw new WalletError(404, 'RECIPIENT_NOT_IN_CONVERSATION', 'The recipient is not in this conversation');
    }
    return conversation;
}

// A group whose transferPermission is ADMINS lets only its owner and admins gift.
function checkAllowed(conversation, senderId) {
    if (conversation.type !== 'GROUP') return;
    if (conversation.settings?.transferPermission !== 'ADMINS') return;
    const role = conversation.members.get(senderId)?.role;
    if (role !== 'OWNER' && role !== 'ADMIN') throw new WalletError(403, 'FORBIDDEN', 'Only admins can gift points in this group');
}

// { toUserId, amount, note?, conversationId? } → { transfer, message, balance, answer }.
function create(state, senderId, body, scope) {
    const recipient = recipientOf(state, senderId, body.toUserId);
    if (!Number.isInteger(body.amount) || body.amount <= 0) throw invalid('amount must be a positive integer');
    let note = null;
    if (body.note !== undefined && body.note !== null) {
        if (typeof body.note !== 'string') throw invalid('note must be a text');
        note = body.note.trim() || null;
        if (note && note.length > MAX_NOTE) throw invalid(`note can be at most ${MAX_NOTE} characters`);
    }
    const conversation = conversationFor(state, senderId, recipient.id, body.conversationId);
    checkAllowed(conversation, senderId);
    const data = transferData(state);
    const seq = ++data.seq;
    const createdMs = nowMs(state, scope);
    const id = `tr${seq}`;
    const reference = `TR${String(createdMs).slice(-8)}${String(seq).padStart(4, '0')}`;
    const balance = wallet.record(state, senderId, 'TRANSFER_OUT', body.amount, {
        createdAt: iso(createdMs),
        counterparty: { id: recipient.id, displayName: recipient.displayName ?? null },
        conversation: { id: conversation.id, name: conversation.name ?? null },
        ...(note ? { note } : {}),
    });
    const transfer = {
        id,
        reference,
        senderId,
        recipientId: recipient.id,
        amount: body.amount,
        note,
        conversationId: conversation.id,
        status: 'PENDING',
        scope,
        createdMs,
        acceptedAt: null,
        refundedAt: null,
        createdAt: iso(createdMs),
        expiresAt: iso(createdMs + LIFETIME_MS),
        messageId: null,
        transactionId: null,
    };
    const { message } = store.createMessage(
        state,
        conversation.id,
        senderId,
        {
            clientId: `transfer-${id}`,
            type: 'TRANSFER',
            content: note ?? '',
            metadata: {
                transferId: id,
                reference,
                status: 'PENDING',
                amount: body.amount,
                currency: 'POINTS',
                note,
                recipient: { id: recipient.id, displayName: recipient.displayName ?? null },
            },
            createdAt: transfer.createdAt,
        },
        'rest',
    );
    transfer.messageId = message.id;
    const entries = wallet.walletOf(state, senderId).entries;
    transfer.transactionId = entries.find((e) => e.kind === 'TRANSFER_OUT' && e.createdAt === transfer.createdAt)?.id ?? null;
    data.transfers.set(id, transfer);
    const recents = (data.recents.get(senderId) ?? []).filter((r) => r !== recipient.id);
    recents.unshift(recipient.id);
    data.recents.set(senderId, recents);
    const answer = {
        transactionId: transfer.transactionId,
        reference,
        balance,
        conversationId: conversation.id,
        createdAt: transfer.createdAt,
        transferId: id,
        status: transfer.status,
        expiresAt: transfer.expiresAt,
        messageId: message.id,
    };
    return { transfer, message, balance, answer };
}

// The sender's newest distinct recipients, `limit` (10) at most.
function recentRecipients(state, senderId, limit) {
    const size = Math.max(1, Math.min(50, Number.parseInt(limit, 10) || RECENT_LIMIT));
    return (transferData(state).recents.get(senderId) ?? [])
        .slice(0, size)
        .map((id) => state.data.users.get(id))
        .filter((user) => user && !user.deletedAt)
        .map((user) => ({ id: user.id, displayName: user.displayName ?? null, nickname: user.nickname ?? null, avatarUrl: user.avatarUrl ?? null }));
}

function setStatus(state, transfer, status) {
    transfer.status = status;
    const message = transfer.messageId ? store.storeOf(state).messages.get(transfer.messageId) : null;
    if (message) message.metadata = { ...(message.metadata ?? {}), status };
}

function refund(state, transfer, status, atMs) {
    setStatus(state, transfer, status);
    transfer.refundedAt = iso(atMs);
    return wallet.record(state, transfer.senderId, 'TRANSFER_REFUNDED', transfer.amount, {
        createdAt: transfer.refundedAt,
        counterparty: partyOf(state, transfer.recipientId),
        conversation: { id: transfer.conversationId },
    });
}

// The refund of a gift whose 24 h have passed unclaimed: the sender's new
// balance when it changed now, else null.
function settle(state, transfer) {
    if (transfer.status !== 'PENDING' || nowMs(state, transfer.scope) < transfer.createdMs + LIFETIME_MS) return null;
    return refund(state, transfer, 'REFUNDED', transfer.createdMs + LIFETIME_MS);
}

// Every gift of the scope that falls due now: [{ transfer, balance }].
function settleScope(state, scope) {
    const changed = [];
    for (const transfer of transferData(state).transfers.values()) {
        if (transfer.scope !== scope) continue;
        const balance = settle(state, transfer);
        if (balance !== null) changed.push({ transfer, balance });
    }
    return changed;
}

function balanceOf(state, userId) {
    try {
        return wallet.walletOf(state, userId).summary.balance;
    } catch (err) {
        if (err instanceof WalletError) return 0;
        throw err;
    }
}

function partyOf(state, userId) {
    const user = state.data.users.get(userId);
    return { id: userId, displayName: user?.displayName ?? null };
}

// The gift for its sender, its recipient or a member of its conversation;
// 404 for anyone else and for an unknown id.
function visibleTransfer(state, id, userId) {
    const transfer = transferData(state).transfers.get(id);
    const conversation = transfer ? store.storeOf(state).conversations.get(transfer.conversationId) : null;
    const allowed =
        transfer && (transfer.senderId === userId || transfer.recipientId === userId || conversation?.members.has(userId));
    if (!allowed) throw new WalletError(404, 'TRANSFER_NOT_FOUND', 'This points gift does not exist');
    return transfer;
}

function transferJson(state, transfer) {
    const conversation = store.storeOf(state).conversations.get(transfer.conversationId);
    return {
        id: transfer.id,
        reference: transfer.reference,
        status: transfer.status,
        amount: transfer.amount,
        currency: 'POINTS',
        note: transfer.note,
        sender: partyOf(state, transfer.senderId),
        recipient: partyOf(state, transfer.recipientId),
        conversationId: transfer.conversationId,
        conversation: conversation ? { id: conversation.id, name: conversation.name ?? null } : null,
        messageId: transfer.messageId,
        expiresAt: transfer.expiresAt,
        acceptedAt: transfer.acceptedAt,
        refundedAt: transfer.refundedAt,
        createdAt: transfer.createdAt,
    };
}

// A claim (`accept`) or a return by the recipient only (403 with a message
// for anyone else) → { outcome, transfer, balance, changed: [{ userId,
// balance }] }; a gift already settled answers its state with the matching
// outcome and changes nothing.
function respond(state, id, userId, action) {
    const transfer = visibleTransfer(state, id, userId);
    if (transfer.recipientId !== userId) {
        const verb = action === 'accept' ? 'claim' : 'return';
        throw new WalletError(403, 'FORBIDDEN', `Only the recipient can ${verb} this points gift`);
    }
    const changed = [];
    const due = settle(state, transfer);
    if (due !== null) changed.push({ userId: transfer.senderId, balance: due });
    let outcome;
    if (transfer.status === 'REFUNDED') outcome = 'EXPIRED';
    else if (transfer.status === 'ACCEPTED') outcome = 'ALREADY_ACCEPTED';
    else if (transfer.status === 'DECLINED') outcome = 'ALREADY_DECLINED';
    else if (action === 'accept') {
        setStatus(state, transfer, 'ACCEPTED');
        transfer.acceptedAt = iso(nowMs(state, transfer.scope));
        const balance = wallet.record(state, userId, 'TRANSFER_IN', transfer.amount, {
            createdAt: transfer.acceptedAt,
            counterparty: partyOf(state, transfer.senderId),
            conversation: { id: transfer.conversationId },
            ...(transfer.note ? { note: transfer.note } : {}),
        });
        changed.push({ userId, balance });
        outcome = 'ACCEPTED';
    } else {
        const balance = refund(state, transfer, 'DECLINED', nowMs(state, transfer.scope));
        changed.push({ userId: transfer.senderId, balance });
        outcome = 'DECLINED';
    }
    return { outcome, transfer, balance: balanceOf(state, userId), changed };
}

module.exports = {
    create, recentRecipients, LIFETIME_MS, settle, settleScope, visibleTransfer, transferJson, respond,
};
