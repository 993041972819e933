/*
 * Carries commands and answers between a test process and children started from its own
 * executable. In a child, runAppProcessRole moves the reply channel off stdout and calls the role,
 * whose AppProcessChild::run turns stdin bytes into lines, lines into handler calls and results
 * into marked JSON. In the parent, QProcess signals fill answers_, from which send() takes the
 * answer with its own sequence number; waitFor() and quit() are built on send(). Both sides depend
 * on a running Qt event loop, and the descriptors have to be swapped before run() copies the reply
 * descriptor.
 */
#include "tests/support/app_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/prctl.h>
#include <unistd.h>

namespace quillo::testing {
namespace {

constexpr const char* kRoleFlag = "--quillo-app-process=";

// A function-local static, so a registration from another source file's static initialiser finds
// the map constructed whatever the initialisation order.
std::map<QString, AppProcessRole>& roles()
{
    static std::map<QString, AppProcessRole> registered;
    return registered;
}

// The child's answers go to what was its stdout; its stdout itself goes to
// stderr from the start, so nothing a library prints mixes with them.
int& protocolFd()
{
    static int fd = STDOUT_FILENO;
    return fd;
}

void writeAll(int fd, const QByteArray& bytes)
{
    // One write may take only part of the bytes, so the loop continues from what has been
    // accepted.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

// Pumps the event loop for at most `limit`, waking for events.
void pump(std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // The tick only wakes WaitForMoreEvents; without it a quiet loop would block past the limit.
    QTimer tick;
    tick.start(10);
    while (clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

bool registerAppProcessRole(const QString& name, AppProcessRole role)
{
    // A second registration under the same name replaces the first.
    roles()[name] = std::move(role);
    return true;
}

std::optional<QString> appProcessRoleOf(int argc, char** argv)
{
    const QByteArray flag(kRoleFlag);
    // Skips the program name; the first match wins, and a flag with nothing after it gives an
    // empty name, not nullopt.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith(flag))
            return QString::fromUtf8(argument.mid(flag.size()));
    }
    return std::nullopt;
}

int runAppProcessRole(const QString& name, int argc, char** argv)
{
    // The duplicate has to be made before dup2 replaces descriptor 1, or the way back to the
    // parent would be lost.
    protocolFd() = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    const auto role = roles().find(name);
    if (role == roles().end()) {
        std::fprintf(stderr, "no app process role named %s\n", qPrintable(name));
        return 2;
    }
    QStringList arguments;
    // Only words after the flag reach the role: "--quillo-app-process=counter 40" gives {"40"},
    // and anything before the flag is dropped.
    bool afterRole = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromUtf8(argv[i]);
        if (argument.startsWith(QLatin1String(kRoleFlag)))
            afterRole = true;
        else if (afterRole)
            arguments.append(argument);
    }
    return role->second(arguments);
}

int AppProcessChild::failures()
{
    // The ad hoc result holds assertions made outside a running TEST, which is where a role's
    // assertions fall.
    const ::testing::TestResult& result = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    int failed = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        failed += result.GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

int AppProcessChild::run()
{
    protocolFd_ = protocolFd();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [this] { onInput(); });
    const int code = QCoreApplication::exec();
    // Covers a loop ended by something other than "quit" or closed input; those two set quitting_
    // and have disposed already, so disposal is not repeated.
    if (!quitting_ && onQuit_)
        onQuit_();
    return code;
}

void AppProcessChild::onInput()
{
    char buffer[4096];
    // End of file also makes the descriptor readable and then reads 0 bytes. A read may hold part
    // of a line or several lines.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // The parent is gone: nothing will ask for a clean end any more.
        if (!quitting_) {
            std::fprintf(stderr, "stdin closed, ending\n");
            // Set before onQuit_, so that if disposal turns the event loop and this is entered
            // again, it does not dispose twice.
            quitting_ = true;
            if (onQuit_)
                onQuit_();
            QCoreApplication::exit(3);
        }
        return;
    }
    pending_.append(buffer, got);
    qsizetype end;
    // An unfinished line stays in pending_: "#1 add 1\n#2 ti" dispatches the first command and
    // keeps "#2 ti". Commands behind a "quit" are not run.
    while (!quitting_ && (end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        // Removed before dispatch, so a handler that turns the event loop cannot meet the same
        // line again.
        pending_.remove(0, end + 1);
        if (!line.isEmpty())
            dispatch(line);
    }
}

void AppProcessChild::dispatch(const QString& line)
{
    // "#<sequence> <command> <arguments>..."
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "#3 add 2" gives sequence 3 and words {"add", "2"}. A line without a number is answered with
    // -1, which matches no send(), as those count from 1.
    int sequence = -1;
    if (!words.isEmpty() && words.first().startsWith(QLatin1Char('#')))
        sequence = words.takeFirst().mid(1).toInt();
    QJsonObject answer;
    if (words.isEmpty()) {
        answer = {{"ok", false}, {"error", "empty command"}};
    } else if (words.first() == QLatin1String("quit")) {
        quitting_ = true;
        if (onQuit_)
            onQuit_();
        // Counted after disposal, so failures recorded while disposing still turn the exit code
        // into 1.
        const int failed = failures();
        answer = {{"ok", true}, {"failures", failed}};
        answer.insert("seq", sequence);
        reply(answer);
        // Only asks the loop to stop, so the answer has to be written first and run() returns
        // afterwards.
        QCoreApplication::exit(failed == 0 ? 0 : 1);
        return;
    } else if (const auto handler = handlers_.find(words.first()); handler == handlers_.end()) {
        answer = {{"ok", false}, {"error", "unknown command " + words.first()}};
    } else {
        // Qt does not support exceptions passing through its event dispatch, so they become error
        // answers here.
        try {
            answer = handler->second(words);
            if (!answer.contains("ok"))
                answer.insert("ok", true);
        } catch (const std::exception& error) {
            answer = {{"ok", false}, {"error", QString::fromUtf8(error.what())}};
        } catch (...) {
            answer = {{"ok", false}, {"error", "unknown exception"}};
        }
    }
    // Inserted last, so these replace any "seq" or "failures" a handler put in its answer. The
    // failure count is the total so far, not this command's share.
    answer.insert("seq", sequence);
    answer.insert("failures", failures());
    reply(answer);
}

void AppProcessChild::reply(QJsonObject answer)
{
    QByteArray line(kReplyMark);
    // Compact JSON escapes newlines inside strings, so an answer stays on one line.
    line += QJsonDocument(answer).toJson(QJsonDocument::Compact);
    line += '\n';
    writeAll(protocolFd_, line);
}

AppProcess::AppProcess(QString name, QString role, QStringList arguments)
    : name_(std::move(name)), role_(std::move(role)), arguments_(std::move(arguments))
{
}

AppProcess::~AppProcess()
{
    kill();
}

bool AppProcess::start()
{
    process_ = std::make_unique<QProcess>();
    process_->setProgram(QCoreApplication::applicationFilePath());
    // The flag comes first because the child ignores arguments in front of it.
    process_->setArguments(QStringList{QString::fromLatin1(kRoleFlag) + role_} + arguments_);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // The child dies with the test process, whatever ends it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] { readAnswers(); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError, process_.get(), [this] { passOnLogs(); });
    process_->start();
    return process_->waitForStarted(10000);
}

bool AppProcess::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void AppProcess::readAnswers()
{
    // Output arrives in arbitrary pieces; an incomplete last line waits in output_ for the next
    // signal.
    output_ += process_->readAllStandardOutput();
    const QByteArray mark(AppProcessChild::kReplyMark);
    qsizetype end;
    while ((end = output_.indexOf('\n')) >= 0) {
        const QByteArray line = output_.left(end);
        output_.remove(0, end + 1);
        if (line.startsWith(mark)) {
            // Text that does not parse becomes an empty object, whose "seq" reads as 0 and is
            // dropped by send().
            answers_.append(QJsonDocument::fromJson(line.mid(mark.size())).object());
        } else {
            std::fprintf(stderr, "[%s stdout] %s\n", qPrintable(name_), line.constData());
        }
    }
}

void AppProcess::passOnLogs()
{
    const QByteArray text = process_->readAllStandardError();
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            std::fprintf(stderr, "[%s] %s\n", qPrintable(name_), line.constData());
    }
    std::fflush(stderr);
}

QJsonObject AppProcess::send(const QString& command, std::chrono::milliseconds timeout)
{
    // Shared by all children of this process, so numbers start at 1 and do not repeat between
    // them.
    static int sequence = 0;
    const int mine = ++sequence;
    if (!running()) {
        last_ = {{"ok", false}, {"error", name_ + " is not running"}};
        return last_;
    }
    process_->write(QStringLiteral("#%1 %2\n").arg(mine).arg(command).toUtf8());
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    // Wakes the wait below regularly, so a timeout is noticed even when no event comes.
    tick.start(10);
    while (true) {
        // Answers are looked at before running(), so one that arrived just before the child ended
        // still counts.
        while (!answers_.isEmpty()) {
            const QJsonObject answer = answers_.takeFirst();
            // A late answer to a command that timed out is dropped.
            if (answer.value("seq").toInt() == mine) {
                last_ = answer;
                const int failures = answer.value("failures").toInt();
                // The child reports a running total: going from 0 to 2 adds one failure to the
                // parent's test, another 2 adds none, and 3 adds one again.
                if (failures > childFailures_)
                    ADD_FAILURE() << name_.toStdString()
                                  << " recorded a failure (see its log), after: " << command.toStdString();
                childFailures_ = std::max(childFailures_, failures);
                return last_;
            }
        }
        if (!running()) {
            last_ = {{"ok", false}, {"error", name_ + " ended during " + command}};
            return last_;
        }
        if (clock.elapsed() > timeout.count()) {
            last_ = {{"ok", false}, {"error", name_ + " did not answer " + command + " in time"}};
            return last_;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool AppProcess::waitFor(const QString& query, const std::function<bool(const QJsonObject&)>& condition,
                         std::chrono::milliseconds timeout, std::chrono::milliseconds interval)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // No single answer may take longer than the whole wait.
        const auto left = std::chrono::milliseconds(std::max<qint64>(timeout.count() - clock.elapsed(), 100));
        // With 50 ms left a poll still gets 100 ms, and in a wait of several minutes a single poll
        // gets at most 30 s.
        const QJsonObject answer = send(query, std::min<std::chrono::milliseconds>(left, std::chrono::seconds(30)));
        if (answer.value("ok").toBool() && condition(answer))
            return true;
        // Tested after the poll, so the query is tried at least once even with a zero timeout.
        // Error answers are retried until then.
        if (!running() || clock.elapsed() > timeout.count())
            return false;
        pump(interval);
    }
}

std::string AppProcess::lastAnswerText() const
{
    return name_.toStdString() + ": " + QJsonDocument(last_).toJson(QJsonDocument::Compact).toStdString();
}

int AppProcess::quit(std::chrono::milliseconds timeout)
{
    if (!running())
        return process_ ? process_->exitCode() : -1;
    const QJsonObject answer = send(QStringLiteral("quit"), timeout);
    // The child answers before its loop ends, so its exit is awaited separately. The clock starts
    // afresh: quit(1s) on a stuck child can take about 2 s before the kill.
    QElapsedTimer clock;
    clock.start();
    while (running() && clock.elapsed() < timeout.count())
        pump(std::chrono::milliseconds(50));
    if (running()) {
        kill();
        return -1;
    }
    if (!answer.value("ok").toBool())
        std::fprintf(stderr, "[%s] quit: %s\n", qPrintable(name_), lastAnswerText().c_str());
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

void AppProcess::kill()
{
    if (!running())
        return;
    process_->kill();
    // Lets QProcess notice the end, so running() turns false; the killed child gets no chance to
    // run its onQuit.
    process_->waitForFinished(10000);
}

}  // namespace quillo::testing
