#pragma once

// What the create-group tests share: the platform side of the image picker
// that hands over a file the test wrote, and the chosen people.
#include "lib/media/image_picker.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace quillo::testing {

// Hands over the file a test wrote, or nothing (the user cancelled).
class WrittenFileSource : public ImageSourcePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickFromSource(ImageSource source) override
    {
        asked << source;
        const std::optional<PickedFile> answer = next;
        co_return answer;
    }

    std::optional<PickedFile> next;
    QList<ImageSource> asked;
};

inline QStringList idsOf(const QList<UserSummary>& users)
{
    QStringList ids;
    for (const UserSummary& user : users)
        ids << user->id;
    return ids;
}

// A person as the contacts page hands them over.
inline UserSummary person(const QString& id, const QString& name)
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    return UserSummary(std::move(f));
}

}  // namespace quillo::testing
