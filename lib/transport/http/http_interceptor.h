#pragma once

#include "lib/transport/http/http_error.h"
#include "lib/transport/http/http_types.h"

#include <qcorotask.h>

#include <optional>

namespace quillo {

// One step of the HTTP pipeline. The client runs the request hooks in list
// order before sending, then the answer hooks (status accepted) or the
// failure hooks in list order too. Every hook ends in exactly one way:
//  - pass on: return none (a failure hook may first change `error`);
//  - resolve: return an answer; the request ends as that success;
//  - reject: throw an HttpError (from a failure hook it is passed on to the
//    next step in place of the old failure; from the other hooks it ends the
//    request).
class HttpInterceptor {
public:
    virtual ~HttpInterceptor();

    virtual QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options);
    virtual QCoro::Task<void> onResponse(HttpResponse& response, HttpRequestOptions& options);
    virtual QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error, HttpRequestOptions& options);
};

}  // namespace quillo
