/*
 * Formats and parses ISO 8601 times by converting between days since 1970-01-01 and civil dates
 * with integer arithmetic in 400-year eras; the C library is used only to read the local offset in
 * UtcOffsetAt.
 */
#include "storage/iso_time.h"

#include <cstdio>

namespace krv {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Traced for 1970-01-01: y becomes 1969 because January counts into the year before, era 4, yoe
  // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months are counted from March, so the leap day falls at the end of the shifted year.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

long long FieldsAsUtc(const std::tm& t) {
  return DaysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) *
             86400 +
         t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

bool LocalFields(std::time_t when, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &when) == 0;
#else
  return localtime_r(&when, &out) != nullptr;
#endif
}

}  // namespace

std::string Iso8601(std::time_t when, long offsetSeconds) {
  // The offset's own fields, then the local fields from the shifted time read as UTC.
  const long long local = static_cast<long long>(when) + offsetSeconds;
  long long days = local / 86400;
  long long secs = local % 86400;
  // Division truncates toward zero, so a time before 1970 moves down a day: local -1 gives day -1
  // at second 86399, 1969-12-31T23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from days (the inverse of DaysFromCivil).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);

  const long absOffset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld%c%02ld:%02ld", y, m, d, secs / 3600,
                secs / 60 % 60, secs % 60, offsetSeconds < 0 ? '-' : '+', absOffset / 3600, absOffset / 60 % 60);
  return buf;
}

long UtcOffsetAt(std::time_t when) {
  std::tm fields{};
  if (!LocalFields(when, fields)) return 0;
  // The local fields read as UTC, minus the real time, give the offset: local 09:00 at 08:00 UTC
  // gives 3600; a failed conversion gives 0.
  return static_cast<long>(FieldsAsUtc(fields) - static_cast<long long>(when));
}

std::string Iso8601Local(std::time_t when) { return Iso8601(when, UtcOffsetAt(when)); }

std::optional<std::time_t> ParseIso8601(std::string_view text) {
  auto digits = [&](std::size_t at, std::size_t n, long long& out) {
    if (at + n > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  long long y, mo, d, h, mi, s, oh = 0, om = 0;
  if (text.size() < 20 || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
      !digits(8, 2, d) || text[10] != 'T' || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi) ||
      text[16] != ':' || !digits(17, 2, s)) {
    return std::nullopt;
  }
  int sign = 0;
  // Only the exact lengths 20 (ending in Z) and 25 (with a signed hh:mm) leave a nonzero sign, so
  // any trailing text is refused.
  if (text.size() == 20 && text[19] == 'Z') {
    sign = 1;
  } else if (text.size() == 25 && (text[19] == '+' || text[19] == '-') && digits(20, 2, oh) && text[22] == ':' &&
             digits(23, 2, om)) {
    sign = text[19] == '-' ? -1 : 1;
  }
  // Second 60 passes and counts as the next minute's second 0; the day is checked against 1 to 31
  // only.
  if (sign == 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || oh > 23 || om > 59) {
    return std::nullopt;
  }
  const long long local = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                          h * 3600 + mi * 60 + s;
  // Subtracting the offset gives UTC: 08:03:07+01:00 becomes 07:03:07.
  return static_cast<std::time_t>(local - sign * (oh * 3600 + om * 60));
}

}  // namespace krv
