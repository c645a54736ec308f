/*
 * Runs a private PulseAudio server for the tests, with its home, socket, script and log in a
 * temporary folder. The first call of ensureStarted writes the script, forks the server and polls
 * until it answers; later calls return the stored outcome. After a successful start PULSE_SERVER
 * points the clients of this process to the private socket. The server is stopped by the
 * destructor, which runs from an exit handler.
 */
#include "pulse_audio_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pulse_audio {
namespace {

// Owns the child process and its folder. pid_ is above zero only while there is a child to stop
// and reap.
class Server {
public:
    ~Server() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Gives the server up to 50 * 100 ms = 5 seconds to end by itself before it is killed.
        // Either way it is reaped here, before the folder is removed along with the members.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            ::usleep(100'000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    bool start(QString* reason) {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            *reason = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        if (!folder_.isValid()) {
            *reason = QStringLiteral("no temporary folder");
            return false;
        }
        const QString runtime = folder_.filePath(QStringLiteral("run"));
        const QString home = folder_.filePath(QStringLiteral("home"));
        QDir().mkpath(runtime);
        QDir().mkpath(home);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        socket_ = runtime + QStringLiteral("/native");
        const QString script = folder_.filePath(QStringLiteral("default.pa"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            *reason = QStringLiteral("cannot write the server's script");
            return false;
        }
        // The null sink plays to no device, and its monitor carries what was played. The remapped
        // source offers that monitor as an ordinary source, so a recording from the default source
        // hears what goes to the default sink.
        file.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                  "load-module module-null-sink sink_name=%2 rate=44100\n"
                                  "load-module module-remap-source master=%2.monitor source_name=%3\n"
                                  "set-default-sink %2\n"
                                  "set-default-source %3\n")
                       .arg(socket_, kSinkName, kSourceName)
                       .toUtf8());
        // Closing writes out the buffered script, which the server must find complete.
        file.close();

        // A plain child (not QProcess): it is stopped at exit, after Qt has gone, and ends with
        // this process should it crash.
        const QByteArray log = QFile::encodeName(folder_.filePath(QStringLiteral("server.log")));
        // This replaces the whole environment, so the user's own PulseAudio settings and paths do
        // not reach the server.
        std::vector<QByteArray> environment{"HOME=" + QFile::encodeName(home),
                                            "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime),
                                            "XDG_CONFIG_HOME=" + QFile::encodeName(home) + "/config",
                                            "PATH=" + qgetenv("PATH")};
        std::vector<QByteArray> arguments{"pulseaudio",        "--daemonize=no", "--exit-idle-time=-1",
                                          "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
                                          "-n",                "-F",             QFile::encodeName(script)};
        // The pointers lead into the byte arrays above, which must stay unchanged until execve.
        // All of this is prepared before the fork, because a child forked from a process with
        // threads should not allocate memory before it runs the new program.
        std::vector<char*> argv, envp;
        for (QByteArray& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")));
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, no signal would come any more. The
            // child then has another parent and leaves at once.
            if (::getppid() != parent) ::_exit(127);
            const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Without a log file the server still runs, with the output it inherited.
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execve(program.constData(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ < 0) {
            *reason = QStringLiteral("cannot start pulseaudio");
            return false;
        }
        // A loaded machine may need a while; the socket appears once the script has run.
        QDeadlineTimer deadline(30000);
        while (!ready()) {
            // waitpid also reaps a child that has ended. Its number may then be given to another
            // process, so pid_ is cleared to keep the destructor from signalling it. After a
            // timeout pid_ stays, and the destructor stops the server.
            const bool ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (ended) pid_ = -1;
            if (ended || deadline.hasExpired()) {
                *reason = QStringLiteral("pulseaudio did not come up: ") +
                          QString::fromUtf8(readLog().right(2000));
                return false;
            }
            QThread::msleep(100);
        }
        // Set only once the server answers, so a failed start leaves the variable as it was.
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket_).toUtf8());
        return true;
    }

private:
    // The socket file alone does not prove that the server answers, so pactl asks it when
    // installed. Without pactl the file has to do.
    bool ready() const {
        if (!QFile::exists(socket_)) return false;
        if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) return true;
        QProcess probe;
        probe.start(QStringLiteral("pactl"), {QStringLiteral("-s"), QStringLiteral("unix:") + socket_,
                                              QStringLiteral("info")});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    QByteArray readLog() const {
        QFile log(folder_.filePath(QStringLiteral("server.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/skrib-pulse-XXXXXX")};
    QString socket_;
    pid_t pid_ = -1;
};

}  // namespace

// A failed start is not tried again: the server object stays, so later calls report the same
// failure. `reason` may be null and is left alone on success.
bool ensureStarted(QString* reason) {
    static std::unique_ptr<Server> server;
    static bool started = false;
    static QString failure;
    if (!server) {
        server = std::make_unique<Server>();
        started = server->start(&failure);
        // Stopped at exit, after the tests, before Qt's own clean-up of the process.
        std::atexit([] { server.reset(); });
    }
    if (!started && reason) *reason = failure;
    return started;
}

}  // namespace pulse_audio
