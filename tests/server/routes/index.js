'use strict';

// New route modules are added to this list.
module.exports = [...require('./health'), ...require('./crypto'), ...require('./auth'), ...require('./sign_in'), ...require('./sign_up'), ...require('./organization'), ...require('./admin'), ...require('./test_media'), ...require('./traffic'),
    ...require('./conversations'), ...require('./messages'), ...require('./contacts'), ...require('./groups'),
    ...require('./files'), ...require('./chat_admin'), ...require('./teen_mode'), ...require('./wallet'), ...require('./red_packets')];
