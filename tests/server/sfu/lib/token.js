'use strict';

// Checks the HS256 access tokens that the reference server (and any signer
// with the same claim layout) hands out for a room.

const crypto = require('node:crypto');

class TokenError extends Error {}

function decodePart(text) {
    return JSON.parse(Buffer.from(text, 'base64url').toString('utf8'));
}

// The claims of a valid token, else a TokenError naming what is wrong.
// `now` is in seconds.
function verifyToken(token, { apiKey, apiSecret, now = Math.floor(Date.now() / 1000) }) {
    if (typeof token !== 'string' || token.length === 0) throw new TokenError('no access token');
    const parts = token.split('.');
    if (parts.length !== 3) throw new TokenError('malformed access token');
    let header;
    let claims;
    try {
        header = decodePart(parts[0]);
        claims = decodePart(parts[1]);
    } catch {
        throw new TokenError('malformed access token');
    }
    if (header?.alg !== 'HS256') throw new TokenError('unsupported token algorithm');
    const expected = crypto.createHmac('sha256', apiSecret).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) {
        throw new TokenError('invalid token signature');
    }
    if (claims === null || typeof claims !== 'object') throw new TokenError('malformed access token');
    if (claims.iss !== apiKey) throw new TokenError('unknown API key');
    if (typeof claims.exp !== 'number' || claims.exp <= now) throw new TokenError('token expired');
    if (typeof claims.nbf === 'number' && claims.nbf > now) throw new TokenError('token not valid yet');
    if (typeof claims.sub !== 'string' || claims.sub.length === 0) throw new TokenError('token has no identity');
    const video = claims.video;
    if (!video || video.roomJoin !== true || typeof video.room !== 'string' || video.room.length === 0) {
        throw new TokenError('token does not grant joining a room');
    }
    const attributes = {};
    if (claims.attributes && typeof claims.attributes === 'object') {
        for (const [key, value] of Object.entries(claims.attributes)) {
            if (typeof value === 'string') attributes[key] = value;
        }
    }
    return {
        identity: claims.sub,
        name: typeof claims.name === 'string' ? claims.name : '',
        metadata: typeof claims.metadata === 'string' ? claims.metadata : '',
        room: video.room,
        // Both default to allowed when the grant leaves them out.
        canPublish: video.canPublish !== false,
        canSubscribe: video.canSubscribe !== false,
        attributes,
    };
}

module.exports = { verifyToken, TokenError };
