#include "host_fixture.h"
#include "platform/handoff_frame.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// The tag of an open-file hand-off ("SKRB"), as the peer writes it.
constexpr quint32 openFileTag = 0x534B5242;

using SingleInstance = HostFixture;

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A socket file with nobody listening: what a crashed instance leaves behind.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST_F(SingleInstance, SecondStartHandsItsPathToTheRunningInstance) {
    startFirstInstance();
    const QString deck = path("decks/Štefica i špica.skribbet");
    const QString pack = path("decks/područje.SKRIBBETPACK");
    EXPECT_EQ(run({"--open", deck}).exitCode, 0);
    EXPECT_EQ(takenPaths(1), QStringList{deck});
    EXPECT_EQ(run({pack}).exitCode, 0);  // a single bare path counts too
    EXPECT_EQ(takenPaths(2), (QStringList{deck, pack}));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(SingleInstance, SecondStartWithoutACardPathHandsNothingOver) {
    startFirstInstance();
    const QString deck = path("decks/a.skribbet");
    const QStringList cases[] = {
        {"--open", path("decks/notes.txt")},
        {"--open"},
        {},
        {"--open", deck, deck},
        {"--open", path("decks/.skribbet")},
    };
    for (const QStringList& arguments : cases)
        EXPECT_EQ(run(arguments).exitCode, 0) << arguments.join(' ').toStdString();
    // Whatever had been queued would come along with the next path.
    EXPECT_EQ(run({"--open", deck}).exitCode, 0);
    EXPECT_EQ(takenPaths(1), QStringList{deck});
    QTest::qWait(200);
    EXPECT_EQ(takenPaths(), QStringList{deck});
}

TEST_F(SingleInstance, RelativePathArrivesAsTheFileMeantByTheSecondStart) {
    startFirstInstance();
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(path("decks"));
    process.start(program(), {"--open", "relative.skribbet"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(takenPaths(1), QStringList{path("decks/relative.skribbet")});
}

TEST_F(SingleInstance, AFullQueueRefusesTheThirtyThirdPath) {
    QProcessEnvironment env = environment();
    env.insert("SKRIB_STUB_HOLD_OPEN_FILES", "1");
    startFirstInstance(env);
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(run({"--open", path(QString("decks/%1.skribbet").arg(i))}).exitCode, 0) << i;
    EXPECT_EQ(run({"--open", path("decks/33.skribbet")}).exitCode, 1);
    // Bringing the window forward still works; only the hand-off is refused.
    EXPECT_EQ(run({}).exitCode, 0);
}

TEST_F(SingleInstance, NoReadyInstanceEndsTheSearchWithOne) {
    // The lock is held (an instance is starting up) but nothing listens, not even on the
    // socket file left behind by a crash.
    ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700), 0);
    const int lock = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    leaveStaleSocket(socketFile());

    const Run result = run({"--open", path("decks/a.skribbet")});
    EXPECT_EQ(result.exitCode, 1);
    // It searched the whole while (100 attempts, 50 ms apart) before giving up.
    EXPECT_GE(result.elapsedMs, 4500);
    // Only the lock holder may remove a socket file.
    EXPECT_NE(inodeOf(socketFile()), 0u);
    ::close(lock);
}

TEST_F(SingleInstance, ACrashLeavesNothingThatBlocksTheNextStart) {
    ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700), 0);
    leaveStaleSocket(socketFile());
    startFirstInstance();
    first_.kill();
    first_.waitForFinished();
    ASSERT_TRUE(QFile::exists(socketFile()));  // the crash left its socket behind

    startFirstInstance();
    const QString deck = path("decks/after the crash.skribbet");
    EXPECT_EQ(run({"--open", deck}).exitCode, 0);
    EXPECT_EQ(takenPaths(1), QStringList{deck});
}

TEST_F(SingleInstance, ALaterStartNeverTakesOverTheRunningInstancesSocket) {
    startFirstInstance();
    const ino_t socket = inodeOf(socketFile());
    ASSERT_NE(socket, 0u);
    EXPECT_EQ(run({}).exitCode, 0);
    EXPECT_EQ(run({"--REGISTER-FILE-TYPES"}).exitCode, 0);  // no switch: an ordinary later start
    EXPECT_EQ(inodeOf(socketFile()), socket);
    const QString deck = path("decks/a.skribbet");
    EXPECT_EQ(run({"--open", deck}).exitCode, 0);
    EXPECT_EQ(takenPaths(1), QStringList{deck});
}

TEST_F(SingleInstance, TheRuntimeFolderAndSocketArePrivate) {
    startFirstInstance();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtimeFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::lstat(QFile::encodeName(socketFile()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

// Frames that a well-behaved later start never sends reach the window straight.
class RawFrames : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        startFirstInstance();
    }

    // The window's answer to one frame, or -1 when it hung up without one.
    qint64 send(const QByteArray& frame) {
        QLocalSocket socket;
        socket.connectToServer(socketFile());
        if (!socket.waitForConnected(30000)) return -2;
        socket.write(frame);
        socket.waitForBytesWritten(30000);
        while (socket.bytesAvailable() < handoff::kReplyBytes)
            if (!socket.waitForReadyRead(30000)) return -1;
        return handoff::decodeReply(socket.read(handoff::kReplyBytes).constData());
    }
};

QByteArray openFile(const QByteArray& payload, quint32 tag = openFileTag) {
    return handoff::encodeFrame(handoff::Kind::CopyData, tag, payload);
}

QByteArray utf16(std::initializer_list<char16_t> units) {
    QByteArray bytes;
    for (char16_t u : units) bytes.append(char(u & 0xFF)).append(char(u >> 8));
    return bytes;
}

TEST_F(RawFrames, MalformedHandOffsAreRefusedAndQueueNothing) {
    const QByteArray good = handoff::openFilePayload(path("decks/good.skribbet"));
    struct Case {
        const char* what;
        QByteArray frame;
    };
    const Case cases[] = {
        {"another tag", openFile(good, 0x534B5243)},
        {"only the NUL", openFile(utf16({0}))},
        {"odd size", openFile(good + '\0')},
        {"no NUL at the end", openFile(good.left(good.size() - 2))},
        {"NUL inside", openFile(utf16({u'/', u'a', 0, u'.', u's', u'k', u'r', u'i', u'b', u'b', u'e', u't', 0}))},
        {"unpaired surrogate",
         openFile(utf16({u'/', 0xD800, u'.', u's', u'k', u'r', u'i', u'b', u'b', u'e', u't', 0}))},
        {"another extension", openFile(handoff::openFilePayload(path("decks/a.txt")))},
        {"unknown kind", handoff::encodeFrame(handoff::Kind(7), openFileTag, good)},
    };
    for (const Case& c : cases) EXPECT_EQ(send(c.frame), 0) << c.what;
    EXPECT_EQ(send(openFile(good)), 1);
    EXPECT_EQ(takenPaths(1), QStringList{path("decks/good.skribbet")});
}

TEST_F(RawFrames, AnOversizedFrameIsAnsweredWithoutBeingRead) {
    // Only the header goes out: the window must not wait for 70,000 bytes.
    QByteArray header = handoff::encodeFrame(handoff::Kind::CopyData, openFileTag, {});
    header[8] = char(0x70);
    header[9] = char(0x11);
    header[10] = char(0x01);  // 0x011170 = 70,000 bytes announced
    EXPECT_EQ(send(header), 0);
    // The window goes on answering others.
    EXPECT_EQ(send(openFile(handoff::openFilePayload(path("decks/b.skribbet")))), 1);
}

TEST_F(RawFrames, ASenderThatStallsIsDroppedAndOthersAreServed) {
    QLocalSocket stalled;
    stalled.connectToServer(socketFile());
    ASSERT_TRUE(stalled.waitForConnected(30000));
    stalled.write(openFile(handoff::openFilePayload(path("decks/a.skribbet"))).left(20));
    ASSERT_TRUE(stalled.waitForBytesWritten(30000));
    // Meanwhile another start is answered at once.
    EXPECT_EQ(send(openFile(handoff::openFilePayload(path("decks/b.skribbet")))), 1);
    // The stalled one is hung up on after the time-out, unanswered.
    EXPECT_TRUE(stalled.waitForDisconnected(handoff::kTimeoutMs + 30000));
    EXPECT_EQ(stalled.bytesAvailable(), 0);
}

}  // namespace
