/*
 * Reads a ByteSource one line at a time while holding at most one 64 KiB chunk and one bounded
 * line. LineReader walks forward, reading each chunk from just past the previous one. LastLines
 * walks backward from a fixed end, loading the chunk that ends where it needs. Both cut a line
 * longer than maxLine to its first maxLine bytes and flag it, drop a trailing CR only from a line
 * kept whole, and hand out a view into their own buffer. TextBytes lets a string in memory stand
 * as the source.
 */
#include "storage/text_lines.h"

#include <algorithm>

namespace krv {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

bool TextBytes::Size(std::uint64_t& size, std::string&) {
  size = text_.size();
  return true;
}

bool TextBytes::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string&) {
  // An offset at or past the end gives an empty text, which both readers take as the end of the
  // source; substr clips count at the end.
  out = offset < text_.size() ? std::string(text_.substr(static_cast<std::size_t>(offset), count)) : std::string();
  return true;
}

// Moves the offset past the chunk just used before reading the next one, so it is called only once
// at_ has reached chunk_.size().
bool LineReader::Fill() {
  chunkOffset_ += chunk_.size();
  at_ = 0;
  return source_.ReadAt(chunkOffset_, kChunk, chunk_, error_);
}

// An empty chunk_ at offset 0 makes the next Fill read from byte 0 again.
void LineReader::Rewind() {
  chunk_.clear();
  at_ = 0;
  chunkOffset_ = 0;
  number_ = 0;
  error_.clear();
}

bool LineReader::Next(TextLine& line) {
  line_.clear();
  std::size_t length = 0;  // the whole line's, of which line_ keeps the first maxLine_ + 1 bytes
  bool begun = false;
  for (;;) {
    if (at_ == chunk_.size()) {
      if (!Fill()) return false;
      if (chunk_.empty()) {
        // At the end of the source with nothing taken there is no line left; with bytes taken, the
        // line is returned with ended false.
        if (!begun) return false;
        line.ended = false;
        break;
      }
    }
    if (!begun) {
      line.offset = chunkOffset_ + at_;
      begun = true;
    }
    const std::size_t newline = chunk_.find('\n', at_);
    const std::size_t end = newline == std::string::npos ? chunk_.size() : newline;
    // line_ holds at most maxLine_ + 1 bytes, one more than the bound, while length counts the
    // whole line. With maxLine_ 10 and a 25-byte line, line_ keeps 11 bytes, tooLong is set and
    // the text is cut to 10.
    const std::size_t room = maxLine_ + 1 - std::min(line_.size(), maxLine_ + 1);
    line_.append(chunk_, at_, std::min(end - at_, room));
    length += end - at_;
    at_ = end;
    if (newline != std::string::npos) {
      ++at_;
      line.ended = true;
      break;
    }
  }
  // A last line cut between its CR and LF is whole all the same.
  if (length <= maxLine_ + 1 && !line_.empty() && line_.back() == '\r') {
    line_.pop_back();
    --length;
  }
  line.tooLong = length > maxLine_;
  if (line.tooLong) line_.resize(maxLine_);
  line.text = line_;
  line.number = ++number_;
  return true;
}

bool LastLines::Load(std::uint64_t before) {
  // Near the start the chunk is shorter. Before 100000 loads bytes 34464 to 100000; before 1000
  // loads 0 to 1000.
  const std::uint64_t from = before > kChunk ? before - kChunk : 0;
  chunkOffset_ = from;
  return source_.ReadAt(from, static_cast<std::size_t>(before - from), chunk_, error_);
}

bool LastLines::ByteBefore(std::uint64_t at, char& c) {
  // at is one past the wanted byte, so the chunk must satisfy chunkOffset_ < at <= chunkOffset_ +
  // size.
  if (at <= chunkOffset_ || at > chunkOffset_ + chunk_.size()) {
    if (!Load(at)) return false;
    if (at > chunkOffset_ + chunk_.size()) {  // the source shrank
      error_ = "the file became shorter while it was read";
      return false;
    }
  }
  c = chunk_[static_cast<std::size_t>(at - 1 - chunkOffset_)];
  return true;
}

bool LastLines::LineStart(std::uint64_t end, std::uint64_t& start) {
  // Looks back from end chunk by chunk for the last '\n'. If none is found down to 0, the line
  // starts the file.
  for (std::uint64_t p = end; p > 0;) {
    if (p <= chunkOffset_ || p > chunkOffset_ + chunk_.size()) {
      if (!Load(p)) return false;
    }
    const std::string_view held(chunk_.data(), static_cast<std::size_t>(p - chunkOffset_));
    const std::size_t newline = held.rfind('\n');
    if (newline != std::string_view::npos) {
      start = chunkOffset_ + newline + 1;
      return true;
    }
    p = chunkOffset_;
  }
  start = 0;
  return true;
}

bool LastLines::Previous(TextLine& line) {
  if (pos_ == 0) return false;
  char last = 0;
  if (!ByteBefore(pos_, last)) return false;
  line.ended = last == '\n';
  // A line's own line end is left out of its text.
  const std::uint64_t end = pos_ - (line.ended ? 1 : 0);
  std::uint64_t start = 0;
  if (!LineStart(end, start)) return false;
  const std::uint64_t length = end - start;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, maxLine_ + 1));
  // The line's text is copied from the chunk when it lies inside it, and read again from the
  // source otherwise.
  if (start >= chunkOffset_ && start + kept <= chunkOffset_ + chunk_.size()) {
    line_.assign(chunk_, static_cast<std::size_t>(start - chunkOffset_), kept);
  } else if (!source_.ReadAt(start, kept, line_, error_)) {
    return false;
  }
  if (!line_.empty() && line_.back() == '\r' && length <= maxLine_ + 1) line_.pop_back();
  line.tooLong = line_.size() > maxLine_;
  if (line.tooLong) line_.resize(maxLine_);
  line.text = line_;
  line.offset = start;
  // No line number is given from the back, since the count from the front is unknown.
  line.number = 0;
  pos_ = start;
  return true;
}

}  // namespace krv
