/*
 * Decides from the path text alone, without a look at the disk, whether it names one of the two
 * card files.
 */
#include "card_file_extension.h"

namespace {

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool equalsLowered(QStringView text, QStringView lowerAscii) {
    if (text.size() != lowerAscii.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (asciiLower(text[i].unicode()) != lowerAscii[i].unicode()) return false;
    return true;
}

}  // namespace

bool hasCardFileExtension(const QString& path) {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot gives -1 and a leading one 0; "a.skribbet" has its dot at 1 and passes.
    if (dot <= 0 || name == u"..") return false;
    const QStringView extension = name.mid(dot);
    return equalsLowered(extension, u".skribbet") || equalsLowered(extension, u".skribbetpack");
}
