#pragma once

// Tests whose users each run the app in a process of their own. The app
// keeps one user per process (its call slots, service locator, toasts and
// in-call flag are process-wide), so a test that needs several users'
// apps side by side starts each as a child of the test process: the same
// executable, started with --quillo-app-process=<role>, runs the role that
// the test binary registered under that name instead of its tests.
//
// Parent and child talk over a line protocol: the parent writes one command
// per line on the child's stdin ("advance 45000"), the child answers each
// with one JSON object on a line of its own, marked so that nothing else a
// library prints can be taken for an answer; the child's logs go to its
// stderr, which the parent passes on with the role's name in front. A child
// whose stdin closes (the parent is gone) ends itself, and the kernel ends
// it with its parent as well: no child outlives the test.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillo::testing {

// The child's side.
//
// The command handler of a child: given the command's words, its answer.
// An answer without "ok" gets "ok": true; a handler that throws answers
// {"ok": false, "error": what}.
using AppProcessHandler = std::function<QJsonObject(const QStringList& words)>;

class AppProcessChild {
public:
    // The answer line's mark.
    static constexpr const char* kReplyMark = "@quillo-reply ";

    // Commands by their first word. "quit" is the child's own: it runs
    // `onQuit` (which disposes everything), answers, and ends the event
    // loop with 0 (1 when a test assertion of the child failed).
    void handle(const QString& command, AppProcessHandler handler) { handlers_[command] = std::move(handler); }
    void onQuit(std::function<void()> dispose) { onQuit_ = std::move(dispose); }
    // Reads commands until "quit" or the end of stdin; the exit code.
    int run();

    // The gtest failures recorded in this process so far (the UI thread's
    // watchdog and the role's own checks report through gtest).
    static int failures();

private:
    void onInput();
    void dispatch(const QString& line);
    void reply(QJsonObject answer);

    std::map<QString, AppProcessHandler> handlers_;
    std::function<void()> onQuit_;
    QByteArray pending_;
    int protocolFd_ = -1;
    bool quitting_ = false;
};

// A role: the child's whole life, from its arguments to its exit code.
using AppProcessRole = std::function<int(const QStringList& arguments)>;

// Registers a role under `name` (from a static initialiser of the test's
// own file); the registrar's value is unused.
bool registerAppProcessRole(const QString& name, AppProcessRole role);

// The role that argv names, when it names one.
std::optional<QString> appProcessRoleOf(int argc, char** argv);
// Runs the named role with the arguments after the role's own; the exit
// code (2 for an unknown role).
int runAppProcessRole(const QString& name, int argc, char** argv);

// The parent's side: one child.
class AppProcess {
public:
    // `name` is the log prefix and the failure messages' subject.
    AppProcess(QString name, QString role, QStringList arguments);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    const QString& name() const { return name_; }
    // Starts the child; false when it did not start.
    bool start();
    bool running() const;
    // Sends one command and waits for its answer while the parent's own
    // event loop runs; {"ok": false, "error": ...} after `timeout`, when the
    // child ends first, or when the child answered so.
    QJsonObject send(const QString& command, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Sends `query` every `interval` until `condition` holds for its answer
    // or `timeout` passes; the last answer is kept for the failure message.
    bool waitFor(const QString& query, const std::function<bool(const QJsonObject&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30),
                 std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    const QJsonObject& lastAnswer() const { return last_; }
    // The last answer as one line of text, for failure messages.
    std::string lastAnswerText() const;
    // "quit", then waits for the child to end; its exit code, or -1 when it
    // had to be killed.
    int quit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Ends the child at once (no-op when it has ended).
    void kill();

private:
    void readAnswers();
    void passOnLogs();

    QString name_;
    QString role_;
    QStringList arguments_;
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    QList<QJsonObject> answers_;
    QJsonObject last_;
    int childFailures_ = 0;
};

}  // namespace quillo::testing
