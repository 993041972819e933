#pragma once

// Pictures for the list benchmarks: the reference server's public picture
// under many addresses (each its own download and cache entry), a picture
// cache in a folder of the benchmark's own, and a wait until the rows'
// painter has every asked-for picture. The including target defines
// QUILLO_NODE and QUILLO_SERVER_SCRIPT.

#include "benchmarks/support/benchmark_server.h"
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/widgets/components/row_avatar_painter.h"

#include <QTemporaryDir>

#include <memory>

namespace quillo::benchmarks {

class ListPictures {
public:
    static constexpr int kDistinct = 300;

    bool start()
    {
        if (!folder_.isValid() || !server_.start())
            return false;
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(folder_.path()));
        return true;
    }
    ~ListPictures() { NetworkImageCache::setInstance(nullptr); }

    // The picture of row i: one of kDistinct addresses.
    QString url(int i) const
    {
        return server_.url() + QStringLiteral("/api/test-media/public.png?probe=list-bench-%1").arg(i % kDistinct);
    }
    // Waits in the event loop until no picture is pending.
    static bool settle()
    {
        return idleUntil([] { return RowAvatarPainter::instance().pendingCount() == 0; }, 30000);
    }

private:
    QTemporaryDir folder_;
    ReferenceServer server_;
};

}  // namespace quillo::benchmarks
