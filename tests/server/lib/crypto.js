'use strict';

// The server side of the app-layer encryption: the signed handshake, the two
// direction keys and the sealed envelope. Keys and label words come from the
// test deployment files in ../keys, which the client's test build compiles too.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const KEYS_DIR = path.join(__dirname, '..', 'keys');
const ENVELOPE_VERSION = 1;
const FLAG_DEFLATED = 1;
const NONCE_LENGTH = 12;
const TAG_LENGTH = 16;
const HEADER_LENGTH = 2;
const MIN_ENVELOPE = HEADER_LENGTH + NONCE_LENGTH + TAG_LENGTH;
const COMPRESS_FROM = 512;
const INFLATE_LIMIT = 64 * 1024 * 1024;

function readJson(name) {
    return JSON.parse(fs.readFileSync(path.join(KEYS_DIR, name), 'utf8'));
}

function loadDeployment() {
    const key = readJson('test-only-signing-key.json');
    const protocol = readJson('test-protocol.json');
    const b64url = (b64) => Buffer.from(b64, 'base64').toString('base64url');
    const privateKey = crypto.createPrivateKey({
        key: { kty: 'OKP', crv: 'Ed25519', d: b64url(key.privateKey), x: b64url(key.publicKey) },
        format: 'jwk',
    });
    return {
        signKeyId: key.keyId,
        signPublicKey: key.publicKey,
        signPrivateKey: privateKey,
        hosts: protocol.hosts,
        handshakeLabel: protocol.handshakeLabel,
        httpRequestWord: protocol.httpRequestWord,
        httpResponseWord: protocol.httpResponseWord,
        socketOutboundWord: protocol.socketOutboundWord,
        socketInboundWord: protocol.socketInboundWord,
    };
}

const deployment = loadDeployment();

function rawX25519Public(keyObject) {
    return Buffer.from(keyObject.export({ format: 'jwk' }).x, 'base64url');
}

function x25519PublicFromRaw(raw) {
    return crypto.createPublicKey({ key: { kty: 'OKP', crv: 'X25519', x: raw.toString('base64url') }, format: 'jwk' });
}

// Strict standard Base64: node's decoder skips junk silently, so round-trip it.
function decodeBase64(text) {
    if (typeof text !== 'string') return null;
    const bytes = Buffer.from(text, 'base64');
    return bytes.toString('base64') === text ? bytes : null;
}

function signedContext(clientPub, serverPub, kid, expiresAt) {
    return Buffer.from([deployment.handshakeLabel, clientPub, serverPub, kid, expiresAt].join('|'), 'utf8');
}

// Makes a session for the client's X25519 key. Returns the answer fields and
// the keys; `fault` (tests only) bends one part of the answer.
function handshake(clientPubText, { ttlSeconds, now = Date.now(), fault } = {}) {
    const clientPub = decodeBase64(clientPubText);
    if (!clientPub || clientPub.length !== 32) return null;
    const { publicKey, privateKey } = crypto.generateKeyPairSync('x25519');
    const serverPubRaw = rawX25519Public(publicKey);
    const shared = crypto.diffieHellman({ privateKey, publicKey: x25519PublicFromRaw(clientPub) });
    const okm = Buffer.from(
        crypto.hkdfSync('sha256', shared, Buffer.concat([clientPub, serverPubRaw]), Buffer.from(deployment.handshakeLabel, 'utf8'), 64),
    );
    const kid = `k-${crypto.randomBytes(12).toString('hex')}`;
    const expiresAt = new Date(now + ttlSeconds * 1000).toISOString();
    const serverPub = serverPubRaw.toString('base64');
    const sig = crypto.sign(null, signedContext(clientPubText, serverPub, kid, expiresAt), deployment.signPrivateKey);
    const answer = { kid, serverPub, expiresAt, signKeyId: deployment.signKeyId, sig: sig.toString('base64') };
    applyHandshakeFault(answer, fault);
    return {
        answer,
        session: {
            kid,
            expiresAtMs: now + ttlSeconds * 1000,
            serverToClient: okm.subarray(0, 32),
            clientToServer: okm.subarray(32, 64),
            seenRequestIds: new Set(),
        },
    };
}

function applyHandshakeFault(answer, fault) {
    if (!fault) return;
    if (fault.startsWith('missing:')) {
        delete answer[fault.slice('missing:'.length)];
        return;
    }
    switch (fault) {
        case 'tamper:kid':
            answer.kid = `${answer.kid}x`;
            break;
        case 'tamper:expiresAt':
            answer.expiresAt = new Date(Date.parse(answer.expiresAt) + 1000).toISOString();
            break;
        case 'tamper:serverPub':
            answer.serverPub = rawX25519Public(crypto.generateKeyPairSync('x25519').publicKey).toString('base64');
            break;
        case 'unknown-sign-key':
            answer.signKeyId = 'quillo-test-sign-unknown';
            break;
        case 'short-sig':
            answer.sig = Buffer.from(answer.sig, 'base64').subarray(0, 63).toString('base64');
            break;
        default:
            throw new Error(`unknown handshake fault ${fault}`);
    }
}

function label(word, parts) {
    return [word, ...parts].join('|');
}

function httpRequestLabel(kid, method, urlPath, requestId, timestamp) {
    return label(deployment.httpRequestWord, [kid, method.toUpperCase(), urlPath, requestId, timestamp]);
}

function httpResponseLabel(kid, method, urlPath, requestId, status) {
    return label(deployment.httpResponseWord, [kid, method.toUpperCase(), urlPath, requestId, String(status)]);
}

function socketOutboundLabel(kid) {
    return label(deployment.socketOutboundWord, [kid]);
}

function socketInboundLabel(kid) {
    return label(deployment.socketInboundWord, [kid]);
}

function aad(header, labelText) {
    return Buffer.concat([header, Buffer.from(labelText, 'utf8')]);
}

function seal(plaintext, labelText, key) {
    let payload = plaintext;
    let flags = 0;
    if (plaintext.length >= COMPRESS_FROM) {
        const deflated = zlib.deflateRawSync(plaintext);
        if (deflated.length < plaintext.length) {
            payload = deflated;
            flags = FLAG_DEFLATED;
        }
    }
    const header = Buffer.from([ENVELOPE_VERSION, flags]);
    const nonce = crypto.randomBytes(NONCE_LENGTH);
    const cipher = crypto.createCipheriv('aes-256-gcm', key, nonce);
    cipher.setAAD(aad(header, labelText));
    const ciphertext = Buffer.concat([cipher.update(payload), cipher.final()]);
    return Buffer.concat([header, nonce, ciphertext, cipher.getAuthTag()]);
}

class EnvelopeError extends Error {}

function open(envelope, labelText, key) {
    if (envelope.length < MIN_ENVELOPE) throw new EnvelopeError('Encrypted envelope is too short');
    if (envelope[0] !== ENVELOPE_VERSION) throw new EnvelopeError(`Unsupported envelope version ${envelope[0]}`);
    if (envelope[1] > FLAG_DEFLATED) throw new EnvelopeError(`Unsupported envelope flags ${envelope[1]}`);
    const header = envelope.subarray(0, HEADER_LENGTH);
    const nonce = envelope.subarray(HEADER_LENGTH, HEADER_LENGTH + NONCE_LENGTH);
    const ciphertext = envelope.subarray(HEADER_LENGTH + NONCE_LENGTH, envelope.length - TAG_LENGTH);
    const tag = envelope.subarray(envelope.length - TAG_LENGTH);
    try {
        const decipher = crypto.createDecipheriv('aes-256-gcm', key, nonce);
        decipher.setAAD(aad(header, labelText));
        decipher.setAuthTag(tag);
        const plain = Buffer.concat([decipher.update(ciphertext), decipher.final()]);
        return header[1] & FLAG_DEFLATED ? zlib.inflateRawSync(plain, { maxOutputLength: INFLATE_LIMIT }) : plain;
    } catch (err) {
        throw new EnvelopeError('Unable to decrypt or inflate envelope', { cause: err });
    }
}

module.exports = {
    deployment,
    handshake,
    httpRequestLabel,
    httpResponseLabel,
    socketOutboundLabel,
    socketInboundLabel,
    seal,
    open,
    EnvelopeError,
    decodeBase64,
    signedContext,
};
