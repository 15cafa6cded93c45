/*
 * Works on folders through std::filesystem calls given an error code: the calls that change
 * something turn it into the door's error number, the questions answer false, empty or nullopt.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// On Linux the code's value is an errno, which is what FileErrorFromErrno takes.
FileError FolderError(const std::error_code& error) {
  return error ? FileErrorFromErrno(error.value()) : 0;
}

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::optional<std::string> CurrentFolder() {
  std::error_code error;
  std::string path = fs::current_path(error).string();
  if (error) return std::nullopt;
  return path;
}

FileError MakeFolders(const std::string& path) {
  std::error_code error;
  // The returned bool is false for a folder already there too, so only the error code tells a
  // failure.
  fs::create_directories(path, error);
  return FolderError(error);
}

FileError MakeFolder(const std::string& path) {
  std::error_code error;
  fs::create_directory(path, error);
  return FolderError(error);
}

FileError RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return FolderError(error);
}

FileError RenamePath(const std::string& from, const std::string& to) {
  std::error_code error;
  // Replaces a file already at `to`; across file systems it fails rather than copies.
  fs::rename(from, to, error);
  return FolderError(error);
}

bool DoorMayWrite(const std::string& path) {
  if (geteuid() != 0) return access(path.c_str(), W_OK) == 0;
  struct stat file {
  }, directory{};
  if (stat(path.c_str(), &file) != 0 || stat(".", &directory) != 0) return false;
  // With a directory of user and group 1000, a 0644 file of user 1000 passes; one of user and
  // group 0 fails.
  return (file.st_uid == directory.st_uid && (file.st_mode & S_IWUSR)) ||
         (file.st_gid == directory.st_gid && (file.st_mode & S_IWGRP)) || (file.st_mode & S_IWOTH);
}
