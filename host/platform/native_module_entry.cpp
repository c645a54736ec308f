// The entry of libskribbets_native.so: the services of the module behind NativeModule.
#include "platform/media_playback.h"
#include "platform/media_transcoder.h"
#include "platform/native_module.h"
#include "platform/pdf_pages.h"
#include "platform/text_recognizer.h"
#include "platform/wave_audio_device.h"

namespace {

// Holds no state of its own: each method passes its arguments on to the matching function or
// factory, and the created objects belong to the caller.
class Services final : public NativeModule {
public:
    media_transcoder::AudioProperties readProperties(const QByteArray& bytes, media_transcoder::Container container,
                                                     const media_transcoder::StepWait& wait) const override {
        // The namespace must be spelled out: the bare name would find this method first and call
        // it again without end.
        return media_transcoder::readProperties(bytes, container, wait);
    }
    QByteArray transcode(const QByteArray& bytes, media_transcoder::Container container, std::int64_t startMs,
                         std::int64_t endMs, media_transcoder::EncodeProfile profile, qint64 maxOutputBytes,
                         const media_transcoder::StepWait& wait) const override {
        return media_transcoder::transcode(bytes, container, startMs, endMs, profile, maxOutputBytes, wait);
    }
    std::unique_ptr<TextRecognizer> createTextRecognizer() const override { return TextRecognizer::create(); }
    std::unique_ptr<PdfPages> loadPdf(const QString& path) const override { return PdfPages::load(path); }
    std::unique_ptr<MediaPlayback> createPlayback() const override { return MediaPlayback::create(); }
    std::unique_ptr<WaveAudioDevice> createRecorder(QObject* notifyWindow, QEvent::Type notifyType) const override {
        return WaveAudioDevice::create(notifyWindow, notifyType);
    }
};

}  // namespace

// C linkage keeps the symbol's name unmangled, so that dlsym finds it by NativeModule::kEntry;
// default visibility keeps it exported in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const NativeModule* skribbetsNativeModule() {
    // Made on the first call and shared by all later ones; callers must not delete it.
    static const Services services;
    return &services;
}
