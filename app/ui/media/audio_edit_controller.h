#pragma once

#include "data/async/async_task.h"
#include "data/ports/audio_info.h"
#include "domain/audio_quality.h"
#include "domain/skrib_document.h"

#include <QObject>

#include <optional>
#include <utility>

// The state of the trim and purpose dialog without widgets: the clip's inspection, the chosen
// purpose and range, and saving through AudioProcessor.
class AudioEditController : public QObject {
    Q_OBJECT
public:
    AudioEditController(const SharedBytes& bytes, const QString& mime, QObject* parent = nullptr);

    const SharedBytes& bytes() const { return bytes_; }
    const QString& mime() const { return mime_; }
    const std::optional<AudioInfo>& info() const { return info_; }
    double rangeStart() const { return start_; }
    double rangeEnd() const { return end_; }
    AudioQuality quality() const { return quality_; }
    const std::optional<QString>& error() const { return error_; }
    bool busy() const { return busy_; }

    // "Izvorni zapis: n KB", n the size / 1024 rounded half away from zero.
    QString sizeText() const;
    // "m:ss – m:ss · odabrano m:ss" of the rounded range; the selection is the length of the clip
    // that saving cuts, as its play control will show it.
    QString selectionText() const;

    // Asks the host for the duration (once, on opening).
    AsyncTask<void> load();
    void setQuality(AudioQuality quality);
    void setRange(double start, double end);
    void save();

signals:
    void changed();
    // The saved side; emitted once.
    void saved(const CardSide& side);

private:
    AsyncTask<void> process();
    void failed(const QString& sentence);

    SharedBytes bytes_;
    QString mime_;
    std::optional<AudioInfo> info_;
    double start_ = 0, end_ = 1;
    // The cut made for speech or music while the original file is chosen, which keeps the whole clip.
    std::optional<std::pair<double, double>> keptCut_;
    AudioQuality quality_ = AudioQuality::speech;
    std::optional<QString> error_;
    bool busy_ = false;
};
