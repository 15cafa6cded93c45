/*
 * Turns the words into a request, feeds every named file to one renderer, then sends the result to
 * a PNG or to standard output. Parsing ends before a file is opened, and output starts only once
 * all files are read, so a bad request or an unreadable file yields no partial picture. Messages
 * go to standard error, which keeps standard output for the picture.
 */
#include "poll/render_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "rip/image.h"
#include "rip/shared_library.h"

namespace {

constexpr const char* kUsage = "usage: tallymo --render FILE... [--png OUT]\n";
constexpr size_t kReadPiece = 64 * 1024;
constexpr int kDefaultColumns = 80;

void Print(const std::string& text, FILE* to) {
  std::fwrite(text.data(), 1, text.size(), to);
}

// Feeds the whole file, read in pieces: a picture may be of any size.
bool FeedFile(rip::Renderer& renderer, const std::string& path) {
  FileReader reader(path);
  if (!reader.IsOpen()) return false;
  for (std::string piece; !(piece = reader.Read(kReadPiece)).empty();) renderer.Feed(piece);
  // An empty piece ends the loop at the end of the file or on an error; Failed tells which.
  return !reader.Failed();
}

// The terminal's own width; into a file or a pipe, $COLUMNS or 80.
int Columns(Platform& os) {
  if (int columns = StandardOutputColumns(); columns > 0) return columns;
  std::optional<std::string> value = os.GetEnv("COLUMNS");
  int columns = value ? std::atoi(value->c_str()) : 0;
  // COLUMNS can narrow the picture but not widen it: 60 gives 60, 132 gives 80, and a non-number
  // gives 80.
  return columns > 0 ? std::min(columns, kDefaultColumns) : kDefaultColumns;
}

// True, having said why, when an image library the picture needs could not be loaded.
bool CannotMakePictures() {
  std::string problem = rip::ImageLibraryProblem();
  if (!problem.empty()) Print("tallymo --render: " + problem + "\n", stderr);
  return !problem.empty();
}

}  // namespace

RenderRequest ParseRenderWords(const std::vector<std::string>& words) {
  RenderRequest request;
  for (size_t i = 0; i < words.size(); i++) {
    if (words[i] == "--png") {
      // The word after --png is taken as the path whatever it looks like; a second --png is
      // refused.
      if (i + 1 >= words.size() || !request.pngPath.empty()) {
        request.error = "--png needs one output file";
        return request;
      }
      request.pngPath = words[++i];
    } else {
      request.files.push_back(words[i]);
    }
  }
  if (request.files.empty()) request.error = "no file to draw";
  return request;
}

int RenderCommand(const std::vector<std::string>& words, Platform& os) {
  RenderRequest request = ParseRenderWords(words);
  if (!request.error.empty()) {
    Print("tallymo --render: " + request.error + "\n" + kUsage, stderr);
    return 2;
  }
  rip::Renderer renderer;
  for (const std::string& file : request.files) {
    if (!FeedFile(renderer, file)) {
      Print("tallymo --render: cannot read " + file + "\n", stderr);
      return 1;
    }
  }
  renderer.Finish();
  if (request.pngPath.empty()) {
    Print(TerminalPicture(renderer, StandardOutputGraphics(), Columns(os)), stdout);
    return CannotMakePictures() ? 1 : 0;
  }
  std::string png = rip::EncodePng(renderer.GetFrame());
  // An empty PNG is blamed on a missing image library first; otherwise it falls through to the
  // write error, and the output file is left untouched.
  if (png.empty() && CannotMakePictures()) return 1;
  if (png.empty() || ReplaceFile(request.pngPath, png) != 0) {
    Print("tallymo --render: cannot write " + request.pngPath + "\n", stderr);
    return 1;
  }
  return 0;
}
