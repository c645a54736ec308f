#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Real audio tools for the media tests: espeak-ng and sox make clips, ffmpeg converts them,
// sox and ffprobe measure what came out. Nothing is mocked.
namespace audio_tools {

// The first of `programs` that is not on PATH, or empty when all are there.
QString missingProgram(const QStringList& programs);

// Runs a program (arguments as a list) to its end; its standard output, or none on failure.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr, int timeoutMs = 120000);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// `sox --i -D`: the length in seconds, or a negative value.
double soxSeconds(const QString& path);
// `sox --i` with one switch (-r rate, -c channels, -b bits, -e encoding), trimmed.
QString soxInfo(const QString& path, const QString& option);

// Speech from espeak-ng (22,050 Hz mono WAV).
bool speak(const QString& path, const QString& text);
// `sox -n <path> <effects...>`, for tones and silence of an exact length.
bool synthesize(const QString& path, const QStringList& formatAndEffects);
// `ffmpeg -i input <options> output`.
bool convert(const QString& input, const QString& output, const QStringList& options);
// One value of the first audio stream (codec_name, channels, sample_rate) through ffprobe.
QString probeStream(const QString& path, const QString& entry);
// The RMS amplitude of [startSeconds, startSeconds + seconds) of a WAV file, through sox.
double rmsAmplitude(const QString& wavPath, double startSeconds, double seconds);

// Clips written byte by byte, for what no tool makes: headers that claim too much and samples far
// outside full scale.

// One RIFF chunk: its tag, its declared size (the body's own unless given) and its body, padded
// to an even length.
QByteArray riffChunk(const char* tag, const QByteArray& body, std::optional<quint32> declaredSize = {});
// "RIFF", the size of what follows, "WAVE" and the chunks.
QByteArray riffWave(const QByteArray& chunks);
// The body of a "fmt " chunk: 1 for integer PCM, 3 for IEEE floats.
QByteArray waveFormat(int format, int channels, int rate, int bits);
// An ID3v2.4 tag whose header declares `declaredSize` bytes after it, followed by `body`.
QByteArray id3Tag(quint32 declaredSize, const QByteArray& body);

// A mono 32-bit float WAV of 0.3 s at 44,100 Hz whose samples no encoder may take as they are:
// silence, a burst of 400 samples at +-1e8 from sample 2000, then NaN, infinities and +-2.6e38.
// The AAC encoder searched for ever inside the burst's frame.
QByteArray outOfRangeFloatWave();
// A WAV of 252 bytes, 10 ms of silence, whose LIST of INFO tags after the audio claims 4 GB and
// its one tag 926 MB: the demuxer allocated and zeroed all of it.
QByteArray overclaimingInfoWave();

}  // namespace audio_tools
