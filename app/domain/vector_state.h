#pragma once

// Clears the upper halves of the wide vector registers. Code that leaves them in use (some of Qt's
// routines do) makes every later instruction of the older vector encoding, which zlib, SHA-256's
// processor instructions and our own checksum and Base64 loops use, run several times slower
// until they are cleared. Call it before such work; it costs next to nothing.
void clearUpperVectorState();
