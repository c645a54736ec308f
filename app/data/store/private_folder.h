#pragma once

#include <QString>

// The library and the settings hold the user's decks, sessions and drafts: nobody else on the
// machine may read them. Folders we create are 0700 and files we write are 0600.
namespace private_files {

constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;

// Creates `folder` and any missing parents with mode 0700. Raises FileSystemError.
void makeFolders(const QString& folder);

// Creates the folder as makeFolders does, and narrows one that was made wider before (an older
// version of the program made it 0755). Raises FileSystemError when it is no folder or cannot
// be narrowed.
void makePrivateFolder(const QString& folder);

}  // namespace private_files
