'use strict';

// Usage: node server.js --port 0 --host 127.0.0.1 [--state-file PATH] [--demo]
// Port 0 takes a free port; the chosen address is printed as
// "LISTENING <url>" and, with --state-file, written there as {"url","pid"}.

const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { createApp } = require('./lib/app');

function parseCommandLine(argv) {
    const { values } = parseArgs({
        args: argv,
        options: {
            port: { type: 'string', default: '0' },
            host: { type: 'string', default: '127.0.0.1' },
            'state-file': { type: 'string' },
            demo: { type: 'boolean', default: false },
        },
    });
    const port = Number(values.port);
    if (!/^\d+$/.test(values.port) || port > 65535) {
        throw new Error(`--port must be an integer from 0 to 65535, got "${values.port}"`);
    }
    return { port, host: values.host, stateFile: values['state-file'], demo: values.demo };
}

// Readers poll for this file, so it must never be seen half written.
function writeStateFile(file, content) {
    const tmp = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.tmp`);
    fs.writeFileSync(tmp, JSON.stringify(content) + '\n');
    fs.renameSync(tmp, file);
}

function main() {
    let options;
    try {
        options = parseCommandLine(process.argv.slice(2));
    } catch (err) {
        console.error(`server.js: ${err.message}`);
        process.exit(2);
    }

    const app = createApp({ demo: options.demo });
    app.httpServer.on('error', (err) => {
        console.error(`server.js: ${err.message}`);
        process.exit(1);
    });
    app.httpServer.listen(options.port, options.host, () => {
        const { address, port } = app.httpServer.address();
        const host = address.includes(':') ? `[${address}]` : address;
        const url = `http://${host}:${port}`;
        if (options.stateFile) writeStateFile(options.stateFile, { url, pid: process.pid });
        console.log(`LISTENING ${url}`);
    });

    let stopping = false;
    const stop = async () => {
        if (stopping) return;
        stopping = true;
        await app.close();
        process.exit(0);
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
}

main();
