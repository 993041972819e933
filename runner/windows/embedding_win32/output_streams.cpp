#include "runner/windows/embedding_win32/output_streams.h"

#include <cstdio>
#include <iostream>

namespace embedding {

void resyncOutputStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) {
        stream->clear();
        stream->flush();
    }
}

}  // namespace embedding
