// Feeds the environment-file parser (parseDotenv) with the bytes as UTF-8
// text. Every key it gives must be one a line could name: not empty, trimmed,
// without a space or an equals sign.
#include "lib/base/env_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entries = quillo::parseDotenv(text);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString& key = it.key();
        if (key.isEmpty() || key.trimmed() != key || key.contains(u' ') || key.contains(u'=')) {
            std::fprintf(stderr, "dotenv_fuzz: a key no line could name: %s\n", qPrintable(key));
            std::abort();
        }
    }
    return 0;
}
