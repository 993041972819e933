#pragma once

#include "lib/transport/api/api_client.h"
#include "tests/transport/support/pipeline_fixture.h"

#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace quillo::testing {

// One row of an endpoint table: how to call the method, what the server must
// see (method, path as sent, query in order, `lang` header, JSON body) and a
// canned answer that the method's reader accepts.
struct EndpointRow {
    const char* name;
    QString method;
    QString path;
    QString query;                                        // as sent, without "?"; empty for none
    std::optional<QString> lang;                          // the header the server sees
    QJsonValue body = QJsonValue(QJsonValue::Undefined);  // undefined: no body
    QJsonValue answer = QJsonObject();
    std::function<QCoro::Task<void>(ApiClient&)> invoke;
};

template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The shared pipeline with the UI language set to Chinese, so a row without
// a `lang` of its own shows "zh-CN" (put in by the language step), and a
// signed-in session.
class EndpointTableTest : public PipelineTest {
protected:
    static inline const QString kUiLanguage = QStringLiteral("zh-CN");

    void SetUp() override;
    // Calls each row against its canned answer and checks what arrived.
    void checkRows(const std::vector<EndpointRow>& rows);
    // The last request the server logged for `path`.
    QJsonObject lastTo(const QString& path);

    std::unique_ptr<ApiClient> api;
};

}  // namespace quillo::testing
