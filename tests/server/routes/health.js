'use strict';

const { sendJson } = require('../lib/http');

module.exports = [
    { method: 'GET', path: '/api/health', handle: (req, res) => sendJson(res, 200, { ok: true }) },
];
