/*
 * Checks how the trim controller loads, cuts and saves a clip, with the fake host standing in for
 * audio processing. Tests first load a generated WAV until the controller holds either the clip's
 * info or an error. They then call save(), which ends in a saved signal carrying the processed
 * side, or in an error text and no signal. The host is one instance shared between tests, so its
 * failures, canned replies and recorded calls must not leak from one to the next.
 */
#include "channels/audio_processing.h"
#include "ui/media/audio_edit_controller.h"
#include "ui/media/media_test_support.h"

#include <gtest/gtest.h>

namespace {

namespace ap = channels::audio_processing;

// The trim dialog's controller without a window, over the fake host's audio processing.
class AudioEditControllerTest : public ::testing::Test {
protected:
    FakeMediaHost& host = FakeMediaHost::instance();

    void SetUp() override { host.reset(); }
    // Calls still held are answered and their replies delivered before the reset. The test's own
    // controller is destroyed by then, so such replies arrive without it.
    void TearDown() override {
        host.answerAll();
        pumpEvents();
        host.reset();
    }
    // Made and loaded: none when the clip could not be inspected.
    std::unique_ptr<AudioEditController> loaded(qint64 ms) {
        auto c =
            std::make_unique<AudioEditController>(SharedBytes(FakeMediaHost::wav(ms)), QStringLiteral("audio/wav"));
        c->load();
        // The wait ends on info or on error, so a failed inspection still gives back a controller,
        // with error() set. Only a wait that runs out gives nullptr.
        if (!pumpUntil([&] { return c->info() || c->error(); })) return nullptr;
        return c;
    }
};

TEST_F(AudioEditControllerTest, TheChosenRangeIsProcessedAndTheSideGiven) {
    auto c = loaded(4000);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->info());
    EXPECT_EQ(c->rangeEnd(), 4000.0);
    c->setQuality(AudioQuality::music);
    c->setRange(1000, 3000);
    std::optional<CardSide> saved;
    QObject::connect(c.get(), &AudioEditController::saved, [&](const CardSide& side) { saved = side; });
    c->save();
    // save() returns before the work is done: busy() is true at once, and the result is awaited by
    // pumping events.
    EXPECT_TRUE(c->busy());
    ASSERT_TRUE(pumpUntil([&] { return saved.has_value(); }));
    EXPECT_EQ(saved->audioType, QStringLiteral("audio/mp4"));
    const auto calls = host.callsOf(ap::kName, ap::kProcess);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().arguments.member(ap::kStartMs)->toInteger(), 1000);
    EXPECT_EQ(calls.first().arguments.member(ap::kEndMs)->toInteger(), 3000);
}

TEST_F(AudioEditControllerTest, AClipThatCannotBeInspectedSaysSoAndCannotBeSaved) {
    host.inspectFailure = QStringLiteral("Nepoznat zapis.");
    auto c = loaded(4000);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->info());
    // The host's own words are not passed on here; a failed inspection gives this fixed text.
    EXPECT_EQ(c->error(),
              std::optional<QString>("Trajanje nije moguće pročitati. Provjeri je li zvučna datoteka ispravna."));
    c->save();
    EXPECT_FALSE(c->busy());
}

TEST_F(AudioEditControllerTest, AFailedSaveSaysWhyAndAllowsAnother) {
    struct Case {
        const char* name;
        std::function<void(FakeMediaHost&)> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"refused in words", [](FakeMediaHost& h) { h.processFailure = QStringLiteral("Zapis je predug."); },
         QStringLiteral("Zapis je predug.")},
        {"refused without words", [](FakeMediaHost& h) { h.processFailure = QString(); },
         QStringLiteral("Obrada zvuka nije uspjela.")},
        {"a reply of the wrong length",
         [](FakeMediaHost& h) {
             // The reply claims 1 ms although the untouched range covers all 4000 ms, so the
             // controller must turn it down even though the host reported success.
             h.processReply = [](qint64, qint64) {
                 return EncodableValue(
                     EncodableMap{{EncodableValue(ap::kDurationMs), EncodableValue(qint64(1))},
                                  {EncodableValue(ap::kBitrate), EncodableValue(96'000)},
                                  {EncodableValue(ap::kBytes), EncodableValue(FakeMediaHost::m4a())},
                                  {EncodableValue(ap::kMime), EncodableValue(QStringLiteral("audio/mp4"))}});
             };
         },
         QStringLiteral("Obrađeni zvuk nema očekivano trajanje.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure or reply set by one case would otherwise still apply to the next.
        host.reset();
        c.arrange(host);
        auto edit = loaded(4000);
        ASSERT_NE(edit, nullptr);
        edit->setQuality(AudioQuality::speech);
        bool saved = false;
        QObject::connect(edit.get(), &AudioEditController::saved, [&] { saved = true; });
        edit->save();
        // Waits for the end of the work rather than for the signal, which must not come.
        ASSERT_TRUE(pumpUntil([&] { return !edit->busy(); }));
        EXPECT_FALSE(saved);
        EXPECT_EQ(edit->error(), std::optional<QString>(c.expected));
    }
}

}  // namespace
