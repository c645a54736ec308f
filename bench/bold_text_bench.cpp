// One keystroke in a 20,000-character side with bold spans: rebasing the spans and re-laying the
// editor's bold display, against a plain compare of the same text in the same run.
#include "domain/bold_ranges.h"

#include "ui/cards/bold_highlighter.h"
#include "ui/cards/formatted_side_text.h"

#include <QGuiApplication>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// 20,000 units in lines of 80 with a bold word every 40 characters.
QString sideText() {
    QString text;
    while (text.size() < 20'000) {
        text += QStringLiteral("Riječ ");
        // The range 75 to 80 is as wide as one six-unit word, so no step jumps over it. The first
        // break follows 13 words, at 78 units.
        if (text.size() % 81 > 74) text += QLatin1Char('\n');
    }
    // The last word may overshoot, so the cut makes the length exact.
    text.truncate(20'000);
    return text;
}

BoldRanges spans(const QString& text) {
    BoldRanges ranges;
    // Spans go by position, not by word: 10, 50, 90 and so on up to 19,970, which makes 500.
    for (int start = 10; start + 5 < text.size(); start += 40) ranges.append({start, start + 5});
    return ranges;
}

void rebaseAndHighlight(benchmark::State& state) {
    const QString original = sideText();
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(original);
    BoldHighlighter highlighter(&document);
    BoldRanges ranges = spans(original);
    highlighter.apply(original, ranges);
    QString text = original;
    bool typed = false;
    for (auto _ : state) {
        // Alternately types a letter in the middle and deletes it again.
        QString next = text;
        // Inserting and removing at one index keeps the length between 20,000 and 20,001 however
        // many iterations run. The index lies between the spans at 9,970 and 10,010, so 250 spans
        // follow the edit.
        if (typed) next.remove(10'003, 1);
        else next.insert(10'003, QLatin1Char('x'));
        typed = !typed;
        // Rebasing needs the text before and after the keystroke, so text is replaced only
        // afterwards.
        ranges = rebaseBoldRanges(text, next, ranges);
        text = next;
        highlighter.apply(text, ranges);
        benchmark::DoNotOptimize(ranges.size());
    }
    state.counters["spans"] = double(ranges.size());
}
BENCHMARK(rebaseAndHighlight)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void stringCompare(benchmark::State& state) {
    const QString a = sideText();
    // A plain copy would share its buffer with a, and the comparison might then not read the
    // characters.
    const QString b(a.constData(), a.size());  // same text, own buffer
    for (auto _ : state) {
        bool same = a == b;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(stringCompare)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints the usual console report and also keeps each benchmark's time per iteration by function
// name, for the ratio main prints. Aggregate rows are left out, and a repeated run overwrites the
// earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, which picks its platform then; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.perIteration.find("rebaseAndHighlight");
    const auto b = reporter.perIteration.find("stringCompare");
    // A command-line filter can leave out either benchmark; the ratio is printed only with both
    // times and a divisor above zero. Both use microseconds, so the units cancel.
    if (a != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second > 0)
        std::printf("rebase + highlight / string compare: %.1f\n", a->second / b->second);
    benchmark::Shutdown();
    return 0;
}
