/*
 * Runs command-line audio programs as child processes and builds WAV and ID3 bytes in memory. The
 * tool helpers other than rmsAmplitude go through run(), which turns a timeout, a crash or a
 * non-zero exit into false; they pass that on as -1, an empty string or false. The byte builders
 * nest: le16 and le32 give little-endian fields, waveFormat and riffChunk use them for chunks, and
 * riffWave wraps the chunks into a whole file.
 */
#include "audio_tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace audio_tools {

QString missingProgram(const QStringList& programs) {
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) return program;
    return {};
}

bool run(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        // After a timeout the program is still running, so it is killed and given two seconds to
        // be reaped; *output stays untouched.
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output) *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

double soxSeconds(const QString& path) {
    QByteArray output;
    if (!run(QStringLiteral("sox"), {QStringLiteral("--i"), QStringLiteral("-D"), path}, &output)) return -1;
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    // Text that is no number gives -1 too, so 0 stays a real length.
    return ok ? seconds : -1;
}

QString soxInfo(const QString& path, const QString& option) {
    QByteArray output;
    if (!run(QStringLiteral("sox"), {QStringLiteral("--i"), option, path}, &output)) return {};
    return QString::fromUtf8(output).trimmed();
}

bool speak(const QString& path, const QString& text) {
    return run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("hr"), QStringLiteral("-w"), path, text});
}

bool synthesize(const QString& path, const QStringList& formatAndEffects) {
    QStringList arguments{QStringLiteral("-n")};
    // Format options come before the file, effects after it: "--" separates them.
    const qsizetype split = formatAndEffects.indexOf(QStringLiteral("--"));
    // With -r 8000 -- synth 1 the call becomes sox -n -r 8000 PATH synth 1, where -n stands in for
    // an input file.
    arguments << formatAndEffects.mid(0, split) << path << formatAndEffects.mid(split + 1);
    return run(QStringLiteral("sox"), arguments);
}

bool convert(const QString& input, const QString& output, const QStringList& options) {
    // -nostdin keeps ffmpeg from reading the terminal, and -y lets it replace an existing output
    // without asking.
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"),       QStringLiteral("-i"),        input};
    arguments << options << output;
    return run(QStringLiteral("ffmpeg"), arguments);
}

QString probeStream(const QString& path, const QString& entry) {
    QByteArray output;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
              QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry, QStringLiteral("-of"),
              QStringLiteral("default=noprint_wrappers=1:nokey=1"), path},
             &output))
        return {};
    return QString::fromUtf8(output).trimmed();
}

double rmsAmplitude(const QString& wavPath, double startSeconds, double seconds) {
    QProcess process;
    // Not through run(), which drops standard error. trim takes a start and a length, not an end,
    // both rounded here to milliseconds; -n means no audio is written.
    process.start(QStringLiteral("sox"), {wavPath, QStringLiteral("-n"), QStringLiteral("trim"),
                                          QString::number(startSeconds, 'f', 3), QString::number(seconds, 'f', 3),
                                          QStringLiteral("stat")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
    const QString report = QString::fromUtf8(process.readAllStandardError());  // sox prints stat there
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.eE+-]+)")).match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

namespace {

QByteArray le16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

}  // namespace

QByteArray riffChunk(const char* tag, const QByteArray& body, std::optional<quint32> declaredSize) {
    // The declared size leaves out the pad byte: a body of 3 bytes declares 3 but takes 12 in all,
    // 8 of them header.
    QByteArray chunk = QByteArray(tag, 4) + le32(declaredSize.value_or(quint32(body.size()))) + body;
    if (body.size() % 2) chunk += '\0';
    return chunk;
}

// The 4 counts the "WAVE" tag. The size comes from the real bytes, so a false size inside a chunk
// does not change it.
QByteArray riffWave(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

QByteArray waveFormat(int format, int channels, int rate, int bits) {
    // Bytes for one sample of every channel: mono at 32 bits gives 4, and so 176,400 bytes a
    // second at 44,100 Hz.
    const int blockAlign = channels * bits / 8;
    return le16(quint16(format)) + le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * blockAlign)) +
           le16(quint16(blockAlign)) + le16(quint16(bits));
}

QByteArray id3Tag(quint32 declaredSize, const QByteArray& body) {
    // The length is given because the literal holds zero bytes, where a plain C string would end.
    QByteArray header("ID3\x04\x00\x00", 6);
    // Four bytes of seven bits each, highest first, with the top bit clear: 300 becomes 0, 0, 2,
    // 44. Bits above the lowest 28 are dropped.
    for (int shift = 21; shift >= 0; shift -= 7) header += char((declaredSize >> shift) & 0x7f);
    return header + body;
}

QByteArray outOfRangeFloatWave() {
    constexpr int kRate = 44'100;
    std::vector<float> samples(kRate * 3 / 10, 0.0f);
    for (int i = 2000; i < 2400; ++i) samples[size_t(i)] = i % 2 ? 1e8f : -1e8f;
    const float inf = std::numeric_limits<float>::infinity();
    const float later[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.6e38f, -2.6e38f, 0.5f};
    // Of the 13,230 samples, 2400 to 7999 stay silent; from 8000 on the six values repeat,
    // beginning with -inf because 8000 % 6 is 2.
    for (size_t i = 8000; i < samples.size(); ++i) samples[i] = later[i % std::size(later)];
    const QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    return riffWave(riffChunk("fmt ", waveFormat(3, 1, kRate, 32)) + riffChunk("data", data));
}

QByteArray overclaimingInfoWave() {
    const QByteArray info = "INFO" + riffChunk("INAM", QByteArray(28, 'x'), 926'000'000);
    // The real bytes are 24 for "fmt ", 168 for "data" and 48 for "LIST", with 12 of header before
    // them; just the LIST and INAM sizes are false.
    return riffWave(riffChunk("fmt ", waveFormat(1, 1, 8000, 16)) + riffChunk("data", QByteArray(160, '\0')) +
                    riffChunk("LIST", info, 0xfffffff0u));
}

}  // namespace audio_tools
