// The HTML report as text: every capture text escaped, one script and one
// style sheet (those the page's policy names), and the rules for its file.

#include "HtmlReport.h"
#include "CliFixtures.h"
#include "RunVelcomp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using anari::velcomp::cli::htmlEscaped;
using anari::velcomp::cli::runVelcomp;
using velcomp_cli_test::baseCapture;
using velcomp_cli_test::replaced;
using velcomp_cli_test::ScratchDir;

namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty text, so
// a missing page fails the searches made in it.
std::string readAll(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Moves on by one character after each hit, so overlapping occurrences count too.
size_t count(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
    ++n;
  return n;
}

// Drops standard output; err, when given, is overwritten by each call and not appended to.
int velcomp(const std::vector<std::string> &args, std::string *err = nullptr)
{
  std::ostringstream out, errors;
  const int code = runVelcomp(args, out, errors);
  if (err)
    *err = errors.str();
  return code;
}

TEST(HtmlReport, EscapesEveryMarkupCharacter)
{
  // The "&" of "&amp;" is escaped again, to "&amp;amp;", so that a browser shows the text as it
  // was and not the character it stands for.
  EXPECT_EQ(
      htmlEscaped("<a href=\"x\" title='y'>&amp;</a>"),
      "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
}

TEST(HtmlReport, HostileCaptureTextsStayText)
{
  ScratchDir dir("velcomp_html_hostile");
  // Tries to close the page's own style and script elements, then to start a script and an image
  // with an event handler.
  const std::string hostile =
      "</style></script><script>window.pwned=1</script><img src=x "
      "onerror=alert(1)>";
  const std::string e = dir.write("e/<i>x&amp;.capture", baseCapture);
  // The text is put into a name, a value and the file name. The name takes its first 20
  // characters, up to "<sc", which hold no blank and so stay one word. C3 28 is no valid UTF-8, as
  // 28 is not a continuation byte.
  const std::string a = dir.write(
      "a/<i>x&amp;.capture",
      replaced(baseCapture, "aspect ANARI_FLOAT32 1",
               "aspect ANARI_FLOAT32 1\n  n" + hostile.substr(0, 20) +
                   "\xff\x01 ANARI_STRING \"" + hostile + "\\x00\xc3\x28\""));
  const std::string page = (dir.path() / "r.html").string();
  std::string err;
  ASSERT_EQ(velcomp({"--html", page, (dir.path() / "e").string(),
                     (dir.path() / "a").string()},
                    &err),
            1)
      << err;
  const std::string html = readAll(page);
  // The one of each is the page's own; a second would come from a capture.
  EXPECT_EQ(count(html, "<script"), 1u);
  EXPECT_EQ(count(html, "</script"), 1u);
  EXPECT_EQ(count(html, "<style"), 1u);
  EXPECT_EQ(count(html, "</style"), 1u);
  EXPECT_EQ(count(html, "<i>"), 0u);
  EXPECT_EQ(count(html, "<img src=x"), 0u);
  // The text must be present in escaped form, since the counts above would also hold if it were
  // left out.
  EXPECT_NE(html.find("&lt;script&gt;window.pwned=1"), std::string::npos);
  // The quote of the capture: its escapes for control and stray bytes.
  EXPECT_NE(html.find("\\xff\\x01"), std::string::npos);
  EXPECT_EQ(html.find('\x01'), std::string::npos);
  EXPECT_NE(html.find("Content-Security-Policy"), std::string::npos);
}

TEST(HtmlReport, NeverOverAnInputNorOnABadCommandLine)
{
  ScratchDir dir("velcomp_html_target");
  const std::string e = dir.write("e.capture", baseCapture);
  const std::string a = dir.write("a.capture", baseCapture);
  std::string err;
  EXPECT_EQ(velcomp({"--html", e, e, a}, &err), 2);
  EXPECT_EQ(err, "velcomp: will not write the HTML report to '" + e +
                     "': it is a capture being compared\n");
  // The refusal has to come before the file is opened for writing, which would empty it.
  EXPECT_EQ(readAll(e), baseCapture);

  // Shares its stem with a.capture, so with --images it counts as an input too.
  const std::string picture = dir.write("a.png", "picture");
  EXPECT_EQ(velcomp({"--images", "--html", picture, e, a}, &err), 2);
  EXPECT_NE(err.find("it is a picture being compared"), std::string::npos);
  EXPECT_EQ(readAll(picture), "picture");

  const std::string page = (dir.path() / "r.html").string();
  // The fault stands last, so the page may be written only after the whole command line has been
  // scanned.
  EXPECT_EQ(velcomp({"--html", page, e, a, "--bogus"}), 2);
  EXPECT_FALSE(std::filesystem::exists(page));
  // The same command without the fault does write the page, even though the captures match.
  EXPECT_EQ(velcomp({"--html", page, e, a}), 0);
  EXPECT_NE(readAll(page).find("the captures match"), std::string::npos);
}

} // namespace
