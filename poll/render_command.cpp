#include "poll/render_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "rip/image.h"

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
  return !reader.Failed();
}

int Columns(Platform& os) {
  std::optional<std::string> value = os.GetEnv("COLUMNS");
  int columns = value ? std::atoi(value->c_str()) : 0;
  return columns > 0 ? std::min(columns, kDefaultColumns) : kDefaultColumns;
}

}  // namespace

TerminalGraphics GraphicsFromSetting(const std::optional<std::string>& value) {
  if (value == "sixel") return TerminalGraphics::kSixel;
  if (value == "off") return TerminalGraphics::kOff;
  return TerminalGraphics::kHalfBlocks;
}

RenderRequest ParseRenderWords(const std::vector<std::string>& words) {
  RenderRequest request;
  for (size_t i = 0; i < words.size(); i++) {
    if (words[i] == "--png") {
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

std::string RenderSummary(const rip::Renderer& renderer) {
  std::string out =
      "RIP screen, 640x350, " + std::to_string(renderer.MouseFields().size()) + " mouse fields";
  std::string keys;
  for (const rip::MouseField& field : renderer.MouseFields()) {
    if (!field.hostCommand.empty()) keys += (keys.empty() ? "" : " ") + field.hostCommand;
  }
  if (!keys.empty()) out += ": " + keys;
  out += "\nnot drawn:";
  if (renderer.Undrawn().empty()) out += " none";
  for (const auto& [name, count] : renderer.Undrawn())
    out += " " + name + " (" + std::to_string(count) + ")";
  return out + "\n";
}

std::string TerminalPicture(const rip::Renderer& renderer, TerminalGraphics graphics, int columns) {
  switch (graphics) {
    case TerminalGraphics::kSixel:
      return rip::EncodeSixel(renderer.GetFrame()) + "\r\n";
    case TerminalGraphics::kOff:
      return RenderSummary(renderer);
    case TerminalGraphics::kHalfBlocks:
      break;
  }
  return rip::EncodeHalfBlocks(renderer.GetFrame(), columns);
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
    Print(
        TerminalPicture(renderer, GraphicsFromSetting(os.GetEnv("TALLYMO_GRAPHICS")), Columns(os)),
        stdout);
    return 0;
  }
  std::string png = rip::EncodePng(renderer.GetFrame());
  if (png.empty() || ReplaceFile(request.pngPath, png) != 0) {
    Print("tallymo --render: cannot write " + request.pngPath + "\n", stderr);
    return 1;
  }
  return 0;
}
