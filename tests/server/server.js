'use strict';

// Usage: node server.js --port 0 --host 127.0.0.1 [--directory-port 0]
//                       [--directory-host 127.0.0.2] [--state-file PATH] [--demo]
//                       [--sfu-file PATH]
// Port 0 takes a free port; the chosen addresses are printed as
// "LISTENING <url>" and "DIRECTORY <url>" and, with --state-file, written
// there as {"url","directoryUrl","pid"}. The directory host serves the
// organization directory's documents (lib/directory.js). --sfu-file names the
// sfu.json of the SFU that group calls and meetings use (sfu/start.sh).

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
            'directory-port': { type: 'string', default: '0' },
            'directory-host': { type: 'string', default: '127.0.0.2' },
            'state-file': { type: 'string' },
            demo: { type: 'boolean', default: false },
            'sfu-file': { type: 'string' },
        },
    });
    const portOf = (name) => {
        const text = values[name];
        const port = Number(text);
        if (!/^\d+$/.test(text) || port > 65535) throw new Error(`--${name} must be an integer from 0 to 65535, got "${text}"`);
        return port;
    };
    return {
        port: portOf('port'),
        host: values.host,
        directoryPort: portOf('directory-port'),
        directoryHost: values['directory-host'],
        stateFile: values['state-file'],
        demo: values.demo,
        sfuFile: values['sfu-file'],
    };
}

// { url, apiKey, apiSecret } of the SFU, as its start script wrote them.
function readSfuFile(file) {
    const { url, apiKey, apiSecret } = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (![url, apiKey, apiSecret].every((value) => typeof value === 'string' && value.length > 0)) {
        throw new Error(`${file} must hold url, apiKey and apiSecret`);
    }
    return { url, apiKey, apiSecret };
}

// Readers poll for this file, so it must never be seen half written.
function writeStateFile(file, content) {
    const tmp = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.tmp`);
    fs.writeFileSync(tmp, JSON.stringify(content) + '\n');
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

    let sfu = null;
    try {
        if (options.sfuFile) sfu = readSfuFile(options.sfuFile);
    } catch (err) {
        console.error(`server.js: ${err.message}`);
        process.exit(2);
    }
    const app = createApp({ demo: options.demo, sfu });
    let addresses;
    try {
        addresses = await app.start(options);
    } catch (err) {
        console.error(`server.js: ${err.message}`);
        process.exit(1);
    }
    // The handlers come before the announcement: a reader may signal the
    // moment it sees the address.
    let stopping = false;
    const stop = async () => {
        if (stopping) return;
        stopping = true;
        await app.close();
        process.exit(0);
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);

    const { url, directoryUrl } = addresses;
    if (options.stateFile) writeStateFile(options.stateFile, { url, directoryUrl, pid: process.pid });
    console.log(`LISTENING ${url}`);
    console.log(`DIRECTORY ${directoryUrl}`);
}

main();
