// The card reply check on the largest reply it takes: 1,000,000 characters, 80 cards with long
// answers and 1,000-character quotations out of 120,000 characters of sources. Set against the
// JSON parse alone of the same text (vs_json: the check's time over the parse's, 1.0 as fast).
#include "domain/chat_gpt_card_request.h"
#include "domain/json_read.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Numbered sentences keep the text from repeating itself exactly, and the index makes each source
// differ from the others. The loop stops at or past 30,000 characters and the cut brings it to
// exactly that length.
QString sourceText(int index) {
    QString text;
    const QString sentence = QStringLiteral("Rečenica %1 poglavlja „%2” govori o stanici — i o njezinim dijelovima. ");
    for (int i = 0; text.size() < 30000; ++i) text += sentence.arg(i).arg(index);
    return text.left(30000);
}

// The request is declared before the reply, so it is already built when the constructor body
// quotes its sources and writes its id into the reply.
struct Fixture {
    Fixture()
        : request({AiSourcePage{.id = "s0", .label = "Dio 1", .text = sourceText(0)},
                   AiSourcePage{.id = "s1", .label = "Dio 2", .text = sourceText(1)},
                   AiSourcePage{.id = "s2", .label = "Dio 3", .text = sourceText(2)},
                   AiSourcePage{.id = "s3", .label = "Dio 4", .text = sourceText(3)}},
                  "detailed", 80) {
        QString cards;
        for (int i = 0; i < 80; ++i) {
            const int source = i % 4;
            // Each card quotes a different stretch. The last one, i = 79, starts at 23,700 and
            // ends at 24,700, inside the 30,000 characters, so no quotation comes out short.
            const QString evidence = request.sources()[source].text.mid(i * 300, 1000);
            if (i > 0) cards += ',';
            cards += QStringLiteral(R"({"question":"Što kaže dio %1 o stanici broj %2?","answer":"%3","sourceId":"s%4",)"
                                    R"("evidence":"%5","importance":"detail"})")
                         .arg(source + 1)
                         .arg(i)
                         .arg(QString(9900, u'a'))
                         .arg(source)
                         .arg(QString(evidence).replace("\"", "\\\""));
        }
        // Both values go in with one arg call, so a percent sign followed by a digit inside the
        // cards would not be taken for a placeholder.
        reply = QStringLiteral(R"({"format":"skribbets-ai","version":1,"requestId":"%1","title":"Stanica","cards":[%2]})")
                    .arg(request.requestId(), cards);
        if (reply.size() > ChatGptCardRequest::kMaxReply) throw std::logic_error("reply too long");
        // JSON allows trailing whitespace, so the padding reaches the limit exactly without
        // changing the content.
        reply += QString(ChatGptCardRequest::kMaxReply - reply.size(), u' ');
    }
    ChatGptCardRequest request;
    QString reply;
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Measured once per process, as the mean of 30 parses after a warm-up; the UTF-8 conversion stays
// outside the clock.
double jsonParseSeconds() {
    static const double seconds = [] {
        const QByteArray utf8 = fixture().reply.toUtf8();
        benchmark::DoNotOptimize(parseJsonText(utf8));  // warm
        const auto start = std::chrono::steady_clock::now();
        constexpr int kRounds = 30;
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(parseJsonText(utf8));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    }();
    return seconds;
}

void BM_ParseMillionCharacterReply(benchmark::State& state) {
    const Fixture& f = fixture();
    // Checked before timing, because a reply with cards turned down would measure a different
    // path.
    if (f.request.parse(f.reply).drafts.size() != 80) {
        state.SkipWithError("not every card was accepted");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.request.parse(f.reply));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Mean seconds per check over seconds per bare parse: 0.012 s against 0.006 s would give 2.0.
    state.counters["vs_json"] = total / double(state.iterations()) / jsonParseSeconds();
    // QString holds UTF-16, two bytes per code unit.
    state.SetBytesProcessed(state.iterations() * f.reply.size() * 2);
}
BENCHMARK(BM_ParseMillionCharacterReply)->Unit(benchmark::kMillisecond);

void BM_JsonParseAloneOfTheSameReply(benchmark::State& state) {
    const QByteArray utf8 = fixture().reply.toUtf8();
    for (auto _ : state) benchmark::DoNotOptimize(parseJsonText(utf8));
}
BENCHMARK(BM_JsonParseAloneOfTheSameReply)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Removes the library's own flags from argv and must precede the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
