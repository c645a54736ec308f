/*
 * Loads an XML part with pugixml and answers questions about its elements and text. `parse` ends
 * by calling `index`, whose single walk fills `flat_`, `paragraphs_` and `spans_` and sets the
 * budget; the text queries depend on these being complete. `text` and `paragraphText` then cut
 * stretches out of `flat_` where an element is indexed and walk the tree where it is not. Every
 * such query adds to `work_`, which is never reset, so the budget covers the life of the object
 * and not one call.
 */
#include "data/office/office_xml.h"

#include "domain/format_error.h"
#include "domain/text.h"

#include <stdexcept>

namespace {

bool isElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

// Both names must match: a "Fallback" with any other parent is read like any element.
bool isFallback(pugi::xml_node element) {
    return OfficeXml::localName(element) == "Fallback" && OfficeXml::localName(element.parent()) == "AlternateContent";
}

// A slide's number, date and footer: placeholders the slide master fills in, not what the slide
// says. Read from the shape's own "ph" (p:sp/p:nvSpPr/p:nvPr/p:ph).
bool isFooterPlaceholder(pugi::xml_node shape) {
    // Only direct children are followed at each of the three levels, so a placeholder of a shape
    // nested in this one does not count. The first "ph" decides; one without a type is no footer,
    // since an empty optional equals none of the three names.
    for (pugi::xml_node props = shape.first_child(); props; props = props.next_sibling()) {
        if (!isElement(props) || OfficeXml::localName(props) != "nvSpPr") continue;
        for (pugi::xml_node nv = props.first_child(); nv; nv = nv.next_sibling()) {
            if (!isElement(nv) || OfficeXml::localName(nv) != "nvPr") continue;
            for (pugi::xml_node ph = nv.first_child(); ph; ph = ph.next_sibling()) {
                if (!isElement(ph) || OfficeXml::localName(ph) != "ph") continue;
                const auto type = OfficeXml::attribute(ph, "type");
                return type == QLatin1String("sldNum") || type == QLatin1String("dt") || type == QLatin1String("ftr");
            }
        }
    }
    return false;
}

// Pre-order walk of the descendants of `top` without recursion. `enter` says whether to go
// below a node; `leave` runs once for every entered node after its descendants.
template <typename Enter, typename Leave>
void walk(pugi::xml_node top, Enter enter, Leave leave) {
    pugi::xml_node node = top.first_child();
    while (node) {
        if (enter(node) && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs until some ancestor has a next sibling. `leave` also runs for nodes that `enter`
        // refused and for those without children, so a `leave` that undoes something must check
        // that `enter` did it. `top` itself gets neither call.
        for (;;) {
            leave(node);
            if (pugi::xml_node next = node.next_sibling()) {
                node = next;
                break;
            }
            node = node.parent();
            if (node == top) return;
        }
    }
}

// Visits descendant elements (outside fallbacks) in document order until `visit` returns false.
template <typename Visit>
void forEachElement(pugi::xml_node top, Visit visit) {
    bool go = true;
    walk(
        top,
        [&](pugi::xml_node node) {
            // Once `go` is false the walk still steps over the remaining siblings of the node and
            // of its ancestors, but enters none of them and calls `visit` no more.
            if (!go || !isElement(node) || isFallback(node)) return false;
            go = visit(node);
            return go;
        },
        [](pugi::xml_node) {});
}

}  // namespace

OfficeXml OfficeXml::parse(const QByteArray& utf8) {
    OfficeXml xml;
    // Held by pointer so that the document keeps its address when the OfficeXml is moved: node
    // handles, and the node addresses that key `spans_`, stay valid.
    xml.document_ = std::make_unique<pugi::xml_document>();
    // No DOCTYPE reaches here; runs of white space are text (a run may hold a single space).
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    // load_buffer parses a copy of its own, so `utf8` need not outlive this call. An empty buffer
    // has no document element and fails like malformed XML.
    const pugi::xml_parse_result result =
        xml.document_->load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8);
    if (!result) throw FormatError(QStringLiteral("Neispravan XML zapis u Office dokumentu."));
    xml.index();
    return xml;
}

// "w:p" gives "p". The view points into the document's memory and must not outlive it.
std::string_view OfficeXml::localName(pugi::xml_node node) {
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// With id="256" standing before r:id="rId2", asking for "id" gives "256": the prefix is not
// compared, so order decides. No such attribute gives nullopt, an empty one an empty string.
std::optional<QString> OfficeXml::attribute(pugi::xml_node element, std::string_view name) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        std::string_view full = a.name();
        const auto colon = full.find(':');
        if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) == name)
            return QString::fromUtf8(a.value());
    }
    return std::nullopt;
}

// Matches inside matches are listed too, the outer one first; `node` itself is not.
QList<pugi::xml_node> OfficeXml::elements(pugi::xml_node node, std::string_view name) {
    QList<pugi::xml_node> found;
    forEachElement(node, [&](pugi::xml_node e) {
        if (localName(e) == name) found.append(e);
        return true;
    });
    return found;
}

// Gives a null node when nothing matches.
pugi::xml_node OfficeXml::firstElement(pugi::xml_node node, std::string_view name) {
    pugi::xml_node found;
    forEachElement(node, [&](pugi::xml_node e) {
        if (localName(e) == name) found = e;
        return !found;
    });
    return found;
}

void OfficeXml::index() {
    std::vector<Span*> shapes;  // open "sp" elements, innermost last
    int openParagraphs = 0;
    qsizetype bound = 0;  // where the last paragraph began or ended: text before it stays as it is
    // A paragraph inside a paragraph (a text box or frame anchored in it) is a piece of text of
    // its own: it starts and ends a line of the paragraph around it, never runs into its words.
    const auto breakLine = [&] {
        if (openParagraphs == 0) return;
        // Drops blanks before the break, but never below `bound`: ranges recorded so far end
        // there, and cutting further would leave them pointing past their text.
        while (flat_.size() > bound && (flat_.endsWith(QLatin1Char(' ')) || flat_.endsWith(QLatin1Char('\t'))))
            flat_.chop(1);
        if (!flat_.isEmpty() && !flat_.endsWith(QLatin1Char('\n'))) flat_ += QLatin1Char('\n');
    };
    // Example: a paragraph "ab " holding a text box "cd", then "ef". Entering the inner one turns
    // `flat_` into "ab" and a line feed, so its range is [3, 5); leaving it adds another line
    // feed, and the outer range closes as [0, 8): three lines, with "cd" also on its own.
    walk(
        document_->root(),
        [&](pugi::xml_node node) {
            const auto type = node.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                if (localName(node.parent()) == "t") flat_ += QString::fromUtf8(node.value());
                return false;
            }
            if (type != pugi::node_element || isFallback(node)) return false;
            const std::string_view name = localName(node);
            if (name == "p" || name == "sp" || name == "tc") {
                // `shapes` keeps pointers to these values; an unordered_map does not move its
                // elements when it grows.
                Span& span = spans_[node.internal_object()];
                // The index the next paragraph will get; for a "p" that is its own, as it is
                // pushed just below.
                span.first = int(paragraphs_.size());
                if (name == "sp" && isFooterPlaceholder(node)) {
                    span.end = span.first;
                    return false;  // no text, and no title either
                }
                if (name == "p") {
                    breakLine();
                    ++openParagraphs;
                    bound = flat_.size();
                    paragraphs_.push_back({flat_.size(), flat_.size()});
                }
                if (name == "sp") shapes.push_back(&span);
            } else if (name == "tab") {
                flat_ += QLatin1Char('\t');
            } else if (name == "br" || name == "cr") {
                flat_ += QLatin1Char('\n');
            } else if (name == "ph" && !shapes.empty()) {
                const auto kind = attribute(node, "type");
                if (kind == QLatin1String("title") || kind == QLatin1String("ctrTitle")) shapes.back()->title = true;
            }
            return true;
        },
        [&](pugi::xml_node node) {
            if (!isElement(node)) return;
            const std::string_view name = localName(node);
            if (name != "p" && name != "sp" && name != "tc") return;
            const auto it = spans_.find(node.internal_object());
            if (it == spans_.end()) return;  // inside a skipped fallback
            Span& span = it->second;
            // Its span was closed on entry and it was never pushed on `shapes`; going on would pop
            // the shape around it.
            if (name == "sp" && isFooterPlaceholder(node)) return;  // never entered
            span.end = int(paragraphs_.size());
            if (name == "p") {
                paragraphs_[size_t(span.first)].end = flat_.size();
                bound = flat_.size();
                --openParagraphs;
                breakLine();
            }
            if (name == "sp") {
                shapes.pop_back();
                // A title placeholder in a nested shape makes every shape around it a title shape,
                // one level at each leave.
                if (span.title && !shapes.empty()) shapes.back()->title = true;
            }
        });
    // For 1000 characters in 10 paragraphs: 8000 + 80 + 1,000,000 = 1,008,080 units. The fixed
    // part leaves small documents room for repeated queries.
    budget_ = 8 * qint64(flat_.size()) + 8 * qint64(paragraphs_.size()) + 1'000'000;
}

// Called before the work it pays for. Once over the budget, every later charge throws as well.
void OfficeXml::charge(qint64 units) {
    work_ += units;
    if (work_ > budget_) throw std::length_error("text of nested elements beyond the work budget");
}

// Charged by the length before trimming. Characters in nested paragraphs lie in the range of each
// paragraph around them and are paid for at every copy.
QString OfficeXml::slice(qsizetype begin, qsizetype end) {
    charge(end - begin);
    return text::trim(flat_.mid(begin, end - begin));
}

// An indexed paragraph is cut from `flat_`, line breaks around nested paragraphs included. Other
// elements are collected afresh without such breaks: a cell with paragraphs "a" and "b" gives
// "ab", where `paragraphText` gives two lines.
QString OfficeXml::text(pugi::xml_node node) {
    const auto it = spans_.find(node.internal_object());
    if (it != spans_.end() && localName(node) == "p") {
        const Range& r = paragraphs_[size_t(it->second.first)];
        return slice(r.begin, r.end);
    }
    // Any other element: its text is a stretch of `flat_` too, but only paragraphs are indexed.
    QString collected;
    walk(
        node,
        [&](pugi::xml_node n) {
            charge(1);
            const auto type = n.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                if (localName(n.parent()) == "t") collected += QString::fromUtf8(n.value());
                return false;
            }
            if (type != pugi::node_element || isFallback(n)) return false;
            const std::string_view name = localName(n);
            if (name == "tab") collected += QLatin1Char('\t');
            if (name == "br" || name == "cr") collected += QLatin1Char('\n');
            return true;
        },
        [](pugi::xml_node) {});
    return text::trim(collected);
}

QString OfficeXml::paragraphText(pugi::xml_node node) {
    int first = 0;
    int end = 0;
    // The root has no span, so it takes all paragraphs. A cell with span [3, 5) takes 3 and 4; a
    // paragraph with span [2, 4) takes only 3, as 2 is itself.
    if (node == document_->root()) {
        end = int(paragraphs_.size());
    } else if (const auto it = spans_.find(node.internal_object()); it != spans_.end()) {
        // A paragraph's own text is not a paragraph below it.
        first = it->second.first + (localName(node) == "p" ? 1 : 0);
        end = it->second.end;
    } else {
        QStringList parts;
        for (pugi::xml_node p : elements(node, "p"))
            if (QString t = text(p); !t.isEmpty()) parts << t;
        return parts.join(QLatin1Char('\n'));
    }
    // Empty paragraphs cost nothing in `slice`, so passing over them is charged here.
    charge(end - first);
    QStringList parts;
    for (int i = first; i < end; ++i)
        if (QString t = slice(paragraphs_[size_t(i)].begin, paragraphs_[size_t(i)].end); !t.isEmpty()) parts << t;
    return parts.join(QLatin1Char('\n'));
}

bool OfficeXml::hasTitlePlaceholder(pugi::xml_node shape) const {
    const auto it = spans_.find(shape.internal_object());
    return it != spans_.end() && it->second.title;
}
