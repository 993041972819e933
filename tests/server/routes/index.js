'use strict';

// New route modules are added to this list.
module.exports = [...require('./health'), ...require('./crypto'), ...require('./auth'), ...require('./sign_in'), ...require('./sign_up'), ...require('./organization'), ...require('./admin'), ...require('./test_media'), ...require('./traffic'),
    ...require('./conversations'), ...require('./messages'), ...require('./shared_content'), ...require('./contacts'), ...require('./reports'), ...require('./groups'), ...require('./group_members'), ...require('./group_invites'),
    ...require('./files'), ...require('./chat_admin'), ...require('./wallpapers'), ...require('./teen_mode'), ...require('./wallet'), ...require('./red_packets'), ...require('./transfers'), ...require('./account'), ...require('./profile'), ...require('./legal'), ...require('./calls_meetings')];
