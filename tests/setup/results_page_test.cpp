// The results page for the BBS's web site: its structure, what it escapes, and the
// thumbnails drawn from the picture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "rip/image.h"
#include "setup/results.h"
#include "setup/setup_files.h"
#include "tests/e2e/tallyset_run.h"
#include "tests/setup/setup_fixture.h"

namespace {

// Checks the HTML results page, first on a made-up poll and then on the pictures of a door
// directory. The made-up page is searched for pieces of markup, each with the number of times it
// must occur, which covers escaping, ranks, shares and the Base64 text. The file tests decode the
// first embedded image and compare it with the thumbnail drawn from its picture file. The last
// test runs the real program and looks at its exit code and both output streams.
size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Goes through unsigned char because tolower is undefined for negative values, which bytes such as
// 0x82 become where char is signed.
std::string LowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Four pictures, the third and fourth tied; descriptions with markup, quotes and a PC
// character (0x82 is e acute).
std::string SamplePage() {
  Ballot standing;
  standing.pictureCount = 4;
  // Pictures are numbered from 1, so the first entry of each of these arrays is only a filler.
  const char* descriptions[] = {"", "Sun & <b>moon</b>", "Caf\x82 \"Noir\"",
                                "<script>alert(1)</script>", "It's late"};
  // Nine votes in all: 5 of 9 gives 55.6% and 1 of 9 gives 11.1%. The 7 voters passed below play
  // no part in the shares.
  int tallies[] = {0, 2, 5, 1, 1};
  Thumbnails thumbnails;
  // These are not images. Their lengths of one, two and three bytes bring out the three Base64
  // endings: two padding signs, one, and none.
  const char* pngs[] = {"", "M", "Ma", "Man", ""};  // the fourth has no picture file
  for (int n = 1; n <= 4; ++n) {
    standing.descriptions[n] = Description(descriptions[n]);
    standing.tallies[n] = tallies[n];
    thumbnails[n] = pngs[n];
  }
  std::tm date{};
  // tm_year counts from 1900 and tm_mon from 0, so month 11 is December and the page shows
  // 12-21-2026.
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 21;
  return ResultsPage(standing, 7, {"Night <Owl> BBS", date}, thumbnails);
}

struct PageCheck {
  const char* name;
  const char* piece;
  size_t times;  // how often the page holds it
};

// Ranks follow the votes, not the picture numbers: picture 2 with 5 votes is first and picture 1
// with 2 is second. Pictures 3 and 4 tie with one vote each and share rank 3, so no rank 4
// appears.
constexpr PageCheck kPageChecks[] = {
    {"NoScript", "<script", 0},
    {"MarkupEscaped", "<h2>Sun &amp; &lt;b&gt;moon&lt;/b&gt;</h2>", 1},
    {"ScriptTextEscaped", "<h2>&lt;script&gt;alert(1)&lt;/script&gt;</h2>", 1},
    {"QuotesEscapedInAlt", "alt=\"Caf\xC3\xA9 &quot;Noir&quot;\"", 1},
    {"ApostropheEscaped", "It&#39;s late", 1},
    {"BbsNameEscaped", "<h1>Night &lt;Owl&gt; BBS</h1>", 1},
    {"VotersAndDate", "<p class=\"summary\">Picture poll, 12-21-2026: 7 voters</p>", 1},
    {"OneThumbnailPerDrawnPicture", "src=\"data:image/png;base64,", 3},
    {"PictureWithoutFile", "<div class=\"thumb missing\">no picture file</div>", 1},
    {"Base64OfOneByte", "base64,TQ==\"", 1},
    {"Base64OfTwoBytes", "base64,TWE=\"", 1},
    {"Base64OfThreeBytes", "base64,TWFu\"", 1},
    {"FirstRank", "<li><span class=\"rank\">1.</span><img class=\"thumb\" alt=\"Caf", 1},
    {"SecondRank", "<span class=\"rank\">2.</span><img class=\"thumb\" alt=\"Sun", 1},
    {"TiesShareARank", "<span class=\"rank\">3.</span>", 2},
    {"NoFourthRank", "<span class=\"rank\">4.</span>", 0},
    {"BarIsTheShare", "<div class=\"bar\"><span style=\"width:55.6%\"></span></div>", 1},
    {"VotesCounted", "<p class=\"votes\">5 votes, 55.6%</p>", 1},
    {"OneVote", "<p class=\"votes\">1 vote, 11.1%</p>", 2},
    {"OnePicturePerItem", "<li>", 4},
};

class PageTest : public testing::TestWithParam<PageCheck> {};

TEST_P(PageTest, PageHolds) {
  // A piece that must be absent is looked for in the lower-cased page, which also catches
  // spellings such as <SCRIPT. Rows with a count of 0 must therefore be written in lower case.
  std::string page = GetParam().times == 0 ? LowerText(SamplePage()) : SamplePage();
  EXPECT_EQ(Occurrences(page, GetParam().piece), GetParam().times) << page;
}

INSTANTIATE_TEST_SUITE_P(Results, PageTest, testing::ValuesIn(kPageChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsPageTest, IsOneWholeDocument) {
  std::string page = SamplePage();
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0),
            0u);
  // The closing tags with their line ends are 6 + 8 + 8 = 22 characters.
  EXPECT_EQ(page.substr(page.size() - 22), "</ol>\n</body>\n</html>\n");
  // Each of these would make the browser fetch something else; the page has to stand alone as one
  // file.
  for (const char* outside : {"<link", "src=\"http", "url(", "@import"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

// Expects only Base64 digits and padding, since find has no usable index for any other character.
std::string Base64Decoded(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    group = group << 6 | static_cast<uint32_t>(digits.find(c));
    bits += 6;
    // Takes the top eight of the collected bits and keeps the remainder for the next byte. For
    // "TQ==", T is 19 and Q is 16, so group is 1232 with 12 bits; shifted right by 4 that is 77,
    // the letter M.
    if (bits >= 8) bytes += static_cast<char>(group >> (bits -= 8) & 0xFF);
  }
  return bytes;
}

using ResultsPageFileTest = SetupTest;

// Each picture of the shipped door directory is drawn whole: the page's image is the RIP
// frame of its file.
TEST_F(ResultsPageFileTest, ThumbnailsAreThePictureFilesDrawn) {
  // Picture 2 gets the most votes, so its image is the first one on the page.
  WriteFile("votes.dat", Lines({"1", "4", "0", "0", "0", "0", "0", "0", "0", "0"}));
  std::string page = PollResults(ResultsStyle::kHtml, MakeTime(2024, 12, 31, 8, 0, 0));
  EXPECT_NE(page.find("<h1>Harbour Light BBS</h1>"), std::string::npos);
  const std::string mark = "src=\"data:image/png;base64,";
  ASSERT_EQ(Occurrences(page, mark), 3u);
  // Moves past the marker to the first Base64 digit; the text then runs up to the closing quote of
  // the attribute.
  size_t at = page.find(mark) + mark.size();
  std::string png = Base64Decoded(page.substr(at, page.find('"', at) - at));
  EXPECT_EQ(png, PictureThumbnail("ship.rip"));  // picture 2 leads with four votes
  std::optional<rip::RgbImage> image = rip::DecodePng(png);
  ASSERT_TRUE(image);
  // The image has the size of the full drawing, so any scaling down is left to the page.
  EXPECT_EQ(image->width, 640);
  EXPECT_EQ(image->height, 350);
  // An empty result is what the page shows as "no picture file".
  EXPECT_EQ(PictureThumbnail("no-such.rip"), "");
}

TEST_F(ResultsPageFileTest, RealBinaryWritesThePageOnStandardOutput) {
  TallysetRun run = RunTallyset(dir, {"--results=html"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(Occurrences(run.out, "src=\"data:image/png;base64,"), 3u);
  std::remove("votes.dat");
  run = RunTallyset(dir, {"--results=html"}, "");
  EXPECT_EQ(run.exitCode, 1);
  // On failure the message goes to standard error alone, so output redirected to a web page does
  // not receive the error text.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("votes.dat (the tallies) was not found"), std::string::npos) << run.err;
}

}  // namespace
