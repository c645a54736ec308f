#pragma once

#include "ui/shell/empty_panel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class BusySpinner;
class QPushButton;
class QWheelEvent;

// The home screen's content area: the spinner while busy, the load-error panel after a failed
// reload, else the shown destination. Destination 0 takes the full width; the others are at most
// 1200 px wide at the top centre, and the empty strips beside them pass the mouse wheel on. A
// destination that was shown when the home screen became busy stays drawn, disabled, under the
// spinner, so the dialogs of an action open over the page they were started from.
class HomeContent : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Loading, LoadError, Destination };

    static constexpr int maxDestinationWidth = 1200;
    static inline const QString loadErrorMessage = QStringLiteral("Tvoji podaci ostaju spremljeni na ovom uređaju.");

    // Takes over the destinations, by destination number.
    // `prepare` runs before a destination is shown.
    HomeContent(const QList<QWidget*>& destinations, std::function<void(QWheelEvent*)> forwardWheel,
                std::function<void(int)> prepare, QWidget* parent = nullptr);

    void showState(Mode mode, int destination, const QString& loadError = QString());
    Mode mode() const { return mode_; }
    int destination() const { return destination_; }

    QWidget* destinationPage(int index) const { return destinations_.value(index); }
    EmptyPanel* loadErrorPanel() const { return errorPanel_; }
    BusySpinner* spinner() const { return spinner_; }
    // The side strips beside a narrower destination; hidden when there is no room for them.
    QWidget* leftStrip() const { return strips_[0]; }
    QWidget* rightStrip() const { return strips_[1]; }

signals:
    void retryRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<QWidget*> destinations_;
    std::function<void(QWheelEvent*)> forwardWheel_;
    std::function<void(int)> prepare_;
    BusySpinner* spinner_;
    QWidget* errorBox_;
    QPointer<EmptyPanel> errorPanel_;
    QWidget* strips_[2];
    Mode mode_ = Mode::Loading;
    int destination_ = 0;
    // Busy over the destination shown: it stays drawn under the spinner.
    bool pageUnderSpinner_ = false;
    QString errorText_;
};
