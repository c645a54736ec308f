// A card's media at their limits (a 5 MiB picture and a 10 MiB clip) as the library hands them over:
// left in their deck file, read whenever they are used. Each benchmark times every event of the UI
// thread on its own (longest_step_ms; the aim is under 16 ms) while one use runs to its end:
//   cropOpen      the crop dialog opens on the picture and shows its preview;
//   clipShown     a clip's control is shown and learns the clip's duration from the host;
//   clipPlay      the clip is played and the host has taken it;
//   clipTrim      a range of the clip is re-encoded by the host, as the trim dialog asks.
// The "cold" runs first drop the deck file from the page cache, as after a restart.
#include "data/ports/audio_processor.h"
#include "data/ports/card_audio.h"
#include "data/store/deck_file.h"
#include "domain/document_file.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/media/audio_control.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/theme.h"

#include "support/fake_media_host.h"
#include "support/picture_builder.h"
#include "support/pump_events.h"
#include "support/step_timed_application.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A noisy JPEG just under the card limit of 5 MiB.
QByteArray picture() {
    QByteArray best;
    for (int side = 1000; side < 4000; side += 100) {
        const QByteArray jpeg = pictures::encoded(pictures::noise(side, side * 3 / 4, 11), "JPEG");
        if (jpeg.size() > kMaxImageBytes) break;
        best = jpeg;
    }
    return best;
}

struct StoredCard {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("media.skribbet"));
    SkribDocument deck;

    StoredCard() {
        SkribDocument d;
        d.title = QStringLiteral("Mediji");
        SkribCard card;
        card.question.text = QStringLiteral("Slika i zvuk");
        card.question.image = SharedBytes(picture());
        card.question.mime = QStringLiteral("image/jpeg");
        // 16 kHz, 16 bit, mono: 320 s is just under 10 MiB.
        card.question.audio = SharedBytes(FakeMediaHost::wav(320'000));
        card.question.audioType = QStringLiteral("audio/wav");
        card.answer.text = QStringLiteral("Odgovor");
        d.cards.append(card);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(encodeSkribArchive(d)) < 0) std::abort();
        out.close();
        const std::shared_ptr<DeckFile> file = DeckFile::open(path, path);
        if (!file) std::abort();
        deck = decodeStoredSkribDocument(file->readAll(kMaxDocumentBytes, [] { std::abort(); }), file, true);
        if (!deck.cards[0].question.image.isFileBacked() || !deck.cards[0].question.audio.isFileBacked()) std::abort();
    }
    const CardSide& side() const { return deck.cards[0].question; }
    // The file's pages leave the page cache, so the next read goes to the disk.
    void dropCache() const {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0) std::abort();
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
};
StoredCard& stored() {
    static StoredCard s;
    return s;
}

// Runs the event loop until `done`; a use that never ends stops the benchmark.
template <typename Done>
void waitFor(Done done) {
    if (!pumpUntil(done, 20'000)) std::abort();
}

struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Window() {
        widget->resize(1280, 720);
        widget->show();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
};

// Ends a use: its dialog closed, its clip stopped, its window gone.
void closeAll(std::unique_ptr<QWidget>& window) {
    while (ModalOverlay* top = ModalOverlay::topmost()) top->done(false);
    const QFuture<void> stopped = CardAudio::stopActive();
    waitFor([&] { return stopped.isFinished(); });
    window.reset();
    QCoreApplication::processEvents();
}

// Runs `use` once per iteration, from a fresh window, and reports the longest UI step of all. A
// first use, untimed, loads what every later one finds loaded (the picture reader, the fonts).
template <typename Use>
void timedUse(benchmark::State& state, bool cold, Use use) {
    {
        Window window;
        use(window.widget.get());
        closeAll(window.widget);
    }
    double longest = 0;
    std::string what;
    for (auto _ : state) {
        state.PauseTiming();
        FakeMediaHost::instance().reset();
        Window window;
        if (cold) stored().dropCache();
        bench::app().reset();
        state.ResumeTiming();
        use(window.widget.get());
        state.PauseTiming();
        if (bench::app().longestMs() > longest) longest = bench::app().longestMs(), what = bench::app().longestWhat();
        closeAll(window.widget);
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longest;
    state.SetLabel(what);
}

void cropOpen(benchmark::State& state, bool cold) {
    timedUse(state, cold, [](QWidget* window) {
        QFuture<std::optional<CardSide>> result;
        bench::app().step([&] { result = cropImage(window, stored().side()); });
        auto* dialog = qobject_cast<ImageCropDialog*>(ModalOverlay::topmost());
        if (!dialog) std::abort();
        waitFor([&] { return dialog->hasPreview(); });
    });
}

void clipShown(benchmark::State& state, bool cold) {
    timedUse(state, cold, [](QWidget* window) {
        // A new buffer over the same range, as a deck read again gives: the host is asked anew.
        AudioControl* control = nullptr;
        bench::app().step([&] {
            control = new AudioControl(stored().side().audio.renewed(), QStringLiteral("audio/wav"),
                                       QStringLiteral("Pitanje"), window);
            control->show();
        });
        waitFor([&] { return control->durationMs().has_value(); });
    });
}

void clipPlay(benchmark::State& state, bool cold) {
    timedUse(state, cold, [](QWidget*) {
        const QString id = CardAudio::nextId();
        QFuture<void> play;
        bench::app().step([&] { play = CardAudio::play(id, stored().side().audio, QStringLiteral("audio/wav")); });
        waitFor([&] { return play.isFinished(); });
        if (FakeMediaHost::instance().playingId != id) std::abort();
    });
}

void clipTrim(benchmark::State& state, bool cold) {
    timedUse(state, cold, [](QWidget*) {
        QFuture<CardSide> trimmed;
        bench::app().step([&] {
            trimmed = AudioProcessor::process(stored().side().audio, QStringLiteral("audio/wav"), AudioInfo{320'000},
                                              AudioQuality::speech, 1000, 6000);
        });
        waitFor([&] { return trimmed.isFinished(); });
        if (trimmed.resultCount() != 1) std::abort();
    });
}

BENCHMARK_CAPTURE(cropOpen, warm, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(cropOpen, cold, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipShown, warm, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipShown, cold, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipPlay, warm, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipPlay, cold, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipTrim, warm, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(clipTrim, cold, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under an X server draws for real).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::StepTimedApplication app(argc, argv);
    Theme::apply(app);
    FakeMediaHost::instance();  // the host's end of the media channels, before any port is made
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
