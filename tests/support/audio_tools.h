#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

}  // namespace audio_tools
