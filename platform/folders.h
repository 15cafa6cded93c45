// Folders of the host's file system, and what can be asked of a path beside reading and
// writing it: a reset's history folders and tallyset's look over a door directory need
// these. Paths are taken as written (ResolvePath finds a name ignoring case first where
// that is wanted).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

// Anything (a file, a folder, a device) is at `path`.
bool PathExists(const std::string& path);
// A folder is at `path`; a symbolic link to one counts.
bool IsFolder(const std::string& path);
// The names in `folder` ("." and ".." left out) as the host lists them; empty when it
// cannot be listed.
std::vector<std::string> FolderEntries(const std::string& folder);
// The process's current directory; nullopt when the host cannot name it (it was removed).
std::optional<std::string> CurrentFolder();

// Creates `path` and the folders above it that are missing; a folder already there is no
// error.
FileError MakeFolders(const std::string& path);
// Creates the one folder `path`; one already there is no error.
FileError MakeFolder(const std::string& path);
// Removes `path` with all it holds; one already gone is no error.
FileError RemoveTree(const std::string& path);
// Gives the file or folder `from` the name `to` in one step.
FileError RenamePath(const std::string& from, const std::string& to);

// Whether the door may write `path`. A process not run as root is asked for itself; run as
// root it could write anything, so the answer is for the owner of the current directory
// (the door directory's owner, the user the BBS runs the door as) and its group.
bool DoorMayWrite(const std::string& path);
