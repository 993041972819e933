'use strict';

// Everything a test can change lives in `data`, so that one reset between test
// cases gives each case the same starting point. Start-up options stay put.
function freshData() {
    return {};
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
