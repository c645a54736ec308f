/*
 * Feeds byte streams through Utf8LineSplitter, alone and in front of ChatGptResponseReader, and
 * compares the lines, reply text or failure message that comes out. Bytes go to the splitter in
 * pieces, the splitter hands finished lines to the reader, and both need finish() at the end, the
 * splitter first. The helpers fold success and failure into one string, so a single comparison
 * covers both.
 */
#include "data/ai/chat_gpt_response_reader.h"
#include "data/net/server_sent_events.h"

#include "support/error_of.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString kCutShort = "Odgovor je prekinut ili prazan. Postojeći nacrti nisu promijenjeni.";
const QString kRefusal = "Model nije izradio kartice za ovaj sadržaj.";

// finish() is what delivers a last line that has no line end, and what notices a sequence cut off
// by the end of the stream. The last piece may be shorter than chunk, as mid() stops at the end of
// the bytes.
QStringList linesOf(const QByteArray& bytes, qsizetype chunk) {
    QStringList lines;
    Utf8LineSplitter splitter([&lines](const QString& line) { lines << line; });
    for (qsizetype at = 0; at < bytes.size(); at += chunk) splitter.feed(bytes.mid(at, chunk));
    splitter.finish();
    return lines;
}

// The reply text of a whole stream fed in pieces of `chunk` bytes, or its failure.
QString replyOf(const QByteArray& stream, qsizetype chunk = 1 << 20) {
    QString reply;
    // errorOf gives "(no error)" when nothing was thrown. On a failure reply is still empty, so
    // the message is returned instead.
    const QString error = errorOf([&] {
        ChatGptResponseReader reader;
        Utf8LineSplitter splitter([&reader](const QString& line) { reader.line(line); });
        for (qsizetype at = 0; at < stream.size(); at += chunk) splitter.feed(stream.mid(at, chunk));
        splitter.finish();
        reply = reader.finish();
    });
    return error == "(no error)" ? reply : error;
}

// The text is pasted into the JSON as it is, so it must not hold quotes or backslashes that need
// escaping. The blank line at the end closes the event.
QByteArray delta(const char* text) {
    return QByteArray(R"(data: {"type":"response.output_text.delta","delta":")") + text + "\"}\n\n";
}
const QByteArray kCompletedWithoutText =
    R"(data: {"type":"response.completed","response":{"status":"completed","output":[]}})"
    "\n\n";

}  // namespace

TEST(Utf8LineSplitter, EveryChunkSizeGivesTheSameLines) {
    // Three kinds of line end, two- three- and four-byte sequences, an empty line, no end at the end.
    const QByteArray bytes = "prvi č\r\ndrugi €\rtreći 😀\n\nčetvrti\r\r\npeti";
    // The run \r\r\n after "četvrti" is two line ends: the first \r closes that line, and \r\n
    // closes an empty one. "peti" has no line end and comes from finish().
    const QStringList expected{"prvi č", "drugi €", "treći 😀", "", "četvrti", "", "peti"};
    // A chunk of 1 parts every \r from its \n and cuts every multi-byte character, so the splitter
    // has to carry both across calls.
    for (qsizetype chunk = 1; chunk <= bytes.size(); ++chunk) EXPECT_EQ(linesOf(bytes, chunk), expected) << chunk;
}

TEST(Utf8LineSplitter, RefusesMalformedAndCutSequences) {
    // 0xC3 opens a two-byte sequence, but "(" is not a continuation byte.
    EXPECT_EQ(errorOf([] { linesOf("ab\xC3(\n", 1); }), "Neispravan UTF-8 zapis.");
    // ED A0 80 would decode to U+D800, which UTF-8 does not allow.
    EXPECT_EQ(errorOf([] { linesOf("ab\xED\xA0\x80\n", 2); }), "Neispravan UTF-8 zapis.") << "a surrogate";
    // E2 82 is a valid beginning of a three-byte sequence, so only the end of the input makes it
    // wrong.
    EXPECT_EQ(errorOf([] { linesOf("ab\xE2\x82", 1); }), "Neispravan UTF-8 zapis.") << "the stream ends inside one";
}

TEST(ChatGptResponseReader, EveryChunkSizeGivesTheSameReply) {
    // Mixes what the event format allows: all three line ends, a comment line, "data:" with no
    // space or two, and one JSON object spread over two data lines, which parses only once they
    // are joined. The closing [DONE] is not JSON and must not cause a failure.
    const QByteArray stream = "event: response.output_text.delta\r\n" + delta("Pit").replace("\n", "\r\n") +
                              ": a comment\n" + delta("anje č😀") +
                              "data:{\"type\":\"response.completed\",\r\ndata:  \"response\":{\"status\":\"completed\"}}\r\r" +
                              "data: [DONE]\n\n";
    for (qsizetype chunk = 1; chunk <= stream.size(); ++chunk)
        ASSERT_EQ(replyOf(stream, chunk), "Pitanje č😀") << "chunk " << chunk;
}

// The field reply holds either the reply text or the failure message, since replyOf returns both
// the same way.
struct ReplyCase {
    const char* name;
    QByteArray stream;
    QString reply;
};
// GoogleTest prints a failing parameter through this, giving the short name in place of the raw
// struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ChatGptReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(ChatGptReply, ReadsTheStream) { EXPECT_EQ(replyOf(GetParam().stream), GetParam().reply); }

// Names become part of the test names, so they must be unique and made of letters and digits. In
// lastEventWithoutBlankLine, trimmed() removes both newlines, so the completion is seen only if
// the end of the stream closes the line and the event.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatGptReply,
    testing::Values(
        ReplyCase{"deltasThenCompletedWithoutText", delta("a") + delta("b") + kCompletedWithoutText, "ab"},
        ReplyCase{"completedTextsWinOverDeltas",
                  delta("x") +
                      R"(data: {"type":"response.completed","response":{"status":"completed","output":[{"type":"message","content":[{"type":"output_text","text":"A"},{"type":"output_text","text":"B"}]}]}})"
                      "\n\n",
                  "AB"},
        ReplyCase{"lastEventWithoutBlankLine", delta("a") + kCompletedWithoutText.trimmed(), "a"},
        ReplyCase{"deltasWithoutCompletion", delta("a") + delta("b"), kCutShort},
        ReplyCase{"completedButEmpty", kCompletedWithoutText, kCutShort},
        ReplyCase{"completedWithOtherStatus",
                  R"(data: {"type":"response.completed","response":{"status":"in_progress"}})"
                  "\n\n",
                  "ChatGPT nije dovršio zahtjev. Pokušaj ponovno ili koristi ručni prijenos."},
        ReplyCase{"errorEventWithCode",
                  R"(data: {"type":"error","error":{"code":"rate_limit_exceeded"}})"
                  "\n\n",
                  "Dosegnut je ograničenje ili potrošnja ChatGPT plana nije dostupna. Provjeri ChatGPT postavke "
                  "potrošnje ili koristi ručni prijenos."},
        ReplyCase{"failedResponseError",
                  R"(data: {"type":"response.failed","response":{"error":{"code":"invalid_grant"}}})"
                  "\n\n",
                  "Prijava je istekla ili opozvana. Ponovno poveži ChatGPT račun."},
        ReplyCase{"incomplete",
                  R"(data: {"type":"response.incomplete"})"
                  "\n\n",
                  "Model nije dovršio odgovor. Smanji opseg poglavlja i pokušaj ponovno."},
        ReplyCase{"refusalDelta", delta("a") + R"(data: {"type":"response.refusal.delta","delta":"ne"})" "\n\n", kRefusal},
        ReplyCase{"refusalPartInCompleted",
                  R"(data: {"type":"response.completed","response":{"status":"completed","output":[{"type":"message","content":[{"type":"refusal","refusal":"ne"}]}]}})"
                  "\n\n",
                  kRefusal},
        ReplyCase{"dataThatIsNotJson", "data: {nope\n\n", "Neispravan JSON zapis."}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(ChatGptResponseReader, DeltasOverAMillionCharactersStopTheStream) {
    ChatGptResponseReader reader;
    const QString piece = QString("data: {\"type\":\"response.output_text.delta\",\"delta\":\"%1\"}").arg(QString(100'000, 'x'));
    QString error;
    for (int i = 0; i < 11 && error.isEmpty(); ++i) {
        const QString e = errorOf([&] {
            reader.line(piece);
            // The empty line ends the event, so each pass delivers one complete delta of 100,000
            // characters.
            reader.line("");
        });
        if (e != "(no error)") error = e + QString(" at %1").arg(i);
    }
    // Ten deltas make exactly 1,000,000 characters and are accepted; the eleventh, at i = 10, goes
    // over.
    EXPECT_EQ(error, "Odgovor je prevelik. at 10");
}
