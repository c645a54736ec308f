#pragma once
// The endings of deck and pack files, which paths name one, and which argument of a start names
// one. Included by the host (the hand-off of a later start, the open-file queue, sharing, the
// file types it registers) and by the application (its entry arguments, the library's files, its
// exports), so both ends decide alike.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The endings of a deck's file name (the document format) and of an area pack's.
inline const QString kDeckFileEnding = QStringLiteral(".skribbet");
inline const QString kPackFileEnding = QStringLiteral(".skribbetpack");

namespace card_file_path_detail {

inline bool equalsLowered(QStringView text, QStringView lowerAscii) {
    if (text.size() != lowerAscii.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != lowerAscii[i].unicode()) return false;
    }
    return true;
}

}  // namespace card_file_path_detail

// Whether the path names a document or a pack (by the endings above), letters A to Z
// compared without regard to case. The extension is taken from the file name (after the last
// "/") from its last "."; a leading dot starts no extension.
inline bool hasCardFileExtension(QStringView path) {
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || name == u"..") return false;
    const QStringView extension = name.mid(dot);
    return card_file_path_detail::equalsLowered(extension, kDeckFileEnding) ||
           card_file_path_detail::equalsLowered(extension, kPackFileEnding);
}

// The document or pack path among the arguments of a start (the program's name left out): the
// second of exactly "--open" and a path, or the only argument; only when it holds no NUL and has
// a card file extension. Returned as given.
inline std::optional<QString> fileFromArguments(const QStringList& arguments) {
    QString candidate;
    if (arguments.size() == 2 && arguments[0] == u"--open") candidate = arguments[1];
    else if (arguments.size() == 1) candidate = arguments[0];
    else return std::nullopt;
    if (candidate.contains(QChar(u'\0')) || !hasCardFileExtension(candidate)) return std::nullopt;
    return candidate;
}
