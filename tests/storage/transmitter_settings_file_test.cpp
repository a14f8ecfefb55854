// Transmitter settings files: every byte of a block through a file and back, the fields a person reads,
// the table of files that must be refused with nothing loaded, forcing into the editor's limits, and
// writing that never leaves half a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "presentation/cp1250.h"
#include "storage/files.h"
#include "presentation/quantity_table.h"
#include "storage/files.h"
#include "storage/transmitter_settings_file.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

// A block as a transmitter might hold it: the row's quantity, every byte the fields do not show set.
SettingsBlock TransmitterBlock(int row) {
  // The row's quantity code goes into the low bits of the configuration word, and 0x00C0 sets bits
  // 6 and 7 as well. The upper range sits 0.1 below the row's maximum.
  SettingsBlock b;
  ResetEditBlock(b);
  b.SetConfigWord(static_cast<uint16_t>(0x00C0 | kQuantityTable[row].code));  // bits 6, 7 uninterpreted
  b.SetRangeLow(static_cast<float>(kQuantityTable[row].defaultLow));
  b.SetRangeHigh(static_cast<float>(kQuantityTable[row].maxHigh) - 0.1f);
  // Every byte from Preserved1 to the end gets a value that depends on its offset, so a round trip
  // that drops or moves any one of them changes the hex.
  for (std::size_t i = offs::Preserved1; i < kBlockSize; ++i) b.bytes[i] = static_cast<uint8_t>(0xA5 ^ i);
  return b;
}

SettingsBlock WithTag(SettingsBlock b, const std::string& utf8) {
  // The tag is stored in the block as CP1250 bytes, so UTF-8 text is converted first.
  const auto bytes = Utf8ToCp1250(utf8);
  b.SetTagBytes(bytes.data(), bytes.size());
  return b;
}

// Every error names the file "set.krv", so expected messages begin "set.krv:<line>:".
std::optional<SettingsBlock> Parse(const std::string& text, std::string& error) {
  return ParseTransmitterSettings(text, "set.krv", error);
}

TEST(SettingsFileRoundTrip, EveryByteComesBack) {
  struct Case {
    std::string name;
    SettingsBlock block;
  };
  std::vector<Case> cases;
  for (int row = 0; row < static_cast<int>(kQuantityTable.size()); ++row) {
    cases.push_back({"quantity row " + std::to_string(row), TransmitterBlock(row)});
  }
  const SettingsBlock base = TransmitterBlock(0);
  // Each named case is a copy of base with one change applied.
  auto with = [&](const char* name, const std::function<void(SettingsBlock&)>& change) {
    SettingsBlock b = base;
    change(b);
    cases.push_back({name, b});
  };
  // These blocks hold what no field text can say: NaNs, infinity, minus zero, a subnormal, bytes
  // after the tag's zero, and codes or words outside the lists. The loop still requires each of
  // them to come back byte for byte.
  with("quiet NaN lower range", [](SettingsBlock& b) { b.SetRangeLow(std::numeric_limits<float>::quiet_NaN()); });
  with("signalling NaN bits upper range", [](SettingsBlock& b) {
    const uint8_t bits[] = {0x01, 0x00, 0x80, 0x7F};
    std::memcpy(b.bytes.data() + offs::RangeHigh, bits, 4);
  });
  with("infinite pressure", [](SettingsBlock& b) { b.SetPressure(-std::numeric_limits<float>::infinity()); });
  with("minus zero and a subnormal", [](SettingsBlock& b) {
    b.SetRangeLow(-0.0f);
    b.SetRangeHigh(std::numeric_limits<float>::denorm_min());
  });
  with("a value with all its float digits", [](SettingsBlock& b) { b.SetRangeLow(12.3f); });
  with("tag with Polish letters", [](SettingsBlock& b) { b = WithTag(b, "Łódź-ŻÓŁW ąęś"); });
  with("tag of 16 characters with quote and backslash", [](SettingsBlock& b) { b = WithTag(b, "A\"B\\C:D#E=F ghij"); });
  with("tag with a control byte and an unassigned byte", [](SettingsBlock& b) {
    const uint8_t tag[] = {'A', 0x0A, 'B', 0x81};
    b.SetTagBytes(tag, sizeof tag);
  });
  with("bytes after the tag's zero", [](SettingsBlock& b) { b.bytes[offs::Tag + 10] = 'X'; });
  with("quantity code of no row", [](SettingsBlock& b) { b.SetConfigWord(0x0203); });
  with("mode word naming no mode", [](SettingsBlock& b) { b.SetModeWord(0x0006); });
  with("mode word with bits beyond the mode", [](SettingsBlock& b) { b.SetModeWord(0x8002); });
  with("time constants outside the list", [](SettingsBlock& b) {
    b.SetTimeConstC(0);
    b.SetTimeConstR(7);
  });
  with("filter ranges at the ends of a word", [](SettingsBlock& b) {
    b.SetFilterRangeC(0);
    b.SetFilterRangeR(65535);
  });
  with("all bytes 0xFF", [](SettingsBlock& b) { b.bytes.fill(0xFF); });
  with("all bytes zero", [](SettingsBlock& b) { b.bytes.fill(0); });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = FormatTransmitterSettings(c.block);
    std::string error;
    const auto back = Parse(text, error);
    ASSERT_TRUE(back) << error << "\n" << text;
    // Blocks are compared as hex, so NaN payloads and minus zero count as bytes; a float
    // comparison would not.
    EXPECT_EQ(BlockHex(*back), BlockHex(c.block));
  }
}

TEST(SettingsFileRoundTrip, FieldsSayWhatTheBlockHolds) {
  const SettingsBlock block = WithTag(TransmitterBlock(2), "Łódź 7");
  const std::string text = FormatTransmitterSettings(block);
  // Row 2 is ppm(V). Its upper range of 48999.9 is that row's maximum of 49000 less the 0.1
  // TransmitterBlock subtracts.
  for (const char* line : {"Output Quantity: ppm(V)\n", "Lower Range Value: 0 [ppm(V)]\n",
                           "Upper Range Value: 48999.9 [ppm(V)]\n", "Pressure: 1013.25 [hPa]\n",
                           "Failure Indication: 3.5 [mA]\n", "Tag: \"Łódź 7\"\n", "Filter Constant for C: 16 [s]\n",
                           "Filter Range for R: 500\n", "Mode after Reset: Normal\n", "Temperature compens.: On\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
  // What no field can say is left to the block, and said so.
  SettingsBlock nan = block;
  nan.SetRangeLow(std::numeric_limits<float>::quiet_NaN());
  // A value with no text is written as a comment line, and the value stays in the block.
  EXPECT_NE(FormatTransmitterSettings(nan).find("# Lower Range Value: no text says"), std::string::npos);
}

// A file written by the first version of the format (fixtures/format-1.krv): files keep loading whatever
// the window's captions become, and the same block is written back as the same text.
TEST(SettingsFileCompatibility, AFileOfFormatOneLoadsAndIsWrittenAgainTheSame) {
  std::string text, why, error;
  // KRV_STORAGE_FIXTURES gives the folder that holds the fixture files.
  ASSERT_TRUE(ReadWholeFile(std::string(KRV_STORAGE_FIXTURES) + "/format-1.krv", text, why)) << why;
  const auto block = Parse(text, error);
  ASSERT_TRUE(block) << error;
  EXPECT_EQ(block->ConfigWord(), 0x0784);
  EXPECT_EQ(block->ModeWord(), 2);
  EXPECT_EQ(block->RangeLow(), 0.5f);
  EXPECT_EQ(block->RangeHigh(), 1000.25f);
  EXPECT_EQ(block->Pressure(), 2500.5f);
  EXPECT_EQ(block->TimeConstC(), 1);
  EXPECT_EQ(block->TimeConstR(), 6);
  EXPECT_EQ(block->FilterRangeC(), 10);
  EXPECT_EQ(block->FilterRangeR(), 10000);
  EXPECT_EQ(Cp1250ToUtf8(block->TagBytes().data(), block->TagLength()), "Łódź \"K-7\"");
  // Written again in the current format: the same lines, closed by "End".
  std::string again = text;
  // "Format: 1" is 9 characters long and is replaced whole by "Format: 2".
  again.replace(again.find("Format: 1"), 9, "Format: 2");
  // Apart from the format number, the only difference in the current writing is the added "End"
  // line.
  EXPECT_EQ(FormatTransmitterSettings(*block), again + "End\n");
  // Without its last line end it counts as cut short.
  EXPECT_FALSE(Parse(text.substr(0, text.size() - 1), error));
  EXPECT_NE(error.find("it was cut short"), std::string::npos) << error;

  // The fields alone, under their names, say the same as the block.
  const std::string fieldsAlone = text.substr(0, text.find("# The whole"));
  const auto fromFields = Parse(fieldsAlone, error);
  ASSERT_TRUE(fromFields) << error;
  // Each field written to files must give the same text whether read from the fields alone or from
  // the whole file.
  for (const Field& f : Fields()) {
    if (InFile(f)) {
      EXPECT_EQ(f.fileText(*fromFields), f.fileText(*block)) << f.fileKey;
    }
  }
}

TEST(SettingsFileReading, FieldsAloneStartFromTheEditorsSettingsAndEitherLineEnd) {
  std::string error;
  // A byte-order mark, CRLF line ends, a lower range with no unit, a Polish mode name and a
  // decimal comma in the failure indication are all accepted. No End line is needed in format 1.
  const auto b = Parse(
      "\xEF\xBB\xBF" "KRV-config transmitter settings\r\nFormat: 1\r\n# hand-written\r\n\r\n"
      "Output Quantity: Relative Humidity [%]\r\nLower Range Value: 10\r\nUpper Range Value: 90.5 [%RH]\r\n"
      "Tag: \"Hala 3\"\r\nFailure Indication: 3,5 [mA]\r\nMode after Reset: Konfiguracja\r\n",
      error);
  ASSERT_TRUE(b) << error;
  // Fields the file does not name keep the editor's reset values.
  SettingsBlock expected;
  ResetEditBlock(expected);
  // & 0xFFC0 clears the six low bits for the quantity code 8, and the FailureHigh bit is also
  // cleared.
  expected.SetConfigWord(static_cast<uint16_t>((expected.ConfigWord() & 0xFFC0 & ~bits::FailureHigh) | 8));
  expected.SetRangeLow(10);
  expected.SetRangeHigh(90.5f);
  expected = WithTag(expected, "Hala 3");
  expected.SetModeWord(2);
  EXPECT_EQ(BlockHex(*b), BlockHex(expected));
}

TEST(SettingsFileReading, BadFilesAreRefusedWithFileLineAndReason) {
  // A format 1 heading, so cases using it need no End line.
  const std::string head = "KRV-config transmitter settings\nFormat: 1\n";
  // Row 0's upper range is its maximum 20 less 0.1, that is 19.9, the value the disagreement
  // message below quotes.
  const std::string block = "Block: " + BlockHex(TransmitterBlock(0)) + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } const cases[] = {
      {"not ours", "[ComPort]\nName=COM7\n", "set.krv:1: not a KRV-config settings file"},
      {"empty", "", "set.krv:1: empty, not a KRV-config settings file"},
      {"newer format", "KRV-config transmitter settings\nFormat: 3\n", "set.krv:2: format 3 is newer than this program reads (2)"},
      {"last line without its line end", head + "Tag: \"A\"\nUpper Range Value: 2",
       "set.krv:4: the file ends inside this line: it was cut short"},
      {"format 2 without its End line", "KRV-config transmitter settings\nFormat: 2\nTag: \"A\"\n",
       "set.krv:3: no \"End\" line: the file was cut short"},
      {"text after End", "KRV-config transmitter settings\nFormat: 2\nEnd\n\n# x\nTag: \"A\"\n",
       "set.krv:6: text after \"End\" (line 3)"},
      {"tag with ESC", head + "Tag: \"A\x1B]2;owned\x07\"\n",
       "set.krv:3: Tag: the tag \"A\\x1B]2;owned\\x07\" holds a control character"},
      {"tag with a C1 control", head + "Tag: \"A\xC2\x9B" "2J\"\n", "set.krv:3: Tag: the tag \"A\\x9B2J\" holds a control character"},
      {"a line of a megabyte", head + std::string(1 << 20, 'x') + "\n",
       "set.krv:3: expected \"name: value\", found \"" + std::string(60, 'x') + "\"..."},
      {"a line of stray UTF-8 continuation bytes", head + std::string(1 << 16, '\xA9') + "\n",
       "set.krv:3: expected \"name: value\", found \"\xA9"},
      {"a value of a megabyte", head + "Lower Range Value: \x1B" + std::string(1 << 20, '9') + "\n",
       "set.krv:3: Lower Range Value: \"\\x1B" + std::string(59, '9') + "\"... is not a number"},
      {"format not a number", "KRV-config transmitter settings\nFormat: one\n", "set.krv:2: \"one\" is not a format number"},
      {"no format line", "KRV-config transmitter settings\nTag: \"A\"\n", "set.krv:2: expected \"Format: 1\" before anything else"},
      {"only the heading", "KRV-config transmitter settings\n", "set.krv:1: no \"Format:\" line"},
      {"unknown name", head + "Colour: blue\n", "set.krv:3: unknown name \"Colour\""},
      {"repeated name", head + "Tag: \"A\"\n# x\nTag: \"B\"\n", "set.krv:5: \"Tag\" given again (first on line 3)"},
      {"no colon", head + "Tag \"A\"\n", "set.krv:3: expected \"name: value\""},
      {"number that does not parse", head + "Lower Range Value: -6O\n", "set.krv:3: Lower Range Value: \"-6O\" is not a number"},
      {"decimal comma", head + "Pressure: 1013,25 [hPa]\n", "set.krv:3: Pressure: \"1013,25\" is not a number"},
      {"number too large for the transmitter", head + "Pressure: 1e39\n", "set.krv:3: Pressure: \"1e39\" is too large"},
      {"wrong unit", head + "Output Quantity: Dew Point [°F]\nUpper Range Value: 20 [°Cdp]\n",
       "set.krv:4: Upper Range Value: the unit [°Cdp] is not the field's [°Fdp]"},
      {"unknown quantity", head + "Output Quantity: Temperature\n", "set.krv:3: Output Quantity: \"Temperature\" is none of"},
      {"unknown list entry", head + "Filter Constant for C: 5 [s]\n", "set.krv:3: Filter Constant for C: \"5\" is none of"},
      {"filter range not a word", head + "Filter Range for C: 70000\n", "set.krv:3: Filter Range for C: \"70000\" is not a whole number"},
      {"tag without quotes", head + "Tag: KRV\n", "set.krv:3: Tag: the tag goes in double quotes"},
      {"tag too long", head + "Tag: \"ABCDEFGHIJKLMNOPQ\"\n", "set.krv:3: Tag: the tag has 17 characters; the transmitter holds 16"},
      {"tag the transmitter cannot store", head + "Tag: \"€ ✓\"\n", "set.krv:3: Tag: the tag holds a character the transmitter cannot store"},
      {"block of 63 bytes", head + "Block: " + BlockHex(TransmitterBlock(0)).substr(2) + "\n", "set.krv:3: the block has 63 bytes, not 64"},
      {"block of 65 bytes", head + "Block: 00" + BlockHex(TransmitterBlock(0)) + "\n", "set.krv:3: the block has 65 bytes, not 64"},
      {"block not hex", head + "Block: 0G\n", "set.krv:3: the block holds 'G', which is no hex digit"},
      {"block with an odd digit", head + "Block: 012\n", "set.krv:3: the block has an odd number of hex digits"},
      {"field disagreeing with the block", head + "Upper Range Value: 30 [°Cdp]\n" + block,
       "set.krv:3: Upper Range Value 30 disagrees with the block, which holds 19.9; correct or delete one of them"},
      {"quantity disagreeing with the block", head + block + "Output Quantity: ppm(V)\n",
       "set.krv:4: Output Quantity ppm(V) disagrees with the block, which holds Dew Point [°C]"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto b = Parse(c.text, error);
    EXPECT_FALSE(b) << c.name;
    // Only the start is compared, since some messages continue, for example with the list after
    // "is none of".
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.name << ": " << error.substr(0, 300);
    // A message repeats what it refuses, never a line of any length, and never a control character.
    EXPECT_LT(error.size(), 300u) << c.name;
    EXPECT_EQ(error.find_first_of("\x1B\x07"), std::string::npos) << c.name;
  }
}

// A file cut short anywhere, at a line end too, is refused: only the whole file loads.
TEST(SettingsFileReading, EveryPrefixOfASavedFileIsRefused) {
  for (const SettingsBlock& block : {TransmitterBlock(0), WithTag(TransmitterBlock(2), "Łódź 7")}) {
    const std::string text = FormatTransmitterSettings(block);
    ASSERT_TRUE(text.ends_with("\nEnd\n")) << text;
    std::size_t accepted = 0;
    // Every prefix is tried, from the empty text to the one that lacks only the final newline.
    for (std::size_t n = 0; n < text.size(); ++n) {
      std::string error;
      if (Parse(text.substr(0, n), error)) {
        ++accepted;
        ADD_FAILURE() << "a prefix of " << n << " of " << text.size() << " bytes was accepted:\n" << text.substr(0, n);
      }
    }
    EXPECT_EQ(accepted, 0u);
    std::string error;
    const auto whole = Parse(text, error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(BlockHex(*whole), BlockHex(block));
  }
}

// Only a regular file is read: a pipe would wait for a writer forever, a device give bytes without end.
TEST(SettingsFileReading, OnlyARegularFileOfBoundedSizeIsRead) {
  const test::SpecialFiles special;
  std::vector<test::SpecialFile> cases = special.All();
  test::TempFolder folder;
  const std::string big = folder.File("big.krv");
  // One byte over kMaxStoredFileSize.
  test::TempFolder::Write(big, std::string(kMaxStoredFileSize + 1, '#'));
  cases.push_back({"larger than any file of ours", big, "larger than 1 MB, which no file of this program is"});
  for (const test::SpecialFile& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadTransmitterSettingsFile(c.path, error)) << c.name;
    // Each message is the path, a colon, and the reason for that kind of file.
    EXPECT_EQ(error, c.path + ": " + c.says) << c.name;
  }
}

TEST(SettingsFileReading, AFileThatCannotBeReadNamesItself) {
  std::string error;
  EXPECT_FALSE(ReadTransmitterSettingsFile("/nonexistent/set.krv", error));
  // The path comes first, then the system's text for the error.
  EXPECT_EQ(error, "/nonexistent/set.krv: No such file or directory");
}

// The editor's rules, applied to a whole block as if each typed field were left in turn.
TEST(SettingsLimits, ForcedAsTheEditorForcesTypedValues) {
  struct Case {
    const char* name;
    int row;
    float low, high, pressure;
    uint16_t filterC, filterR;
    // One line per forced field: the value before, the value after, and the range that applied.
    std::vector<std::string> changes;  // "field: from -> to (limits)"
  } const cases[] = {
      {"within the limits", 0, -60, 20, 1013.25f, 500, 500, {}},
      {"lower below MinLow", 0, -150, 20, 1013.25f, 500, 500,
       {"Lower Range Value: -150 [°Cdp] -> -120 [°Cdp] (-120 .. 0 [°Cdp])"}},
      {"lower above MaxHigh - MinSpan", 0, 5, 20, 1013.25f, 500, 500,
       {"Lower Range Value: 5 [°Cdp] -> 0 [°Cdp] (-120 .. 0 [°Cdp])"}},
      {"upper above MaxHigh", 0, -60, 30, 1013.25f, 500, 500,
       {"Upper Range Value: 30 [°Cdp] -> 20 [°Cdp] (-40 .. 20 [°Cdp])"}},
      {"upper against the lower", 0, -10, 0, 1013.25f, 500, 500,
       {"Upper Range Value: 0 [°Cdp] -> 10 [°Cdp] (10 .. 20 [°Cdp])"}},
      {"ppm span", 2, 100, 100.2f, 1013.25f, 500, 500,
       {"Upper Range Value: 100.2 [ppm(V)] -> 100.5 [ppm(V)] (100.5 .. 49000 [ppm(V)])"}},
      {"ppm pressure below 500", 2, 0, 49000, 100, 500, 500,
       {"Pressure: 100 [hPa] -> 500 [hPa] (500 .. 40000 [hPa])"}},
      {"pressure of a dew point transmitter travels as it is", 0, -60, 20, 0, 500, 500, {}},
      {"lower NaN takes MinLow", 0, std::numeric_limits<float>::quiet_NaN(), 20, 1013.25f, 500, 500,
       {"Lower Range Value: NAN [°Cdp] -> -120 [°Cdp] (-120 .. 0 [°Cdp])"}},
      {"filter ranges", 0, -60, 20, 1013.25f, 0, 20000,
       {"Filter Range for C: 0 -> 10 (10 .. 10000)", "Filter Range for R: 20000 -> 10000 (10 .. 10000)"}},
  };
  // Each row's block gets the case's values before forcing.
  for (const Case& c : cases) {
    SettingsBlock b = TransmitterBlock(c.row);
    b.SetRangeLow(c.low);
    b.SetRangeHigh(c.high);
    b.SetPressure(c.pressure);
    b.SetFilterRangeC(c.filterC);
    b.SetFilterRangeR(c.filterR);
    const SettingsBlock before = b;
    std::vector<std::string> changes;
    for (const ForcedField& f : ForceIntoLimits(b)) {
      changes.push_back(f.field + ": " + f.from + " -> " + f.to + " (" + f.limits + ")");
    }
    EXPECT_EQ(changes, c.changes) << c.name;
    // With no change reported, the block must also be unchanged byte for byte.
    if (c.changes.empty()) {
      EXPECT_EQ(BlockHex(b), BlockHex(before)) << c.name;
    }
    // Forcing a forced block again changes nothing.
    std::vector<ForcedField> again = ForceIntoLimits(b);
    EXPECT_TRUE(again.empty()) << c.name << ": forcing twice changed " << (again.empty() ? "" : again[0].field);
  }
}

// Runs `body` in a child process (so a resource limit or another user stays there); its result.
bool InChild(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  // _exit ends the child at once with the body's answer, without the test framework's exit
  // handlers.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts as true, so the exit codes 2 to 4 that the tests use
  // for failed setup count as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SettingsFileWriting, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  test::TempFolder folder;
  const std::string path = folder.File("set.krv");
  SettingsBlock old = TransmitterBlock(0);
  std::string error;
  // The old file has to exist first, so each failed write has something it must leave whole.
  ASSERT_TRUE(WriteTransmitterSettingsFile(path, old, error)) << error;
  const std::string oldText = test::TempFolder::Read(path);
  SettingsBlock next = WithTag(TransmitterBlock(2), "NOWY");

  struct Case {
    const char* name;
    std::function<void()> fault;  // runs in the child before the write
    const char* reason;
  } const cases[] = {
      // The disk fills up after 100 bytes of the new file.
      {"full disk", [] {
         ::signal(SIGXFSZ, SIG_IGN);
         // The file-size limit of 100 bytes holds in the child only.
         const rlimit limit{100, 100};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       }, "File too large"},
      // A folder the user may not write to (root may write anywhere, so the child becomes nobody).
      {"read-only folder", [&] {
         ::chmod(folder.Path().c_str(), 0555);
         // Exit code 2 marks a child that could not give up root.
         if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
       }, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault runs in the child, so its limits and user change do not reach the test process.
    const bool refused = InChild([&] {
      c.fault();
      std::string why;
      return !WriteTransmitterSettingsFile(path, next, why) &&
             why == "cannot write " + path + ": " + c.reason;
    });
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_TRUE(refused) << "the write did not fail with \"" << c.reason << "\"";
    EXPECT_EQ(test::TempFolder::Read(path), oldText);
    // The folder must hold only set.krv: no temporary file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a temporary file left";
  }
  // Without a fault, the same write succeeds and reads back as the new block.
  ASSERT_TRUE(WriteTransmitterSettingsFile(path, next, error)) << error;
  EXPECT_EQ(BlockHex(*ReadTransmitterSettingsFile(path, error)), BlockHex(next));
}

// A new file in a folder the user may not write: the reason is the folder's, not a later check's.
TEST(SettingsFileWriting, ANewFileInAReadOnlyFolderSaysPermissionDenied) {
  test::TempFolder folder;
  const std::string path = folder.File("new.krv");
  ::chmod(folder.Path().c_str(), 0555);
  const bool said = InChild([&] {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    std::string why;
    return !WriteTransmitterSettingsFile(path, TransmitterBlock(0), why) &&
           why == "cannot write " + path + ": Permission denied";
  });
  ::chmod(folder.Path().c_str(), 0755);
  EXPECT_TRUE(said);
  // A refused write leaves no file behind.
  EXPECT_FALSE(FileExists(path));
}

// A writable file in a folder the user may not write can only be rewritten in place: a disk without
// room for it, or a write that fails part way, leaves the old file whole, byte for byte.
TEST(SettingsFileWriting, AnInPlaceRewriteThatFailsLeavesTheOldFileWhole) {
  test::TempFolder folder;
  ::chmod(folder.Path().c_str(), 0755);  // the user who rewrites the file passes through it
  // A subfolder of its own, so a full-disk case can mount a small disk over it.
  const std::string disk = folder.File("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const std::string path = disk + "/set.krv";
  const SettingsBlock old = TransmitterBlock(0);
  SettingsBlock next = WithTag(TransmitterBlock(2), "NOWY");
  // The NaN makes the text longer, as the next line checks: the new text cannot fit in the room
  // the old one took.
  next.SetRangeLow(std::numeric_limits<float>::quiet_NaN());  // a longer text than the old one
  ASSERT_GT(FormatTransmitterSettings(next).size(), FormatTransmitterSettings(old).size());

  struct Case {
    const char* name;
    bool fullDisk;  // a small disk of its own, filled up; otherwise a file-size limit just above the old size
    const char* reason;
  } const cases[] = {
      {"full disk", true, "No space left on device"},
      {"file-size limit", false, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string oldText;
    const bool refused = InChild([&] {
      // The child's own mount of a small disk over the folder; root is needed to mount it.
      if (c.fullDisk && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)) {
        _exit(3);
      }
      std::string why;
      // The old file is written into the folder, which is the small disk in the full-disk case.
      if (!WriteTransmitterSettingsFile(path, old, why)) _exit(4);
      const std::string before = test::TempFolder::Read(path);
      ::chmod(path.c_str(), 0666);
      if (c.fullDisk) {
        // Whole pages are written until the disk refuses, then single bytes until it refuses
        // again, so no byte of room is left.
        const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string page(4096, 'x');
        while (::write(filler, page.data(), page.size()) > 0) {
        }
        while (::write(filler, page.data(), 1) > 0) {
        }
        ::close(filler);
      } else {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit sits 10 bytes above the old text, so rewriting the old size fits but the
        // longer new text does not.
        const rlim_t size = static_cast<rlim_t>(before.size() + 10);
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::chmod(disk.c_str(), 0555);
      // The child leaves root, whom permissions would not stop.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
      const bool failed = !WriteTransmitterSettingsFile(path, next, why) && why == "cannot write " + path + ": " + c.reason;
      // Any other reason is printed to stderr, so a failing case shows it.
      if (!failed) std::fprintf(stderr, "%s\n", why.c_str());
      // The file must still hold the old text byte for byte.
      return failed && test::TempFolder::Read(path) == before;
    });
    ::chmod(disk.c_str(), 0755);
    EXPECT_TRUE(refused) << "the old file changed, or the write did not fail with \"" << c.reason << "\"";
  }
}

}  // namespace
}  // namespace krv
