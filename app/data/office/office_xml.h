#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// One XML part of a Word or PowerPoint file, parsed, with the lookups the readers use.
// Elements and attributes are matched by local name. Content kept only for old readers
// (mc:Fallback inside mc:AlternateContent) is skipped everywhere, or text boxes would be read
// twice. Every walk is iterative and the text of all paragraphs is collected in one pass, so
// deep nesting costs neither stack nor quadratic time; work beyond a generous multiple of the
// part's text (only nesting can cause it) stops the reading.
class OfficeXml {
public:
    // `utf8` must already be valid UTF-8; it is read as such whatever the declaration says.
    // A malformed document raises FormatError.
    static OfficeXml parse(const QByteArray& utf8);

    OfficeXml(OfficeXml&&) noexcept = default;
    OfficeXml& operator=(OfficeXml&&) noexcept = default;

    pugi::xml_node root() const { return document_->root(); }

    static std::string_view localName(pugi::xml_node node);
    // The value of the first attribute with this local name.
    static std::optional<QString> attribute(pugi::xml_node element, std::string_view name);
    // Descendant elements with this local name, depth first in document order.
    static QList<pugi::xml_node> elements(pugi::xml_node node, std::string_view name);
    static pugi::xml_node firstElement(pugi::xml_node node, std::string_view name);

    // The descendants' text: "t" contributes its text, "tab" a tab, "br" and "cr" a line feed;
    // trimmed at both ends.
    QString text(pugi::xml_node node);
    // The text of every "p" below the node, empty ones dropped, joined with line feeds.
    QString paragraphText(pugi::xml_node node);
    // Whether a "ph" below the shape is a title or centred-title placeholder.
    bool hasTitlePlaceholder(pugi::xml_node shape) const;

private:
    OfficeXml() = default;
    void index();
    void charge(qint64 units);
    QString slice(qsizetype begin, qsizetype end);

    // Paragraphs in document order: where their text lies in `flat_`.
    struct Range {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    // For p, sp and tc elements: the paragraphs at or below them, [first, end) in `paragraphs_`.
    struct Span {
        int first = 0;
        int end = 0;
        bool title = false;
    };

    std::unique_ptr<pugi::xml_document> document_;
    QString flat_;  // every contribution to the text, in document order
    std::vector<Range> paragraphs_;
    std::unordered_map<const void*, Span> spans_;
    qint64 work_ = 0;
    qint64 budget_ = 0;
};
