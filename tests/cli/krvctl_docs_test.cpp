// The man page and the README (or the docs/ page that took over its command line) name the same commands,
// options and exit codes as the tables that krvctl's help and argument checks are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/krvctl.h"

namespace krv {
namespace {

std::string ReadSource(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string WithoutSpaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

std::set<std::string> TableExitCodes() {
  std::set<std::string> codes;
  for (const ExitCodeRow& row : kExitCodes) codes.insert(ExitCodeName(row.code));
  return codes;
}

// The man page's entries of one section: what follows the font macro on the line after each ".TP", with
// its escapes taken away.
std::vector<std::string> ManEntries(const std::vector<std::string>& man, const std::string& section) {
  std::vector<std::string> entries;
  bool in = false;
  for (std::size_t i = 0; i < man.size(); ++i) {
    if (man[i].starts_with(".SH")) in = man[i] == ".SH " + section;
    if (!in || man[i] != ".TP" || i + 1 >= man.size()) continue;
    std::string entry = man[i + 1].substr(man[i + 1].find(' ') + 1);
    std::erase(entry, '\\');
    entries.push_back(entry);
  }
  return entries;
}

TEST(KrvctlDocs, TheManPageNamesTheTablesCommandsOptionsAndExitCodes) {
  const std::string text = ReadSource(std::filesystem::path(KRV_SOURCE_DIR) / "packaging/linux/krvctl.1");
  ASSERT_FALSE(text.empty());
  const std::vector<std::string> man = Lines(text);

  // "read [--json]" gives "read", "\"log verify\" [LOGFILE]" gives "log verify".
  std::set<std::string> commands;
  for (const std::string& entry : ManEntries(man, "COMMANDS")) {
    commands.insert(entry.starts_with("\"") ? entry.substr(1, entry.find('"', 1) - 1) : entry.substr(0, entry.find(' ')));
  }
  const std::vector<std::string> table = KrvctlCommands();
  EXPECT_EQ(commands, std::set<std::string>(table.begin(), table.end()));

  std::set<std::string> codes;
  for (const std::string& code : ManEntries(man, "EXIT STATUS")) codes.insert(WithoutSpaces(code));
  EXPECT_EQ(codes, TableExitCodes());

  for (const std::string& option : KrvctlOptions()) {
    std::string escaped;
    for (const char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(text.find(escaped), std::string::npos) << option << " is not in the man page";
  }
}

TEST(KrvctlDocs, TheReadmeNamesTheTablesCommandsAndExitCodes) {
  const std::filesystem::path source(KRV_SOURCE_DIR);
  std::vector<std::filesystem::path> pages{source / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  std::string all;
  std::size_t tables = 0;
  for (const auto& page : pages) {
    const std::string text = ReadSource(page);
    all += text;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (WithoutSpaces(lines[i]) != "|exitcode|meaning|") continue;
      ++tables;
      // The table's rows, up to the first line that is none: "| 128 + N | ... |" gives "128+N".
      std::set<std::string> codes;
      for (std::size_t r = i + 1; r < lines.size() && lines[r].starts_with("|"); ++r) {
        const std::string code = WithoutSpaces(lines[r].substr(1, lines[r].find('|', 1) - 1));
        if (!code.starts_with("---")) codes.insert(code);
      }
      EXPECT_EQ(codes, TableExitCodes()) << page;
    }
  }
  EXPECT_GT(tables, 0u) << "no \"| exit code | meaning |\" table in README.md or docs/*.md";
  for (const std::string& command : KrvctlCommands()) {
    EXPECT_NE(all.find("krvctl " + command), std::string::npos) << command << " is not in README.md or docs/*.md";
  }
}

}  // namespace
}  // namespace krv
