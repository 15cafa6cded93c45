// The standings as one self-contained web page: thumbnails inline as data URLs, the look in
// CSS, no script, so the page can be copied to any web server as it is.
#include <cstdio>
#include <string_view>

#include "base/text.h"
#include "console/console_screen.h"
#include "platform/files.h"
#include "rip/image.h"
#include "rip/renderer.h"
#include "setup/reset.h"
#include "setup/results.h"

namespace {

constexpr size_t kReadPiece = 64 * 1024;

// The frame is 640x350 of tall EGA pixels; shown 4:3 as on the caller's monitor.
constexpr const char* kStyle = R"(
body{margin:0;padding:24px;background:#10142a;color:#e8e8f0;font-family:Verdana,sans-serif}
h1{margin:0 0 4px;color:#ffff55;font-size:28px}
.summary{margin:0 0 20px;color:#aaaaaa}
ol{list-style:none;margin:0;padding:0}
li{display:flex;align-items:center;gap:18px;margin:0 0 14px;padding:12px;background:#1c2244;
border:1px solid #3a4480;border-radius:6px}
.rank{min-width:2.2em;font-size:26px;font-weight:bold;color:#55ffff;text-align:right}
.thumb{width:320px;height:240px;border:1px solid #555555;
background:#000000;flex:none}
.missing{display:flex;align-items:center;justify-content:center;color:#aaaaaa;font-size:13px}
.about{flex:1;min-width:0}
h2{margin:0 0 10px;font-size:19px;font-weight:normal}
.bar{height:18px;background:#000000;border:1px solid #555555}
.bar span{display:block;height:100%;background:#55ff55}
.votes{margin:6px 0 0;color:#aaaaaa}
@media (max-width:640px){li{flex-wrap:wrap}.thumb{width:100%;height:auto;aspect-ratio:4/3}}
)";

// Output beyond 127 characters would be cut off; the one use here is a short percentage.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Text from the door's files is in the PC character set; the page is UTF-8.
std::string HtmlText(std::string_view pcText) {
  std::string html;
  // Reading each byte as unsigned keeps the upper half of the character set at 128 to 255; as
  // negative values those bytes would be wrong for the range test and the lookup below.
  for (unsigned char c : pcText) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      // Quotes are escaped too because the result is also placed inside an alt attribute, which a
      // bare quote would end early.
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        // Printable ASCII is the same in both character sets and is copied; control codes and
        // bytes from 127 up are looked up as PC characters.
        html += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c))
                                   : std::string(PcCharacterUtf8(c));
    }
  }
  return html;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each step turns three bytes into four digits of six bits. A short last group is padded with
  // "=": the single byte "M" (77) gives digits 19 and 16, so "TQ==", and "Ma" gives "TWE=".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t left = bytes.size() - i;
    // The cast to uint8_t matters: a negative char would be sign-extended and spoil the bits of
    // the whole group.
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    text += kDigits[group >> 18 & 63];
    text += kDigits[group >> 12 & 63];
    text += left > 1 ? kDigits[group >> 6 & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

// The description goes into the markup unchanged, so the caller must have escaped it. A picture
// without PNG bytes gets a placeholder of the same thumb class, which keeps the rows aligned.
std::string Thumbnail(const std::string& png, const std::string& description) {
  if (png.empty()) return "<div class=\"thumb missing\">no picture file</div>";
  return "<img class=\"thumb\" alt=\"" + description + "\" src=\"data:image/png;base64," +
         Base64(png) + "\">";
}

std::string PictureItem(const RankedPicture& row, const std::string& description,
                        const std::string& png) {
  // One rounded text serves both as the width of the bar and as the figure beside it, so the two
  // agree: one vote in three gives 33.3 for both.
  std::string share = Format("%.1f", row.share);
  return "<li><span class=\"rank\">" + std::to_string(row.rank) + ".</span>" +
         Thumbnail(png, description) + "<div class=\"about\"><h2>" + description +
         "</h2><div class=\"bar\"><span style=\"width:" + share + "%\"></span></div>" +
         "<p class=\"votes\">" + std::to_string(row.votes) + (row.votes == 1 ? " vote" : " votes") +
         ", " + share + "%</p></div></li>\n";
}

}  // namespace

std::string ResultsPage(const Ballot& standing, int voters, const BulletinHeading& heading,
                        const Thumbnails& thumbnails) {
  // Escaped once here, as the name is used in both the title and the heading.
  std::string name = HtmlText(heading.bbsName);
  std::string summary = "Picture poll, " + PollDate(heading.date) + ": " + std::to_string(voters) +
                        (voters == 1 ? " voter" : " voters");
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      name + ": picture poll</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + name +
      "</h1>\n<p class=\"summary\">" + summary + "</p>\n<ol>\n";
  // Rows come in rank order, but descriptions and thumbnails are indexed by picture number, so
  // slot 0 of the thumbnails is never read.
  for (const RankedPicture& row : RankedPictures(standing)) {
    // Trimmed and escaped at this point because PictureItem and Thumbnail insert the text as it
    // is.
    std::string description = HtmlText(Trim(standing.descriptions[row.picture]));
    page += PictureItem(row, description, thumbnails[row.picture]);
  }
  return page + "</ol>\n</body>\n</html>\n";
}

std::string PictureThumbnail(const std::string& fileName) {
  FileReader reader(fileName);
  if (!reader.IsOpen()) return "";
  rip::Renderer renderer;
  // The file is fed to the renderer piece by piece, so it is never held in memory whole.
  for (std::string piece; !(piece = reader.Read(kReadPiece)).empty();) renderer.Feed(piece);
  // A read error also ends the loop, so it is tested before encoding; the half-drawn picture is
  // dropped and the page shows the placeholder instead.
  if (reader.Failed()) return "";
  // Finish comes after the last piece and before the frame is taken, the same order PreviewPicture
  // keeps.
  renderer.Finish();
  return rip::EncodePng(renderer.GetFrame());
}
