// TEMPORARY: the app shell's root view until the root app view with its
// post-consent start-up lands; that change replaces this file.
#include "lib/app/root_view.h"

#include "lib/app/shell_root_view.h"

namespace quillo {

QWidget* createRootView()
{
    return new ShellRootView();
}

}  // namespace quillo
