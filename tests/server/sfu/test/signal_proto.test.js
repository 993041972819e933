'use strict';

// The C++ client's signalling schema is written from the generated message
// classes by tools/write_signal_proto.js; a change of the package (or of the
// tool) that is not regenerated and committed shows here.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { render, committedPath } = require('../tools/write_signal_proto');

test('the committed signalling schema is what the generated classes give', () => {
    const committed = fs.readFileSync(committedPath, 'utf8');
    const fresh = render();
    if (fresh !== committed) {
        const a = committed.split('\n');
        const b = fresh.split('\n');
        const line = a.findIndex((text, i) => text !== b[i]);
        assert.fail(`schema differs from line ${line + 1}: committed "${a[line]}", generated "${b[line]}"; ` +
            'run node tools/write_signal_proto.js --write');
    }
    // The roots and the oneof the client switches on are in it.
    for (const needle of ['message SignalRequest {', 'message SignalResponse {', 'oneof message {',
        'message JoinResponse {', 'message TrickleRequest {', 'map<string, string> attributes']) {
        assert.ok(fresh.includes(needle), needle);
    }
});
