#pragma once

#include <QMetaType>

#include <memory>

namespace quillo {

class GroupDetailViewModel;

// The extra of "/group-settings": the group's view model, which the opener
// owns and the settings page only borrows.
struct GroupSettingsArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
};

// The text the settings page closes with when the owner tapped Dissolve
// group; it closes with no value otherwise.
inline constexpr char kGroupSettingsAnswerDissolve[] = "dissolve";

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupSettingsArgs)
