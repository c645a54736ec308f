/*
 * Writes the XML parts of Office files as strings and packs them with ZipBuilder into archives in
 * memory. The Word fragments for a paragraph and a table row are joined by the caller and passed
 * to docx as its body, while pptx takes plain texts and builds every part itself. Plain texts are
 * escaped on the way in; a ready body is not.
 */
#include "support/office_samples.h"

#include "support/zip_builder.h"

namespace office_samples {

// The body goes in unescaped, so it must be well-formed and use the w prefix declared here.
QByteArray docx(const QString& bodyXml) {
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )"
                                       R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
                        bodyXml + QStringLiteral("<w:sectPr/></w:body></w:document>");
    ZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types/>", 8);
    zip.add("word/document.xml", xml.toUtf8(), 8);
    return zip.build();
}

// Without xml:space="preserve" a reader may drop spaces at the ends of the text. The entities made
// by the escaping are ones that XML knows too.
QString paragraph(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text.toHtmlEscaped() +
           QStringLiteral("</w:t></w:r></w:p>");
}

// Each text is wrapped in a paragraph because a Word cell must hold at least one.
QString tableRow(const QStringList& cells) {
    QString xml = QStringLiteral("<w:tbl><w:tr>");
    for (const QString& cell : cells) xml += QStringLiteral("<w:tc>") + paragraph(cell) + QStringLiteral("</w:tc>");
    return xml + QStringLiteral("</w:tr></w:tbl>");
}

QByteArray pptx(const QList<QStringList>& slides) {
    QString rels = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><Relationships )"
                                  R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)");
    QString list;
    ZipBuilder zip;
    for (int i = 0; i < slides.size(); ++i) {
        // Relationship ids start at 10 and file names at 1, so the two numbers differ for each
        // slide: the first is rId10 and slides/slide1.xml. The sldId below must use the same rId,
        // as it is the only link from the list to the file.
        rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="slide" Target="slides/slide%2.xml"/>)").arg(i + 10).arg(i + 1);
        list += QStringLiteral(R"(<p:sldId id="%1" r:id="rId%2"/>)").arg(256 + i).arg(i + 10);
        QString shapes;
        for (const QString& text : slides[i])
            shapes += QStringLiteral("<p:sp><p:txBody><a:p><a:r><a:t>") + text.toHtmlEscaped() +
                      QStringLiteral("</a:t></a:r></a:p></p:txBody></p:sp>");
        const QString slide = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><p:sld )"
                                             R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                                             R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
                                             "<p:cSld><p:spTree>") +
                              shapes + QStringLiteral("</p:spTree></p:cSld></p:sld>");
        zip.add(QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1).toUtf8(), slide.toUtf8(), 8);
    }
    rels += QStringLiteral("</Relationships>");
    const QString presentation = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><p:presentation )"
                                                R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
                                                R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                                                "<p:sldIdLst>") +
                                 list + QStringLiteral("</p:sldIdLst></p:presentation>");
    // These two parts come last because the loop adds a line to both for each slide.
    zip.add("ppt/presentation.xml", presentation.toUtf8(), 8);
    zip.add("ppt/_rels/presentation.xml.rels", rels.toUtf8(), 8);
    return zip.build();
}

}  // namespace office_samples
