// The record of a write: the last logged write of a transmitter found in the service log (and a log that
// is not one refused), and the page made of it: self-contained, escaped, in either language, every field
// as found and as left with the changed ones marked.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "storage/service_log.h"
#include "storage/service_record.h"
#include "storage/transmitter_settings_file.h"
#include "support/blocks.h"
#include "support/temp_folder.h"

namespace krv::test {
namespace {

// A reset edit block tagged "KRV-TEST". Every logged write here uses it as its "before" image, so
// any field set on a copy afterwards shows as a change against it.
SettingsBlock Factory() {
  SettingsBlock b;
  ResetEditBlock(b);
  return WithTag(b, "KRV-TEST");
}

// Each search resumes one byte after the last match, so overlapping matches count too: "aaa" holds
// "aa" twice.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test gets a fresh temporary folder. The log path inside it names no file until Log first
// appends, so a search made before any write sees no log at all.
class Record : public ::testing::Test {
 protected:
  // A failed search and a search that finds no write both return nullopt. Only the error text
  // tells them apart: it is set on failure and left empty otherwise. Each call uses a fresh
  // LogPass.
  std::optional<LoggedWrite> LastLoggedWrite(const std::string& path, std::optional<int32_t> serial,
                                             std::string& error) {
    std::optional<LoggedWrite> found;
    LogPass pass;
    error.clear();
    if (!LastWriteTo(path, serial, found, pass, newerDamaged, error)) return std::nullopt;
    return found;
  }
  // Passed to every LastWriteTo call and never cleared here, so it outlives single calls within
  // one test.
  LineList newerDamaged;
  // Appends one entry for a kTypeKrv61 transmitter whose image before the write is Factory(). On
  // failure, ASSERT_TRUE in a void helper ends only this helper, not the calling test.
  void Log(int32_t serial, const SettingsBlock& written, WriteOutcome outcome, std::time_t when) {
    std::string error;
    ASSERT_TRUE(AppendServiceLog(log, WriteEntry(when, MakeImage(Factory(), kTypeKrv61, serial), written, outcome),
                                 error))
        << error;
  }
  TempFolder folder;
  // Must be declared after folder, because its initializer calls folder.File and members are built
  // in declaration order.
  std::string log = folder.File(kServiceLogName);
};

TEST_F(Record, theLastWriteOfATransmitterAndLogsThatHoldNoneOrAreNotOurs) {
  std::string error;
  EXPECT_FALSE(LastLoggedWrite(log, 61001, error));
  EXPECT_EQ(error, "") << "no log yet: no write, no fault";

  // Two writes to 61001 come first, then one to 62001. The search for 61001 has to pass over the
  // last line, which is another transmitter's, and take the later of its own two writes: the
  // Differed one.
  SettingsBlock first = Factory(), second = Factory();
  first.SetRangeLow(-80);
  second.SetRangeLow(-70);
  Log(61001, first, WriteOutcome::Verified, 1797322987);
  Log(61001, second, WriteOutcome::Differed, 1797323987);
  Log(62001, first, WriteOutcome::NoReply, 1797324987);

  auto found = LastLoggedWrite(log, 61001, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->entry.written, second);
  EXPECT_EQ(found->entry.before, Factory());
  EXPECT_EQ(found->entry.outcome, WriteOutcome::Differed);
  EXPECT_EQ(found->time, Iso8601Local(1797323987));
  EXPECT_EQ(found->entry.deviceType, kTypeKrv61);
  EXPECT_EQ(found->line, 3u);
  EXPECT_EQ(found->fingerprint.size(), 64u) << "the log line's own fingerprint";
  // With no serial, the last line of the whole log is taken, whichever transmitter it names: here
  // 62001.
  found = LastLoggedWrite(log, std::nullopt, error);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->entry.serialNumber, 62001);
  // A serial no line holds yields no write, and still no error.
  EXPECT_FALSE(LastLoggedWrite(log, 99, error));
  EXPECT_EQ(error, "");

  // A log of the first format: its line is before the chain, with no computer, user or fingerprint.
  const std::string v1 = "2026-12-15T09:23:07+01:00,7,13025,KRV-62," + BlockHex(Factory()) + "," + BlockHex(first) +
                         ",verified\r\n";
  // A first-format header, one entry for serial 7, then a line that is no entry. That line after
  // the entry does not keep the entry from being found.
  TempFolder::Write(log, std::string(kServiceLogHeaderV1) + v1 + "a line no program wrote\r\n");
  found = LastLoggedWrite(log, 7, error);
  ASSERT_TRUE(found) << error;
  EXPECT_TRUE(found->beforeChain);
  // Joining the four fields with separators checks in one comparison that all four are empty.
  EXPECT_EQ(found->entry.computer + "|" + found->entry.user + "|" + found->entry.programVersion + "|" +
                found->fingerprint,
            "|||");
  EXPECT_EQ(found->entry.written, first);

  // A file that exists but does not start as a service log is refused with an error, unlike a
  // missing file.
  TempFolder::Write(log, "name,value\r\n");
  EXPECT_FALSE(LastLoggedWrite(log, 7, error));
  EXPECT_NE(error.find("is not a service log"), std::string::npos) << error;
}

TEST(RecordPage, oneSelfContainedPageInEitherLanguageWithTheChangedFieldsMarked) {
  LoggedWrite w;
  w.time = "2026-12-15T08:03:07+01:00";
  w.entry.serialNumber = 61001;
  w.entry.deviceType = kTypeKrv61;
  w.entry.before = Factory();
  // The tag holds markup, an ampersand and double quotes, and the upper range is changed, so
  // exactly two rows differ from "before".
  w.entry.written = WithTag(Factory(), "<b>&\"Pompa\"");
  w.entry.written.SetRangeHigh(10.5f);
  w.entry.outcome = WriteOutcome::Verified;
  w.entry.user = "O'Brien";
  w.beforeChain = true;

  // The second argument picks the language: true gives the English page, false the Polish one, as
  // the lang attributes checked below show.
  const std::string en = RecordPage(w, true);
  const std::string pl = RecordPage(w, false);
  for (const std::string* page : {&en, &pl}) {
    EXPECT_NE(page->find("@page { size: A4;"), std::string::npos);
    for (const char* external : {"http:", "https:", "src=", "<link", "<script", "url(", "@import"}) {
      EXPECT_EQ(page->find(external), std::string::npos) << external;
    }
    EXPECT_EQ(page->find("<b>"), std::string::npos) << "texts are escaped";
    EXPECT_NE(page->find("&quot;&lt;b&gt;&amp;&quot;Pompa&quot;&quot;"), std::string::npos)
        << "the tag as left, in its quotes";
    EXPECT_NE(page->find("O&#39;Brien"), std::string::npos);
    // Changed rows carry the "changed" class and the rest are plain, so the two counts together
    // cover every field row of the page.
    EXPECT_EQ(Count(*page, "<tr class=\"changed\">"), 2) << "the upper range value and the tag";
    EXPECT_EQ(Count(*page, "<tr><td>"), 11) << "the other fields";
    EXPECT_NE(page->find(BlockHex(w.entry.written)), std::string::npos);
  }
  EXPECT_NE(en.find("<html lang=\"en\">"), std::string::npos);
  // Numbers follow the page's language: 10.5 here, 10,5 on the Polish page below.
  EXPECT_NE(en.find("<td>Upper Range Value</td><td>20 [°Cdp]</td><td>10.5 [°Cdp]</td>"), std::string::npos);
  EXPECT_NE(en.find("Verified: the settings read back equal those written."), std::string::npos);
  // With beforeChain set, this note stands in place of a fingerprint.
  EXPECT_NE(en.find("none: the line was written before the log was chained"), std::string::npos);
  EXPECT_NE(pl.find("<html lang=\"pl\">"), std::string::npos);
  EXPECT_NE(pl.find("<td>Góra zakresu</td><td>20 [°Cdp]</td><td>10,5 [°Cdp]</td>"), std::string::npos);
  EXPECT_NE(pl.find("Protokół zapisu ustawień przetwornika"), std::string::npos);

  // The same write, now chained, with a fingerprint, computer and version, and with a failed
  // outcome.
  w.fingerprint = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  w.beforeChain = false;
  w.entry.computer = "BENCH-2";
  w.entry.programVersion = "1.2";
  w.entry.outcome = WriteOutcome::NoReply;
  const std::string chained = RecordPage(w, true);
  EXPECT_NE(chained.find("<td class=\"mono\">" + w.fingerprint + "</td>"), std::string::npos);
  EXPECT_NE(chained.find("<td>BENCH-2</td>"), std::string::npos);
  EXPECT_NE(chained.find("<td>1.2</td>"), std::string::npos);
  // A failed outcome gets the "failed" class.
  EXPECT_NE(chained.find("<td class=\"failed\">No reply to the read that verifies the write.</td>"),
            std::string::npos);
}

// A name on a page is text: never markup, never a control that turns the page's own sentence around.
TEST(HtmlEscape, NamesBecomeTextThatKeepsItsDirection) {
  struct Case {
    std::string text, html;
  } cases[] = {
      {"<b>\"O'Brien\" & co</b>", "&lt;b&gt;&quot;O&#39;Brien&quot; &amp; co&lt;/b&gt;"},
      {"bench \u202E4-enil", "bench \\u202E4-enil"},
      {"\u2067a\u2069\u200F", "\\u2067a\\u2069\\u200F"},
      {"A\x1B[2J\xC2\x9B", "A\\x1B[2J\\x9B"},
      {"two\nlines", "two\nlines"},
      {"Sprężarka", "Sprężarka"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.text), c.html) << c.html;
}

}  // namespace
}  // namespace krv::test
