'use strict';

// Usage: node server.js [--host 127.0.0.1] [--port 0] [--state-file PATH]
//                       [--departure-timeout-ms 3000]
// Port 0 takes a free port. The address is printed as "LISTENING <url>" and,
// with --state-file, written there with a fresh key pair as
// {"url","apiKey","apiSecret","pid"}.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { createSfu } = require('./lib/app');

function parseCommandLine(argv) {
    const { values } = parseArgs({
        args: argv,
        options: {
            host: { type: 'string', default: '127.0.0.1' },
            port: { type: 'string', default: '0' },
            'state-file': { type: 'string' },
            'departure-timeout-ms': { type: 'string', default: '3000' },
            verbose: { type: 'boolean', default: false },
        },
    });
    const port = Number(values.port);
    if (!/^\d+$/.test(values.port) || port > 65535) throw new Error(`--port must be an integer from 0 to 65535, got "${values.port}"`);
    const departure = Number(values['departure-timeout-ms']);
    if (!/^\d+$/.test(values['departure-timeout-ms'])) throw new Error('--departure-timeout-ms must be a whole number');
    return { host: values.host, port, stateFile: values['state-file'], departureTimeoutMs: departure, verbose: values.verbose };
}

// Readers poll for this file, so it must never be seen half written; it
// holds the secret, so only its owner reads it.
function writeStateFile(file, content) {
    const tmp = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.tmp`);
    fs.writeFileSync(tmp, JSON.stringify(content) + '\n', { mode: 0o600 });
    fs.renameSync(tmp, file);
}

async function main() {
    let options;
    try {
        options = parseCommandLine(process.argv.slice(2));
    } catch (err) {
        console.error(`server.js: ${err.message}`);
        process.exit(2);
    }
    const apiKey = `API${crypto.randomBytes(6).toString('hex')}`;
    const apiSecret = crypto.randomBytes(24).toString('base64url');
    const log = (line) => console.log(`${new Date().toISOString()} ${line}`);
    const sfu = createSfu({ apiKey, apiSecret, departureTimeoutMs: options.departureTimeoutMs, log });
    let url;
    try {
        url = await sfu.listen(options.port, options.host);
    } catch (err) {
        console.error(`server.js: ${err.message}`);
        process.exit(1);
    }
    let stopping = false;
    const stop = async () => {
        if (stopping) return;
        stopping = true;
        await sfu.close();
        process.exit(0);
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
    if (options.stateFile) writeStateFile(options.stateFile, { url, apiKey, apiSecret, pid: process.pid });
    console.log(`LISTENING ${url}`);
}

main();
