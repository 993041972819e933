// The text forms of the meeting side's own enumerations, member by member in
// their declared order.
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/meetings/voice_meeting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillo;

namespace {

// Checks toString of five meeting enumerations against hand-written name lists. A template casts
// each list index to the enumeration and compares the text with the type name, a dot and the
// listed name, so index 1 of VoiceMeetingScreenExit must read "VoiceMeetingScreenExit.left".
template <typename Enum> void expectTexts(const char* type, const std::vector<const char*>& members)
{
    for (size_t i = 0; i < members.size(); ++i) {
        // The index stands in for the member's value, so a list must follow the declared order
        // without gaps; a member added to an enumeration but not to its list goes unchecked.
        EXPECT_EQ(toString(static_cast<Enum>(i)), QString::fromLatin1(type) + QLatin1Char('.') + members[i])
            << type << " member " << i;
    }
}

TEST(MeetingEnumTextsTest, EachMemberIsTheTypeADotAndItsName)
{
    expectTexts<VoiceMeetingLaunchStatus>("VoiceMeetingLaunchStatus", {"roomReady", "awaitingApproval", "failed"});
    expectTexts<VoiceMeetingScreenExit>("VoiceMeetingScreenExit", {"ended", "left", "minimized"});
    expectTexts<VoiceMeetingParticipantStatus>("VoiceMeetingParticipantStatus",
                                               {"speaking", "micOn", "listening", "handRaised"});
    expectTexts<VoiceMeetingControlEmphasis>("VoiceMeetingControlEmphasis",
                                             {"primary", "warning", "danger", "neutral"});
    expectTexts<MeetingBannerVariant>("MeetingBannerVariant", {"pendingApproval", "adminMinimized", "joinable"});
}

}  // namespace
