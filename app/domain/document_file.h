#pragma once

class SkribDocument;

// The size rule of validation: raises the writer's size errors without keeping the file, and
// writes the archive only when its size is not plain from the manifest and the media alone.
void checkSkribArchiveSize(const SkribDocument& document);
