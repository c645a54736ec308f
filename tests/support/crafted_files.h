#pragma once

#include <QByteArray>

// Small files crafted to cost a careless reader much more than their size. Built from the
// product's ZIP writer with entries deflated at the highest level, so the benchmarks can make
// them too.
namespace crafted {

// JSON arrays nested `depth` deep around `inner`: "[[...inner...]]".
QByteArray nestedArrays(qint64 depth, const QByteArray& inner = QByteArray());

// A compressed deck of about 32 KB whose manifest is nearly 32 MiB of nested arrays.
QByteArray nestedJsonDeck();
// A pack of about 32 KB whose manifest is the same.
QByteArray nestedJsonPack();
// A .pptx of a few dozen KB whose slide list names one slide of `slideTextBytes` characters
// of text `references` times; `padding` empty entries make room for more references.
QByteArray repeatedSlidePresentation(int references = 4000, qint64 slideTextBytes = 4 * 1024 * 1024, int padding = 0);

}  // namespace crafted
