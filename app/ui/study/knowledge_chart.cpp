/*
 * Stacks a title label over a plot widget that also holds a centred message, and fills them from a
 * study session. The constructor creates the widgets once; rebuild() then derives what depends on
 * the session: chart data, spoken summary, message and a new painter for the plot. It uses plot_
 * and message_, so the constructor calls it last, and setSession() calls it again after storing
 * the session.
 */
#include "ui/study/knowledge_chart.h"

#include "domain/croatian_count.h"
#include "ui/shell/platform_settings.h"
#include "ui/study/knowledge_chart_painter.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

double textScale() {
    const PlatformSettings* settings = PlatformSettings::current();
    return settings ? settings->textScaleFactor() : 1.0;
}

// The plot on a widget of its own, so nothing around it repaints with it.
class KnowledgeChartPlot : public QWidget {
public:
    explicit KnowledgeChartPlot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("knowledge-chart-plot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPainter(KnowledgeChartPainter painter) {
        // Compared before the move below replaces the old painter. With no painter yet the first
        // one repaints without a comparison.
        const bool repaint = !painter_ || painter.shouldRepaint(*painter_);
        painter_ = std::move(painter);
        if (repaint) update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!painter_) return;
        QPainter p(this);
        painter_->paint(p, QSizeF(size()));
    }

private:
    std::optional<KnowledgeChartPainter> painter_;
};

}  // namespace

KnowledgeChart::KnowledgeChart(const StudySession& session, double height, bool compact, QWidget* parent)
    : QWidget(parent), session_(session), compact_(compact) {
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    const double scale = textScale();
    title_ = new QLabel(QStringLiteral("Graf znanja"), this);
    title_->setObjectName(QStringLiteral("knowledge-chart-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    // The pixel size is rounded but the label height is rounded up from the exact size, so the
    // line is not cut: at scale 1 the normal title is 14 px in 17 px (16.8), the compact one 12 px
    // in 15 px (14.4).
    const double titleSize = (compact ? 12 : 14) * scale;
    font.setPixelSize(int(std::lround(titleSize)));
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    title_->setFixedHeight(int(std::ceil(titleSize * 1.2)));
    title_->setStyleSheet(QStringLiteral("color: #087CB8;"));
    layout->addWidget(title_);

    plot_ = new KnowledgeChartPlot(this);
    layout->addWidget(plot_, 1);
    auto* plotLayout = new QVBoxLayout(plot_);
    plotLayout->setContentsMargins(40, 18, 8, 28);
    message_ = new QLabel(plot_);
    message_->setObjectName(QStringLiteral("knowledge-chart-message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont messageFont = message_->font();
    messageFont.setPixelSize(int(std::lround(11 * scale)));
    message_->setFont(messageFont);
    message_->setStyleSheet(QStringLiteral("color: #777777;"));
    plotLayout->addWidget(message_);

    rebuild();
}

void KnowledgeChart::setSession(const StudySession& session) {
    session_ = session;
    rebuild();
}

void KnowledgeChart::rebuild() {
    // A new object on each call. The painter compares data by pointer, so the plot repaints after
    // each rebuild even when the runs are equal.
    data_ = std::make_shared<const KnowledgeChartData>(session_.history(), session_.total());
    const auto& runs = data_->runs();
    const qsizetype n = runs.size();
    int recorded = 0;
    for (const StudyRun& run : runs) recorded += run.unknownQuestions().has_value();
    // Empty both when there are no runs and when the last run has no recorded count. last() must
    // not be called on an empty list.
    const std::optional<int> last = runs.isEmpty() ? std::nullopt : runs.last().unknownQuestions();

    summary_ =
        recorded > 0
            ? QStringLiteral("Zabilježeno je %1. Posljednje ponavljanje: %2.")
                  .arg(croatianCount(recorded, u"rezultat", u"rezultata", u"rezultata"))
                  .arg(last ? croatianCount(*last, u"nepoznato pitanje", u"nepoznata pitanja", u"nepoznatih pitanja")
                            : QStringLiteral("nije zabilježeno nepoznatih pitanja"))
            : QStringLiteral("Još nema zabilježenih rezultata.");
    // With no runs the X range is read as 1 to 1, matching the single tick "1" the painter draws
    // then.
    setAccessibleName(QStringLiteral("Graf znanja. Os Y: broj nepoznatih pitanja, od 0 do %1. Os X: redni broj "
                                     "ponavljanja, od 1 do %2. %3")
                          .arg(data_->maxY())
                          .arg(n > 0 ? n : 1)
                          .arg(summary_));

    // A chart without recorded counts has no dots, so a message explains why: runs exist but lack
    // counts, or no run is finished yet.
    message_->setVisible(recorded == 0);
    if (recorded == 0)
        message_->setText(n > 0 ? QStringLiteral("Stariji rezultati nisu u cijelosti zabilježeni.")
                                : QStringLiteral("Dovrši prvo ponavljanje za prikaz grafa."));
    // The cast holds because the constructor sets plot_ to a KnowledgeChartPlot and nothing
    // reassigns it.
    static_cast<KnowledgeChartPlot*>(plot_)->setPainter(KnowledgeChartPainter(data_, textScale(), layoutDirection()));
}
