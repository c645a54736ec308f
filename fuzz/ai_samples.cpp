/*
 * Builds fixed sample data for the AI readers: a request over two short sources, a JSON reply that
 * quotes them, and a draft file made from the parsed reply. Everything rests on request(): reply()
 * copies its id, and draftFile() parses reply() against it, so a change to one sample has to be
 * carried through to the others.
 */
#include "ai_samples.h"

#include <QBuffer>
#include <QImage>

#include <nlohmann/json.hpp>

namespace ai_samples {
namespace {

// The evidence strings in reply() are copied word for word from these texts, and its cards name
// these ids; edit them together.
QList<AiSourcePage> sources() {
    return {AiSourcePage{.id = QStringLiteral("izvor-1"),
                         .label = QStringLiteral("Stranica 1"),
                         .text = QStringLiteral("Fotosinteza je proces u kojem biljke pomoću svjetlosti stvaraju "
                                                "glukozu. Odvija se u kloroplastima.")},
            AiSourcePage{.id = QStringLiteral("izvor-2"),
                         .label = QStringLiteral("Stranica 2"),
                         .text = QStringLiteral("Klorofil upija crvenu i plavu svjetlost, a zelenu odbija.")}};
}

QByteArray png() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

const ChatGptCardRequest& request() {
    // One shared instance, so the id that reply() embeds belongs to the same request that later
    // parses it.
    static const ChatGptCardRequest instance(sources(), QStringLiteral("standard"), 5);
    return instance;
}

QByteArray reply() {
    // An ordered_json keeps the keys in the order written here instead of sorting them.
    const auto card = [](const char* question, const char* answer, const char* source, const char* evidence,
                         const char* importance) {
        return nlohmann::ordered_json{{"question", question}, {"answer", answer},         {"sourceId", source},
                                      {"evidence", evidence}, {"importance", importance}};
    };
    const nlohmann::ordered_json json{
        {"format", "skribbets-ai"},
        {"version", 1},
        {"requestId", request().requestId().toStdString()},
        {"title", "Fotosinteza"},
        {"cards",
         {card("Što biljke stvaraju fotosintezom?", "Glukozu.", "izvor-1",
               "biljke pomoću svjetlosti stvaraju glukozu", "core"),
          card("Gdje se odvija fotosinteza?", "U kloroplastima.", "izvor-1", "Odvija se u kloroplastima.",
               "important"),
          card("Koju svjetlost klorofil odbija?", "Zelenu.", "izvor-2", "a zelenu odbija", "detail")}}};
    return QByteArray::fromStdString(json.dump());
}

QByteArray draftFile() {
    AiCardsProject project;
    project.title = QStringLiteral("Fotosinteza");
    project.categoryId = QStringLiteral("biologija");
    project.targetCardCount = 10;
    project.generationMode = QStringLiteral("manual");
    project.sources = sources();
    project.sources[0].image = SharedBytes(png());
    project.sources[0].imageMime = QStringLiteral("image/png");
    project.sources[0].imageCandidates = {SharedBytes(png())};
    // The reply holds three cards, which is what makes the indexes 0 to 2 below valid.
    project.drafts = request().parse(QString::fromUtf8(reply())).drafts;
    // Each draft is changed in a different way, so that one file carries an image choice, a draft
    // that is not approved and a draft with its own picture.
    project.drafts[0].imageChoice = 1;
    project.drafts[1].approved = false;
    project.drafts[2].image = SharedBytes(png());
    project.drafts[2].mime = QStringLiteral("image/png");
    return project.encode();
}

}  // namespace ai_samples
