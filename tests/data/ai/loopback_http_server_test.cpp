#include "data/ai/loopback_http_server.h"

#include "support/pump_events.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A GET whose head is `size` bytes long in all, padded with one long header.
QByteArray headOfSize(qsizetype size) {
    const QByteArray start = "GET /auth/callback?state=s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'a') + end;
}

struct HeadCase {
    const char* name;
    qsizetype headSize;
    qsizetype pieceSize;  // 0: the whole head in one write
    bool answered;
};

void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class LoopbackHeadLimit : public ::testing::TestWithParam<HeadCase> {};

// Sends the head as the case says over a real connection and gives what came back before the
// server closed it.
QByteArray exchange(quint16 port, const HeadCase& c) {
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!pumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState; })) return "<no connection>";
    const QByteArray head = headOfSize(c.headSize);
    const qsizetype piece = c.pieceSize > 0 ? c.pieceSize : head.size();
    for (qsizetype at = 0; at < head.size() && client.state() == QAbstractSocket::ConnectedState; at += piece) {
        client.write(head.mid(at, piece));
        client.flush();
        // Let the server read this piece on its own before the next one.
        pumpEvents();
    }
    QByteArray received;
    const bool closed = pumpUntil([&] {
        received += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    });
    return closed ? received + client.readAll() : "<still open>";
}

TEST_P(LoopbackHeadLimit, AnswersOnlyHeadsWithinTheLimit) {
    const HeadCase& c = GetParam();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    int handled = 0;
    server.serve([&](const LoopbackRequest&) {
        ++handled;
        return LoopbackResponse{200, {}, "ok"};
    });
    const QByteArray received = exchange(server.port(), c);
    if (c.answered) {
        EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n")) << received.left(200).toStdString();
        EXPECT_EQ(handled, 1);
    } else {
        EXPECT_EQ(received, QByteArray()) << "the connection is dropped unanswered";
        EXPECT_EQ(handled, 0) << "the handler never sees the request";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heads, LoopbackHeadLimit,
    ::testing::Values(HeadCase{"SmallInOneWrite", 200, 0, true},
                      HeadCase{"AtTheLimitInOneWrite", 16 * 1024, 0, true},
                      HeadCase{"AtTheLimitInPieces", 16 * 1024, 1000, true},
                      HeadCase{"OneByteOverInOneWrite", 16 * 1024 + 1, 0, false},
                      HeadCase{"LargeInOneWrite", 48 * 1000, 0, false},
                      HeadCase{"LargeInPieces", 48 * 1000, 1000, false}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

}  // namespace
