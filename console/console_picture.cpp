#include "console/console_picture.h"

#include <algorithm>

#include "rip/image.h"
#include "rip/shared_library.h"

namespace {

// The half-block picture is two pixel rows a character and 4:3 overall, so this many
// columns fill the picture's rows.
constexpr int kHalfBlockColumns = ConsolePicture::kRows * 8 / 3;
// A terminal that does not tell its cells' size is taken to have the usual 16-pixel rows.
constexpr int kUsualCellHeight = 16;

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The encoder's lines, each put at its own row: the picture must not scroll the screen.
std::string PlaceLines(const std::string& lines, int column) {
  std::string out;
  int row = 1;
  for (size_t start = 0, end; (end = lines.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    out += MoveTo(row++, column);
    out.append(lines, start, end - start);
  }
  return out;
}

std::string HalfBlockPicture(const rip::Frame& frame, int columns) {
  int width = std::clamp(std::min(columns, kScreenColumns), 1, kHalfBlockColumns);
  int left = 1 + (std::min(columns, kScreenColumns) - width) / 2;
  return PlaceLines(rip::EncodeHalfBlocks(frame, width), left);
}

// Sixel images are sized in pixels: scaled down where the rows above the status rows
// hold fewer than the frame's 350.
std::string SixelPicture(const rip::Frame& frame, int cellHeight) {
  int room = ConsolePicture::kRows * (cellHeight > 0 ? cellHeight : kUsualCellHeight);
  int height = std::min(rip::kHeight, room);
  int width = rip::kWidth * height / rip::kHeight;
  std::string sixel = rip::EncodeSixel(frame, width, height);
  // Without libsixel the door goes on, and the picture's place says why it is missing.
  if (sixel.empty()) return MoveTo(1, 1) + rip::ImageLibraryProblem();
  return MoveTo(1, 1) + sixel;
}

bool StartsRipLine(char before, char c) {
  return (before == '\n' || before == '\r') && (c == '!' || c == '\x01' || c == '\x02');
}

}  // namespace

ConsolePicture::ConsolePicture() = default;
ConsolePicture::~ConsolePicture() = default;

void ConsolePicture::SetGraphics(TerminalGraphics graphics) {
  if (graphics != graphics_) drawnValid_ = false;
  graphics_ = graphics;
}

void ConsolePicture::SetHidden(bool hidden) {
  if (hidden != hidden_) drawnValid_ = false;
  hidden_ = hidden;
}

void ConsolePicture::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!renderer_) renderer_ = std::make_unique<rip::Renderer>();
  renderer_->Feed(bytes);
  // A command line may be split anywhere between two feeds: the two bytes before are kept.
  for (size_t i = 0; !rip_ && i < bytes.size(); ++i) {
    rip_ = bytes[i] == '|' && StartsRipLine(beforeLast_, last_);
    beforeLast_ = last_;
    last_ = bytes[i];
  }
}

std::string ConsolePicture::Draw(int columns, int cellHeight) {
  if (!Showing()) return "";
  const rip::Frame& frame = renderer_->GetFrame();
  if (drawnValid_ && drawn_->pixels == frame.pixels && drawn_->palette == frame.palette) return "";
  if (!drawn_) drawn_ = std::make_unique<rip::Frame>();
  *drawn_ = frame;
  drawnValid_ = true;
  ++drawCount_;
  std::string picture = graphics_ == TerminalGraphics::kSixel ? SixelPicture(frame, cellHeight)
                                                              : HalfBlockPicture(frame, columns);
  return "\x1b[0m" + picture + "\x1b[0m";
}

ScreenGrid BesidePicture(ScreenGrid grid) {
  for (int row = 1; row <= ConsolePicture::kRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) grid.At(row, column) = ScreenCell{};
  }
  grid.cursorVisible = false;
  return grid;
}
