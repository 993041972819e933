#include "embedding/method_channel.h"
#include "lib/base/stack_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

// A native plugin's answer is logged as its one line; a fault of the program
// keeps the stack that shows where it was caught.
TEST(StackTraceTest, ChannelFailuresAreLoggedWithoutAStack)
{
    const embedding::PlatformException keychain(QStringLiteral("keychain_error"),
                                                QStringLiteral("Could not connect: No such file or directory"));
    const embedding::MissingPluginException missing(QStringLiteral("No implementation found"));
    EXPECT_EQ(stackSuffixFor(keychain), QString());
    EXPECT_EQ(stackSuffixFor(missing), QString());

    const std::runtime_error fault("index out of range");
    const QString suffix = stackSuffixFor(fault);
    EXPECT_TRUE(suffix.startsWith(QStringLiteral("\n#0 "))) << suffix.toStdString();
}

}  // namespace
}  // namespace quillo
