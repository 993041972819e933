/*
 * Runs tables of API calls against a test server and compares each request it logged with the row
 * that describes it. Set-up builds a signed-in client on the base fixture's pipeline. For each row
 * the canned answer is registered first, then the call runs, and then the last logged request for
 * that path is checked.
 */
#include "tests/transport/api/endpoint_table.h"

#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo::testing {

namespace {

// Gives failures readable text. QJsonObject sorts its keys, so key order in a row does not matter.
QString compact(const QJsonValue& value)
{
    if (value.isUndefined())
        return QStringLiteral("<none>");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

}  // namespace

void EndpointTableTest::SetUp()
{
    // Must come first, as the lines below use the base fixture's members.
    PipelineTest::SetUp();
    HttpClientSetup setup;
    setup.baseUrl = admin.urlText();
    setup.uiLanguage = [] { return kUiLanguage; };
    client = createHttpClient(sessions, store, setup);
    // Tags requests with the scope under which answers and logs are looked up.
    client->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    api = std::make_unique<HttpApiClient>(client);
    signIn();
}

QJsonObject EndpointTableTest::lastTo(const QString& path)
{
    const QJsonArray log = admin.requestsTo(scope, path);
    return log.isEmpty() ? QJsonObject() : log.last().toObject();
}

void EndpointTableTest::checkRows(const std::vector<EndpointRow>& rows)
{
    for (const EndpointRow& row : rows) {
        SCOPED_TRACE(row.name);
        admin.respond(scope, row.method, row.path, 200, row.answer);
        try {
            runTask(row.invoke(*api));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the call failed: " << error.what();
            continue;
        }
        const QJsonObject seen = lastTo(row.path);
        // Ends the whole table, while a call that throws only skips its own row.
        ASSERT_FALSE(seen.isEmpty()) << "no request reached " << row.path.toStdString();
        EXPECT_EQ(seen.value(QStringLiteral("method")).toString(), row.method);
        const QString search = seen.value(QStringLiteral("search")).toString();
        EXPECT_EQ(search, row.query.isEmpty() ? QString() : QStringLiteral("?") + row.query);
        const QJsonObject headers = seen.value(QStringLiteral("headers")).toObject();
        const QJsonValue lang = headers.value(QStringLiteral("lang"));
        EXPECT_EQ(lang.isUndefined() ? std::optional<QString>() : std::optional<QString>(lang.toString()), row.lang);
        const QJsonValue body = seen.value(QStringLiteral("body"));
        // A logged null means no body, so it is mapped to the rows' Undefined.
        const QJsonValue sent = body.isNull() ? QJsonValue(QJsonValue::Undefined) : body;
        EXPECT_EQ(compact(sent), compact(row.body));
    }
}

}  // namespace quillo::testing
