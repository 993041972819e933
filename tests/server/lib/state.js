'use strict';

// Everything a test can change lives in `data`, so that one reset between test
// cases gives each case the same starting point. Start-up options stay put.
function freshData() {
    return {
        // test scope → { rules, log } (lib/scopes.js)
        scopes: new Map(),
        // key id → encryption session (lib/crypto.js)
        encSessions: new Map(),
        users: new Map(),
        userSeq: 0,
        accessTokens: new Map(),
        refreshTokens: new Map(),
        // `${COUNTRY}|${phone}` → { userId, password } (lib/sign_in.js)
        accounts: new Map(),
        // test scope → sign-in modes (lib/sign_in.js)
        signInModes: new Map(),
        // test scope → company code → { mode?, document? } (lib/directory.js)
        directory: new Map(),
    };
}

function createState({ demo = false } = {}) {
    return {
        demo,
        data: freshData(),
        reset() {
            this.data = freshData();
        },
    };
}

module.exports = { createState };
