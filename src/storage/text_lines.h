#pragma once
// A file's lines one at a time, front to back or back to front, in memory bounded by a buffer and the
// longest line taken, whatever the file's size: the service log and the recordings are read this way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/files.h"

namespace krv {

// A text in memory as a source of bytes (tests, the fuzz targets, a log given as text).
class TextBytes : public ByteSource {
 public:
  explicit TextBytes(std::string_view text) : text_(text) {}
  bool Size(std::uint64_t& size, std::string& error) override;
  bool ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) override;

 private:
  std::string_view text_;
};

struct TextLine {
  std::string_view text;     // without its "\r\n" or "\n"; of a line too long, only its first bytes
  std::size_t number = 0;    // from 1 (front to back only; 0 from the back)
  std::uint64_t offset = 0;  // where the line begins in the file
  bool ended = true;         // false for a last line without its line end
  bool tooLong = false;      // longer than the reader's bound: `text` is not the whole line
};

// Front to back.
class LineReader {
 public:
  LineReader(ByteSource& source, std::size_t maxLine) : source_(source), maxLine_(maxLine) {}
  // The next line; false at the end, or when the source fails (Error() says why). `line.text` stays valid
  // until the next call.
  bool Next(TextLine& line);
  // Back to the first line.
  void Rewind();
  // Where the lines given so far end.
  std::uint64_t Position() const { return chunkOffset_ + at_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fill();

  ByteSource& source_;
  std::size_t maxLine_;
  std::string chunk_;
  std::size_t at_ = 0;             // the next byte of chunk_ to take
  std::uint64_t chunkOffset_ = 0;  // where chunk_ begins in the source
  std::string line_;
  std::size_t number_ = 0;
  std::string error_;
};

// Back to front, from the end of the source as it was when made.
class LastLines {
 public:
  LastLines(ByteSource& source, std::uint64_t end, std::size_t maxLine)
      : source_(source), maxLine_(maxLine), pos_(end) {}
  // The line before the last one given; false at the start, or when the source fails (Error()).
  bool Previous(TextLine& line);
  // How far back the reader has come: the bytes from the first line given so far to the end.
  std::uint64_t BytesBack(std::uint64_t end) const { return end - pos_; }
  const std::string& Error() const { return error_; }

 private:
  bool Load(std::uint64_t before);  // the chunk that ends at `before`
  bool ByteBefore(std::uint64_t at, char& c);
  bool LineStart(std::uint64_t end, std::uint64_t& start);

  ByteSource& source_;
  std::size_t maxLine_;
  std::uint64_t pos_;  // lines from here on were given
  std::string chunk_;
  std::uint64_t chunkOffset_ = 0;
  std::string line_;
  std::string error_;
};

}  // namespace krv
