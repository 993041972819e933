'use strict';

// New route modules are added to this list.
module.exports = [...require('./health'), ...require('./crypto'), ...require('./auth'), ...require('./admin'), ...require('./test_media')];
