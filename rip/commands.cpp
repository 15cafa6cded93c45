// The command table: each RIP command's name and what it does to the screen state.
#include "rip/commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "rip/renderer.h"

namespace rip {

// Small letters count the same as capitals: 'a' and 'A' are both 10.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// Reads on after a bad digit, counting it as 0 and clearing ok_, so callers can take all their
// numbers and check Ok() once. "1K" gives 1 * 36 + 20 = 56. The widest field read below has five
// digits, at most 60466175, which fits an int.
int Args::Number(int width) {
  int value = 0;
  for (int i = 0; i < width; i++) {
    int digit = used_ < chars_.size() ? DigitValue(chars_[used_]) : -1;
    if (digit < 0) ok_ = false;
    used_++;
    value = value * 36 + std::max(digit, 0);
  }
  return value;
}

std::string Args::Text() {
  std::string out;
  // Number may have moved used_ past the end of a short command, so the start is held to the
  // length.
  for (size_t i = std::min(used_, chars_.size()); i < chars_.size(); i++) {
    // The character after a backslash is kept whatever it is, so a\|b becomes a|b. A lone
    // backslash at the very end stays in the text.
    if (chars_[i] == '\\' && i + 1 < chars_.size()) i++;
    out += chars_[i];
  }
  used_ = chars_.size();
  return out;
}

namespace {

// Circles and circular arcs are squeezed by the screen's pixel shape so they look round.
int AspectY(int r) {
  // Integer arithmetic that rounds to the nearest pixel: r = 100 gives 780000 / 10000 = 78.
  return (r * 7750 + 5000) / 10000;
}

// FillStyleCommand uses the number it reads as the index here, so the order of the rows is part of
// the protocol. FillSpan takes bit 7 of a row as its leftmost pixel.
constexpr std::array<FillPattern, 12> kFillPatterns = {{
    {0, 0, 0, 0, 0, 0, 0, 0},
    kSolidFill,
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
}};
// Line styles 0 to 3; ThinLine reads each pattern from bit 15 down. Higher style numbers use the
// pattern sent with the command.
constexpr uint16_t kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

Point ReadPoint(Args& a) {
  // Reading a number consumes characters, so x has to be taken before y.
  int x = a.Number(2);
  return {x, a.Number(2)};
}

Rect ReadRect(Args& a) {
  Point p = ReadPoint(a), q = ReadPoint(a);
  // The corners keep the order they were sent in. Bar and Rectangle accept them swapped, while
  // SetViewport turns drawing off for such a rectangle.
  return {p.x, p.y, q.x, q.y};
}

uint8_t ReadColour(Args& a) {
  return uint8_t(a.Number(2) & 15);
}

std::vector<Point> ReadPoints(Args& a) {
  int n = a.Number(2);
  std::vector<Point> points;
  // A count larger than the data stops at the first point that fails, and the caller then drops
  // the command because Ok() is false.
  for (int i = 0; i < n && a.Ok(); i++) points.push_back(ReadPoint(a));
  return points;
}

// The commands that take numbers read them first and touch the state only if the digits were all
// good, so a cut-off command changes nothing.
void TextWindowCommand(RipState& s, Args& a) {
  Rect r = ReadRect(a);
  bool wrap = a.Number(1) != 0;
  int size = a.Number(1);
  if (a.Ok()) s.text.SetWindow(r.x0, r.y0, r.x1, r.y1, wrap, size);
}

void ViewportCommand(RipState& s, Args& a) {
  Rect r = ReadRect(a);
  if (a.Ok()) s.raster.SetViewport(r);
}

void ResetCommand(RipState& s, Args&) {
  ResetScreen(s);
}

void GotoCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a);
  if (a.Ok()) s.text.GoTo(p.x, p.y);
}

void EraseViewport(RipState& s, Args&) {
  s.raster.Clear();
}

void HomeCommand(RipState& s, Args&) {
  s.text.GoTo(0, 0);
}

void EraseLineEnd(RipState& s, Args&) {
  s.text.EraseToLineEnd();
}

void EraseTextWindow(RipState& s, Args&) {
  s.text.Clear();
}

void ColourCommand(RipState& s, Args& a) {
  uint8_t c = ReadColour(a);
  if (a.Ok()) s.raster.pen.colour = c;
}

void FontStyleCommand(RipState& s, Args& a) {
  int font = a.Number(2), direction = a.Number(2), size = a.Number(2);
  // The fourth number is not used, but it must be read: a bad digit in it still fails the command.
  a.Number(2);
  if (a.Ok()) s.textStyle = {std::clamp(font, 0, 10), direction != 0, std::clamp(size, 1, 10)};
}

void PaletteCommand(RipState& s, Args& a) {
  // The colours go into a local palette first, so a failure halfway leaves the old one whole.
  Palette p;
  for (uint8_t& master : p) master = uint8_t(a.Number(2) & 63);
  if (a.Ok()) s.frame.palette = p;
}

void OnePaletteCommand(RipState& s, Args& a) {
  int slot = a.Number(2), master = a.Number(2);
  // The mask keeps the slot inside the 16 entries: slot 17 changes entry 1.
  if (a.Ok()) s.frame.palette[slot & 15] = uint8_t(master & 63);
}

void MoveCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a);
  if (a.Ok()) s.position = p;
}

void TextCommand(RipState& s, Args& a) {
  std::string text = a.Text();
  // The advance moves the drawing position to where the next text continues. Vertical text runs up
  // the screen, where y gets smaller, so its advance is subtracted. No Ok() check is needed
  // because Text cannot fail.
  int advance = DrawText(s.raster, s.position, text, s.textStyle);
  (s.textStyle.vertical ? s.position.y : s.position.x) += s.textStyle.vertical ? -advance : advance;
}

// Unlike TextCommand this leaves the drawing position where it was.
void TextAtCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a);
  std::string text = a.Text();
  if (a.Ok()) DrawText(s.raster, p, text, s.textStyle);
}

void PixelCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a);
  if (a.Ok()) s.raster.PutPixel(p, s.raster.pen.colour);
}

void LineCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a), q = ReadPoint(a);
  if (a.Ok()) s.raster.Line(p, q);
}

void RectangleCommand(RipState& s, Args& a) {
  Rect r = ReadRect(a);
  if (a.Ok()) s.raster.Rectangle(r);
}

void BarCommand(RipState& s, Args& a) {
  Rect r = ReadRect(a);
  if (a.Ok()) s.raster.Bar(r);
}

void CircleCommand(RipState& s, Args& a) {
  Point c = ReadPoint(a);
  int r = a.Number(2);
  if (a.Ok()) s.raster.Arc(c, 0, 360, r, AspectY(r));
}

struct ArcArgs {
  Point centre;
  int start;
  int end;
};

// Reads the part that the arc and pie commands have in common. The radii are left to the caller,
// because some commands send one radius, squeezed by AspectY, and others send both, which are used
// as they come.
ArcArgs ReadArc(Args& a) {
  Point c = ReadPoint(a);
  int start = a.Number(2);
  return {c, start, a.Number(2)};
}

void ArcCommand(RipState& s, Args& a) {
  ArcArgs arc = ReadArc(a);
  int r = a.Number(2);
  if (a.Ok()) s.raster.Arc(arc.centre, arc.start, arc.end, r, AspectY(r));
}

void OvalArcCommand(RipState& s, Args& a) {
  ArcArgs arc = ReadArc(a);
  Point radii = ReadPoint(a);
  if (a.Ok()) s.raster.Arc(arc.centre, arc.start, arc.end, radii.x, radii.y);
}

void FilledOvalCommand(RipState& s, Args& a) {
  Point c = ReadPoint(a), radii = ReadPoint(a);
  if (a.Ok()) s.raster.FillEllipse(c, radii.x, radii.y);
}

void PieCommand(RipState& s, Args& a) {
  ArcArgs arc = ReadArc(a);
  int r = a.Number(2);
  if (a.Ok()) s.raster.PieSlice(arc.centre, arc.start, arc.end, r, AspectY(r));
}

void OvalPieCommand(RipState& s, Args& a) {
  ArcArgs arc = ReadArc(a);
  Point radii = ReadPoint(a);
  if (a.Ok()) s.raster.PieSlice(arc.centre, arc.start, arc.end, radii.x, radii.y);
}

void PolygonCommand(RipState& s, Args& a) {
  std::vector<Point> points = ReadPoints(a);
  if (a.Ok()) s.raster.Polyline(points, true);
}

void FilledPolygonCommand(RipState& s, Args& a) {
  std::vector<Point> points = ReadPoints(a);
  if (a.Ok()) s.raster.FillPolygon(points);
}

void PolylineCommand(RipState& s, Args& a) {
  std::vector<Point> points = ReadPoints(a);
  if (a.Ok()) s.raster.Polyline(points, false);
}

void BezierCommand(RipState& s, Args& a) {
  std::array<Point, 4> k;
  // The four control points must be read before the segment count, which follows them in the
  // command.
  for (Point& p : k) p = ReadPoint(a);
  int segments = a.Number(2);
  if (a.Ok()) s.raster.Bezier(k, segments);
}

void FloodFillCommand(RipState& s, Args& a) {
  Point p = ReadPoint(a);
  uint8_t border = ReadColour(a);
  if (a.Ok()) s.raster.FloodFill(p, border);
}

void LineStyleCommand(RipState& s, Args& a) {
  int style = a.Number(2), user = a.Number(4), thick = a.Number(2);
  if (!a.Ok()) return;
  // Four digits can exceed 16 bits, so the cast keeps the low 16 of the user pattern. The table
  // index cannot be negative, as Number counts bad digits as 0.
  s.raster.pen.pattern = style >= 4 ? uint16_t(user) : kLinePatterns[style];
  // A width below 3 draws as 1, so a width of 2 is thin as well.
  s.raster.pen.thickness = thick >= 3 ? 3 : 1;
}

void FillStyleCommand(RipState& s, Args& a) {
  int pattern = a.Number(2);
  uint8_t colour = ReadColour(a);
  // Pattern numbers above 11 use the last entry instead of reading past the table.
  if (a.Ok()) s.raster.fill = {kFillPatterns[size_t(std::min(pattern, 11))], colour};
}

void FillPatternCommand(RipState& s, Args& a) {
  FillPattern rows;
  for (uint8_t& row : rows) row = uint8_t(a.Number(2));
  uint8_t colour = ReadColour(a);
  if (a.Ok()) s.raster.fill = {rows, colour};
}

void WriteModeCommand(RipState& s, Args& a) {
  int mode = a.Number(2);
  if (a.Ok()) s.raster.pen.mode = mode == 1 ? WriteMode::kXor : WriteMode::kCopy;
}

// Gives a known command an entry in the table, so RunCommand does not count it among the undrawn
// ones.
void NoDrawing(RipState&, Args&) {}

void KillFieldsCommand(RipState& s, Args&) {
  s.mouseFields.clear();
}

constexpr size_t kMaxMouseFields = 128;

// Once the list is full, further fields are dropped without an error; a button is still drawn even
// if its field no longer fits.
void AddField(RipState& s, Rect area, std::string command) {
  if (s.mouseFields.size() < kMaxMouseFields) s.mouseFields.push_back({area, std::move(command)});
}

void MouseFieldCommand(RipState& s, Args& a) {
  // The numbers thrown away here and after the rectangle must still be read, or the host command
  // would start too early.
  a.Number(2);
  Rect r = ReadRect(a);
  a.Number(1), a.Number(1), a.Number(5);
  std::string command = a.Text();
  if (a.Ok()) AddField(s, r, command);
}

void ButtonStyleCommand(RipState& s, Args& a) {
  ButtonStyle b;
  b.width = a.Number(2);
  b.height = a.Number(2);
  // The limit keeps the value inside LabelPlace: anything above 4 becomes kBelow.
  b.place = static_cast<LabelPlace>(std::min(a.Number(2), 4));
  b.flags = a.Number(4);
  b.bevel = a.Number(2);
  b.labelColour = ReadColour(a);
  b.shadowColour = ReadColour(a);
  b.bright = ReadColour(a);
  b.dark = ReadColour(a);
  b.surface = ReadColour(a);
  a.Number(2), a.Number(2);  // the radio group and the second flag word draw nothing
  b.underline = ReadColour(a);
  b.corner = ReadColour(a);
  if (a.Ok()) s.buttonStyle = b;
}

// The text of a button is icon<>label<>host command.
std::vector<std::string> ButtonParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Each separator ends one part and the search resumes two characters later: "<>OK<>go" gives an
  // empty icon, "OK" and "go".
  for (size_t at; (at = text.find("<>", start)) != std::string::npos; start = at + 2) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  // Short texts are padded with empty parts, so ButtonCommand can index the label and the host
  // command without checking.
  parts.resize(std::max<size_t>(parts.size(), 3));
  return parts;
}

void ButtonCommand(RipState& s, Args& a) {
  Rect r = ReadRect(a);
  int hotkey = a.Number(2);
  a.Number(1), a.Number(1);
  std::vector<std::string> parts = ButtonParts(a.Text());
  if (!a.Ok()) return;
  Rect area = DrawButton(s.raster, s.buttonStyle, {r, hotkey, parts[1]}, s.textStyle);
  // The field covers the area DrawButton returns, which the style's size and bevel can make
  // different from the rectangle in the command.
  AddField(s, area, parts[2]);
}

struct Command {
  std::string_view name;
  void (*run)(RipState&, Args&);
};

// Names are matched by case, so "L" is a line and "l" a polyline. They are all different, so the
// order of the entries does not affect which one is found.
constexpr Command kCommands[] = {
    {"w", TextWindowCommand},    {"v", ViewportCommand},    {"*", ResetCommand},
    {"g", GotoCommand},          {"E", EraseViewport},      {"H", HomeCommand},
    {">", EraseLineEnd},         {"e", EraseTextWindow},    {"c", ColourCommand},
    {"Y", FontStyleCommand},     {"Q", PaletteCommand},     {"a", OnePaletteCommand},
    {"m", MoveCommand},          {"T", TextCommand},        {"@", TextAtCommand},
    {"X", PixelCommand},         {"L", LineCommand},        {"R", RectangleCommand},
    {"B", BarCommand},           {"C", CircleCommand},      {"A", ArcCommand},
    {"O", OvalArcCommand},       {"V", OvalArcCommand},     {"o", FilledOvalCommand},
    {"I", PieCommand},           {"i", OvalPieCommand},     {"P", PolygonCommand},
    {"p", FilledPolygonCommand}, {"l", PolylineCommand},    {"Z", BezierCommand},
    {"F", FloodFillCommand},     {"=", LineStyleCommand},   {"S", FillStyleCommand},
    {"s", FillPatternCommand},   {"W", WriteModeCommand},   {"#", NoDrawing},
    {"1K", KillFieldsCommand},   {"1M", MouseFieldCommand}, {"1B", ButtonStyleCommand},
    {"1U", ButtonCommand},
};

// The name of a command (its level digits and letter) and where its arguments begin.
size_t NameLength(std::string_view segment) {
  size_t n = 0;
  while (n < segment.size() && n < 2 && segment[n] >= '1' && segment[n] <= '9') n++;
  // Counts up to two level digits and one character more: "L00" gives 1, "1K" gives 2 and "11U"
  // gives 3. The limit matters when a segment ends in its digits.
  return std::min(n + 1, segment.size());
}

void RunCommand(RipState& state, std::string_view segment) {
  if (segment.empty()) return;
  size_t length = NameLength(segment);
  // Level and sub-level digits: a command is named by its level and letter alone.
  std::string name = length > 2 ? std::string{segment[0], segment[length - 1]}
                                : std::string(segment.substr(0, length));
  for (const Command& command : kCommands) {
    if (command.name == name) {
      // Each command gets its own Args, so a failure in one does not spill over into the next.
      Args args(segment.substr(length));
      command.run(state, args);
      return;
    }
  }
  // At most 256 different unknown names are kept, which bounds the map for garbage input; names
  // already in it go on being counted.
  if (state.undrawn.size() < 256 || state.undrawn.count(name)) state.undrawn[name]++;
}

}  // namespace

void ResetScreen(RipState& s) {
  // The pixels are cleared directly because Raster::Clear reaches only the current viewport. Pen,
  // fill, text style and button style keep their values.
  s.frame.pixels.fill(0);
  s.frame.palette = DefaultPalette();
  s.text.Reset();
  s.raster.SetViewport(kScreen);
  s.mouseFields.clear();
  s.position = {};
}

void RunRipLine(RipState& state, std::string_view line) {
  // Commands are split at each '|' that no backslash escapes.
  size_t start = 0;
  // The index runs one past the last character so that the end of the line closes the final
  // command just as '|' does.
  for (size_t i = 0; i <= line.size(); i++) {
    if (i + 1 < line.size() && line[i] == '\\') {
      // Skips the escaped character but leaves the pair in the segment, for Args::Text to undo:
      // c0F|Ta\|b splits into c0F and Ta\|b.
      i++;
      continue;
    }
    if (i >= line.size() || line[i] == '|') {
      // Two bars in a row enclose nothing, and no command is run for them.
      if (i > start) RunCommand(state, line.substr(start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace rip
