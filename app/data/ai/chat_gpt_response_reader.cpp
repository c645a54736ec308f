/*
 * Gathers the data lines of an event until an empty line, then parses the event and acts on its
 * type. Deltas pile up as they come, while the completed response sets the final text and the flag
 * that finish() demands. Failure events raise at once, out of line() or finish(), whichever led to
 * the dispatch.
 */
#include "data/ai/chat_gpt_response_reader.h"

#include "data/ai/chat_gpt_failure.h"
#include "domain/json_read.h"
#include "domain/text.h"

namespace {

bool isWhite(QChar c) { return text::isTrimmable(c.unicode()); }

FormatError refused() { return FormatError(QStringLiteral("Model nije izradio kartice za ovaj sadržaj.")); }

// The pointer leads into `object` and holds only as long as that value lives unchanged; null means
// no object or no such member.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool isString(const Json* value, const char* text) {
    return value && value->is_string() && value->get<std::string>() == text;
}

}  // namespace

void ChatGptResponseReader::line(const QString& line) {
    if (line.isEmpty()) return dispatch();
    if (!line.startsWith(QLatin1String("data:"))) return;  // event, id, retry and comments
    qsizetype start = 5;
    while (start < line.size() && isWhite(line[start])) ++start;
    // Several data lines make one event: "data: {" and "data: }" are joined with a line break
    // before parsing.
    pendingData_.append(line.mid(start));
}

void ChatGptResponseReader::dispatch() {
    if (pendingData_.isEmpty()) return;
    const QString data = pendingData_.join(u'\n');
    // Cleared before parsing, so an event that raises is not dispatched a second time. An event
    // without data has already returned above.
    pendingData_.clear();
    if (data == QLatin1String("[DONE]")) return;
    const Json event = parseJsonText(data.toUtf8());
    if (!event.is_object()) throw FormatError(QStringLiteral("Neispravan JSON zapis."));
    const Json* typeValue = member(event, "type");
    const std::string type = typeValue && typeValue->is_string() ? typeValue->get<std::string>() : std::string();

    if (type == "response.output_text.delta") {
        const Json* delta = member(event, "delta");
        if (delta && delta->is_string()) deltas_ += jsonString(*delta);
        // Checked at each delta, so the text cannot grow without bound while the stream runs.
        if (deltas_.size() > kMaxReply) throw FormatError(QStringLiteral("Odgovor je prevelik."));
    } else if (type == "response.completed") {
        const Json* response = member(event, "response");
        if (!response || !response->is_object() || !isString(member(*response, "status"), "completed"))
            throw chatGptFailure(400, Json());
        // Stays unset when there is no output text, and finish() then falls back on the deltas. A
        // text that is present but empty does replace them, and finish() refuses it as empty.
        std::optional<QString> text;
        const Json* output = member(*response, "output");
        if (output && output->is_array()) {
            for (const Json& item : *output) {
                if (!item.is_object() || !isString(member(item, "type"), "message")) continue;
                const Json* content = member(item, "content");
                if (!content || !content->is_array()) continue;
                for (const Json& part : *content) {
                    if (isString(member(part, "type"), "refusal")) throw refused();
                    if (!isString(member(part, "type"), "output_text")) continue;
                    const Json* partText = member(part, "text");
                    if (!partText || !partText->is_string()) continue;
                    // Texts are joined in order without a separator: "ab" and "c" give "abc".
                    text = text.value_or(QString()) + jsonString(*partText);
                }
            }
        }
        finalText_ = text;
        completed_ = true;
    } else if (type == "response.failed" || type == "error") {
        const Json* response = member(event, "response");
        const Json* nested = response ? member(*response, "error") : nullptr;
        const Json* own = member(event, "error");
        // The most specific error wins: the response's, then the event's own. Failing both, the
        // event itself is passed, so a "code" at its top level is still found.
        const Json& error = nested && !nested->is_null() ? *nested : own && !own->is_null() ? *own : event;
        throw chatGptFailure(400, error);
    } else if (type == "response.incomplete") {
        throw FormatError(QStringLiteral("Model nije dovršio odgovor. Smanji opseg poglavlja i pokušaj ponovno."));
    } else if (type == "response.refusal.delta" || type == "response.refusal.done") {
        throw refused();
    }
}

QString ChatGptResponseReader::finish() {
    // The stream may end without the empty line that closes the last event, so what is pending is
    // dispatched first.
    dispatch();
    const QString reply = finalText_ ? *finalText_ : deltas_;
    // Deltas without a completed response are a broken reply, however long. A reply of exactly
    // kMaxReply UTF-16 units still passes.
    if (!completed_ || reply.isEmpty() || reply.size() > kMaxReply)
        throw FormatError(QStringLiteral("Odgovor je prekinut ili prazan. Postojeći nacrti nisu promijenjeni."));
    return reply;
}
