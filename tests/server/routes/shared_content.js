'use strict';

// The shared content of a conversation, for its members only (others get
// 404 CONVERSATION_NOT_FOUND like every conversation route).
//
// GET /api/conversations/:id/shared?kind=MEDIA|FILES|LINKS|STICKERS_GIFS&before=<id>&limit=20
//   -> { items: [message...], nextCursor: <id of the page's last item> | null },
//   newest first; `before` is the cursor of the previous page.
// GET /api/conversations/:id/shared/counts
//   -> { media, files, links, stickersGifs }
//
// A message's kind: IMAGE and VIDEO are media, FILE a file, STICKER and GIF
// stickersGifs, and a TEXT holding an address (any scheme) or a bare
// domain name a link. Deleted
// messages are never listed.

const store = require('../lib/chat_store');
const { route, queryText, sendJson } = require('../lib/chat_http');

// An address with any scheme, or a bare domain name.
const LINK = /[a-z][a-z0-9+.-]*:\/\/\S+|\b[\w-]+\.(com|org|net|io|cn)\b/i;

const KINDS = {
    MEDIA: (m) => m.type === 'IMAGE' || m.type === 'VIDEO',
    FILES: (m) => m.type === 'FILE',
    LINKS: (m) => m.type === 'TEXT' && LINK.test(m.content ?? ''),
    STICKERS_GIFS: (m) => m.type === 'STICKER' || m.type === 'GIF',
};

function sharedOf(conversation, kind) {
    const matches = KINDS[kind];
    return conversation.messages.filter((m) => !m.deletedAt && matches(m)).reverse();
}

module.exports = [
    route('GET', '/api/conversations/:conversationId/shared/counts', (req, res, ctx, userId) => {
        const conversation = store.memberConversation(ctx.state, req.params.conversationId, userId);
        sendJson(res, 200, {
            media: sharedOf(conversation, 'MEDIA').length,
            files: sharedOf(conversation, 'FILES').length,
            links: sharedOf(conversation, 'LINKS').length,
            stickersGifs: sharedOf(conversation, 'STICKERS_GIFS').length,
        });
    }),
    route('GET', '/api/conversations/:conversationId/shared', (req, res, ctx, userId) => {
        const conversation = store.memberConversation(ctx.state, req.params.conversationId, userId);
        const kind = queryText(req, 'kind');
        if (!KINDS[kind]) throw new store.ChatError(400, 'VALIDATION_ERROR', 'kind must be MEDIA, FILES, LINKS or STICKERS_GIFS');
        const all = sharedOf(conversation, kind);
        const before = queryText(req, 'before');
        let start = 0;
        if (before) {
            const index = all.findIndex((m) => m.id === before);
            start = index < 0 ? all.length : index + 1;
        }
        const size = Math.max(1, Math.min(100, Number(queryText(req, 'limit')) || 20));
        const page = all.slice(start, start + size);
        const more = start + size < all.length;
        sendJson(res, 200, {
            items: page.map((m) => store.messageJson(ctx.state, m, userId)),
            nextCursor: more && page.length ? page[page.length - 1].id : null,
        });
    }),
];
