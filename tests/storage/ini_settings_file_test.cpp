// "K-config.ini" without a toolkit: what is read from files that other tools or a power cut left, and
// that writing keeps whatever else the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/ini_settings_file.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

// Each case hands IniValue the whole text of a file and expects the value of Name under ComPort. A
// missing key, an empty value and an empty file all give "", so a caller sees no difference
// between them. Section and key names match without regard to case, blanks around them are
// dropped, and lines that are comments or junk are passed over.
TEST(IniSettingsText, ReadsThePortFromWhateverFileHoldsIt) {
  struct Case {
    const char* name;
    const char* text;
    const char* port;
  } const cases[] = {
      {"plain", "[ComPort]\nName=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
      {"CRLF line ends", "[ComPort]\r\nName=COM7\r\n", "COM7"},
      {"other sections and keys around it",
       "[Window]\nName=other\n[ComPort]\nSpeed=2400\nName=VCP0:COM7\n[More]\nName=x\n", "VCP0:COM7"},
      {"names in another case, blanks around", "[comport]\n  name = COM4  \n", "COM4"},
      {"comments", "; remembered port\n[ComPort]\n# the adapter\nName=COM5\n", "COM5"},
      {"the key in another section only", "[Other]\nName=COM9\n", ""},
      {"an empty value", "[ComPort]\nName=\n", ""},
      {"no file content", "", ""},
      {"junk lines are passed over on reading", "\x01\x02garbage\n[ComPort]\nName=COM3\n", "COM3"},
  };
  for (const Case& c : cases) {
    // The case name is streamed after the check so that a failure says which kind of file gave the
    // wrong port.
    EXPECT_EQ(IniValue(c.text, "ComPort", "Name"), c.port) << c.name;
  }
}

// IniWithValue returns the new text: the value is replaced in place, a missing key goes after the
// last key line of its section and before any blank line, and a missing section is appended at the
// end. CRLF input comes back with LF ends. A line such as "[ComPort" that is no INI makes the
// whole text start again as the two-line file, although reading would only pass such a line over.
TEST(IniSettingsText, WritingKeepsTheRestAndStartsAfreshOnlyFromJunk) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  } const cases[] = {
      {"new file", "", "[ComPort]\nName=COM7\n"},
      {"the value replaced, the rest kept", "[A]\nx=1\n[ComPort]\nName=COM1\nSpeed=2400\n",
       "[A]\nx=1\n[ComPort]\nName=COM7\nSpeed=2400\n"},
      {"the key added to its section", "[ComPort]\nSpeed=2400\n\n[B]\ny=2\n",
       "[ComPort]\nSpeed=2400\nName=COM7\n\n[B]\ny=2\n"},
      {"the section added", "[B]\ny=2\n", "[B]\ny=2\n[ComPort]\nName=COM7\n"},
      {"CRLF file", "[ComPort]\r\nName=COM1\r\n", "[ComPort]\nName=COM7\n"},
      {"a line that is no INI", "[ComPort\nName=COM1\n", "[ComPort]\nName=COM7\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniWithValue(c.before, "ComPort", "Name", "COM7"), c.after) << c.name;
  }
  // Zero bytes left by a power cut.
  EXPECT_EQ(IniWithValue(std::string(16, '\0'), "ComPort", "Name", "COM7"), "[ComPort]\nName=COM7\n");
}

// ReadPort on a file that is not there gives "" and no failure. After WritePort the file holds
// exactly the two-line text.
TEST(IniSettingsFile, WritesAndReadsBackThroughTheDisk) {
  test::TempFolder folder;
  IniSettingsFile file(folder.File("K-config.ini"));
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(file.ReadPort(), "");
  ASSERT_TRUE(file.WritePort("/dev/ttyUSB1"));
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(file.ReadPort(), "/dev/ttyUSB1");
  EXPECT_EQ(test::TempFolder::Read(file.Path()), "[ComPort]\nName=/dev/ttyUSB1\n");
  // std::distance over the directory iterator counts the entries in the folder, and a second entry
  // would be a temporary file that the write left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a temporary file left";
}

// WritePort makes no missing folder: it reports false and no file appears.
TEST(IniSettingsFile, FolderThatIsGoneCannotBeWritten) {
  test::TempFolder folder;
  IniSettingsFile file(folder.File("gone/K-config.ini"));
  EXPECT_FALSE(file.WritePort("COM7"));
  EXPECT_FALSE(file.Exists());
}

}  // namespace
}  // namespace krv
