'use strict';

// Every answer, errors included, is JSON so that clients parse one shape.
function sendJson(res, status, body) {
    const text = JSON.stringify(body);
    res.writeHead(status, {
        'Content-Type': 'application/json; charset=utf-8',
        'Content-Length': Buffer.byteLength(text),
    });
    res.end(text);
}

function sendError(res, status, code, message) {
    sendJson(res, status, { code, message });
}

function sendEmpty(res, status = 204) {
    res.writeHead(status);
    res.end();
}

module.exports = { sendJson, sendError, sendEmpty };
