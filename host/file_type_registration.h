#pragma once

// Registers the document and pack file types for the current user the way the desktop
// reads them: a shared-mime-info package for the two types, a desktop entry whose open
// command is the program with "--open" and the file, the icons, and the user's default
// application for each type where no default is set yet. Files already in place are left
// untouched and the desktop's databases are rebuilt only when something changed, so the
// call at every start costs a few file reads. True when everything is in place.
bool registerFileTypes();
