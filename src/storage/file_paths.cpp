/*
 * Reads a whole file through ReadOnlyFile in pieces, and builds folder and file paths for either
 * separator.
 */
#include "storage/files.h"

namespace krv {

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error, std::size_t limit) {
  content.clear();
  ReadOnlyFile file;
  if (!file.Open(path, error)) return false;
  std::string piece;
  for (;;) {
    // Each piece is read at the offset the content has reached so far; an empty piece marks the
    // end of the file.
    if (!file.ReadAt(content.size(), 64 * 1024, piece, error)) break;
    if (piece.empty()) return true;
    content += piece;
    if (content.size() > limit) {
      error = "larger than " + std::to_string(limit >> 20) + " MB, which no file of this program is";
      break;
    }
  }
  // Every failure, an oversized file included, leaves `content` empty.
  content.clear();
  return false;
}

std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  // A path such as "/x" keeps its root, "/", rather than becoming empty.
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  return folder + separator + name;
}

}  // namespace krv
