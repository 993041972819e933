#pragma once

#include "lib/app/permissions/permission_backend.h"
#include "lib/base/completer.h"

#include <QHash>
#include <QList>

#include <deque>
#include <optional>

namespace quillo::testing {

// A permission platform whose answers a test writes in advance: per
// permission, the statuses the next reads give (the last one repeats) and
// the answer to a request, which also becomes the status read afterwards
// unless more reads are scripted. Counts what was asked.
class ScriptedPermissionBackend : public PermissionBackend {
public:
    void setStatus(Permission permission, std::optional<PermissionStatus> status) { reads_[permission] = {status}; }
    // Reads after the next request give these, one per read, the last repeating.
    void scriptReads(Permission permission, std::deque<std::optional<PermissionStatus>> statuses)
    {
        reads_[permission] = std::move(statuses);
    }
    void setRequestAnswer(Permission permission, std::optional<PermissionStatus> status)
    {
        answers_[permission] = status;
    }
    void setOpensSettings(bool opens) { opensSettings_ = opens; }
    // While set and not completed, requests wait for it.
    std::shared_ptr<Completer<void>> requestGate;
    void setThrows(bool throws) { throws_ = throws; }

    int readCount(Permission permission) const { return readCounts_.value(permission); }
    int requestCount(Permission permission) const { return requestCounts_.value(permission); }
    int settingsOpened() const { return settingsOpened_; }

    QCoro::Task<std::optional<PermissionStatus>> status(Permission permission) override
    {
        readCounts_[permission] += 1;
        if (throws_)
            throw std::runtime_error("platform failure");
        co_return next(permission);
    }

    QCoro::Task<std::optional<PermissionStatus>> request(Permission permission) override
    {
        requestCounts_[permission] += 1;
        if (const std::shared_ptr<Completer<void>> gate = requestGate)
            co_await gate->future();
        if (throws_)
            throw std::runtime_error("platform failure");
        const auto answer = answers_.value(permission);
        co_return answer;
    }

    QCoro::Task<bool> openAppSettings() override
    {
        ++settingsOpened_;
        co_return opensSettings_;
    }

private:
    std::optional<PermissionStatus> next(Permission permission)
    {
        auto& queue = reads_[permission];
        if (queue.empty())
            return std::nullopt;
        const auto value = queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        return value;
    }

    QHash<Permission, std::deque<std::optional<PermissionStatus>>> reads_;
    QHash<Permission, std::optional<PermissionStatus>> answers_;
    QHash<Permission, int> readCounts_;
    QHash<Permission, int> requestCounts_;
    int settingsOpened_ = 0;
    bool opensSettings_ = false;
    bool throws_ = false;
};

}  // namespace quillo::testing
