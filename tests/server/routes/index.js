'use strict';

// New route modules are added to this list.
module.exports = [...require('./health'), ...require('./crypto'), ...require('./auth'), ...require('./sign_in'), ...require('./sign_up'), ...require('./organization'), ...require('./admin'), ...require('./in_flight_admin'), ...require('./test_media'), ...require('./traffic'),
    ...require('./conversations'), ...require('./messages'), ...require('./shared_content'), ...require('./contacts'), ...require('./reports'), ...require('./groups'), ...require('./group_info'), ...require('./group_members'), ...require('./group_exit'), ...require('./group_invites'), ...require('./join_requests_admin'),
    ...require('./files'), ...require('./file_pictures'), ...require('./chat_admin'), ...require('./wallpapers'), ...require('./teen_mode'), ...require('./wallet'), ...require('./red_packets'), ...require('./transfers'), ...require('./account'), ...require('./profile'), ...require('./legal'), ...require('./calls'), ...require('./calls_meetings'), ...require('./meetings')];
