'use strict';

// Route helpers of the chat world: a signed-in user for every handler, the
// store's errors as JSON answers, and query readers.

const auth = require('./auth');
const { sendJson, sendError, jsonBody } = require('./http');
const { ChatError } = require('./chat_store');

// handle(req, res, ctx, userId) runs only for a signed-in request; a
// ChatError becomes its status and code.
function signedIn(handle) {
    return async (req, res, ctx) => {
        const session = auth.authenticate(ctx.state, req);
        if (!session) {
            sendError(res, 401, 'UNAUTHORIZED', 'Access token is missing or expired');
            return;
        }
        try {
            await handle(req, res, ctx, session.userId);
        } catch (err) {
            if (!(err instanceof ChatError)) throw err;
            sendError(res, err.status, err.code, err.message);
        }
    };
}

function route(method, path, handle) {
    return { method, path, handle: signedIn(handle) };
}

function bodyOf(req) {
    const body = jsonBody(req);
    return body && typeof body === 'object' && !Array.isArray(body) ? body : {};
}

function queryText(req, key) {
    const value = req.query.get(key);
    return value === null ? undefined : value;
}

module.exports = { route, bodyOf, queryText, sendJson, sendError };
