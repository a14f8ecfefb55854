// The record of a write: the last logged write of a transmitter found in the service log (and a log that
// is not one refused), and the page made of it: self-contained, escaped, in either language, every field
// as found and as left with the changed ones marked.
#include <gtest/gtest.h>

#include <string>

#include "storage/service_log.h"
#include "storage/service_record.h"
#include "storage/transmitter_settings_file.h"
#include "support/blocks.h"
#include "support/temp_folder.h"

namespace krv::test {
namespace {

SettingsBlock Factory() {
  SettingsBlock b;
  ResetEditBlock(b);
  return WithTag(b, "KRV-TEST");
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Record : public ::testing::Test {
 protected:
  void Log(int32_t serial, const SettingsBlock& written, WriteOutcome outcome, std::time_t when) {
    std::string error;
    ASSERT_TRUE(AppendServiceLog(log, WriteEntry(when, MakeImage(Factory(), kTypeKrv61, serial), written, outcome),
                                 error))
        << error;
  }
  TempFolder folder;
  std::string log = folder.File(kServiceLogName);
};

TEST_F(Record, theLastWriteOfATransmitterAndLogsThatHoldNoneOrAreNotOurs) {
  std::string error;
  EXPECT_FALSE(LastLoggedWrite(log, 61001, error));
  EXPECT_EQ(error, "") << "no log yet: no write, no fault";

  SettingsBlock first = Factory(), second = Factory();
  first.SetRangeLow(-80);
  second.SetRangeLow(-70);
  Log(61001, first, WriteOutcome::Verified, 1797322987);
  Log(61001, second, WriteOutcome::Differed, 1797323987);
  Log(62001, first, WriteOutcome::NoReply, 1797324987);

  auto found = LastLoggedWrite(log, 61001, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->written, second);
  EXPECT_EQ(found->before, Factory());
  EXPECT_EQ(found->result, "verification differed");
  EXPECT_EQ(found->when, Iso8601Local(1797323987));
  EXPECT_EQ(found->deviceType, kTypeKrv61);
  EXPECT_EQ(found->fingerprint, "");
  found = LastLoggedWrite(log, std::nullopt, error);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->serialNumber, 62001);
  EXPECT_FALSE(LastLoggedWrite(log, 99, error));
  EXPECT_EQ(error, "");

  // Columns after the known seven are taken by their names.
  const std::string line = ServiceLogLine(WriteEntry(1797322987, MakeImage(Factory(), kTypeKrv62, 7), first,
                                                     WriteOutcome::Verified));
  TempFolder::Write(log, "time,serial number,device type,model,before,written,result,computer,user,program "
                         "version,fingerprint\r\n" +
                             line.substr(0, line.size() - 2) + ",BENCH-2,anna,1.2,0a1b\r\n");
  found = LastLoggedWrite(log, 7, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->computer + "|" + found->user + "|" + found->programVersion + "|" + found->fingerprint,
            "BENCH-2|anna|1.2|0a1b");

  TempFolder::Write(log, "name,value\r\n");
  EXPECT_FALSE(LastLoggedWrite(log, 7, error));
  EXPECT_NE(error.find("is not a service log"), std::string::npos) << error;
  TempFolder::Write(log, std::string(kServiceLogHeader) + "2026,7,13024,KRV-61,00,00,verified\r\n");
  EXPECT_FALSE(LastLoggedWrite(log, 7, error));
  EXPECT_NE(error.find(":2: not a line of the service log"), std::string::npos) << error;
}

TEST(RecordPage, oneSelfContainedPageInEitherLanguageWithTheChangedFieldsMarked) {
  LoggedWrite w;
  w.when = "2026-12-15T08:03:07+01:00";
  w.serialNumber = 61001;
  w.deviceType = kTypeKrv61;
  w.before = Factory();
  w.written = WithTag(Factory(), "<b>&\"Pompa\"");
  w.written.SetRangeHigh(10.5f);
  w.result = "verified";
  w.user = "O'Brien";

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
    EXPECT_EQ(Count(*page, "<tr class=\"changed\">"), 2) << "the upper range value and the tag";
    EXPECT_EQ(Count(*page, "<tr><td>"), 11) << "the other fields";
    EXPECT_NE(page->find(BlockHex(w.written)), std::string::npos);
  }
  EXPECT_NE(en.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(en.find("<td>Upper Range Value</td><td>20 [°Cdp]</td><td>10.5 [°Cdp]</td>"), std::string::npos);
  EXPECT_NE(en.find("Verified: the settings read back equal those written."), std::string::npos);
  EXPECT_NE(en.find("none: the line was written before the log was chained"), std::string::npos);
  EXPECT_NE(pl.find("<html lang=\"pl\">"), std::string::npos);
  EXPECT_NE(pl.find("<td>Góra zakresu</td><td>20 [°Cdp]</td><td>10,5 [°Cdp]</td>"), std::string::npos);
  EXPECT_NE(pl.find("Protokół zapisu ustawień przetwornika"), std::string::npos);

  w.fingerprint = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  w.result = "no reply";
  const std::string chained = RecordPage(w, true);
  EXPECT_NE(chained.find("<td class=\"mono\">" + w.fingerprint + "</td>"), std::string::npos);
  EXPECT_NE(chained.find("<td class=\"failed\">No reply to the read that verifies the write.</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace krv::test
