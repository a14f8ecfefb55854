// The adapter search against a real device node: one the user may not open, and one that opens but where
// nothing answers. Root opens any node, so as root the search runs in a child that has become nobody.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "presentation/texts.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct Outcome {
  bool ran = false;
  std::string detail;  // the box text when it ran, otherwise why not
};

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<std::size_t>(w);
  }
}

// Runs `body` without root's right to open every file: as root in a forked child that drops to nobody and
// sends the result back through a pipe; as anyone else right here.
Outcome WithoutRoot(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return {true, body()};

  int fds[2];
  if (::pipe(fds) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) return {false, std::string("fork: ") + std::strerror(errno)};
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
      WriteAll(fds[1], std::string("!cannot become nobody: ") + std::strerror(errno));
      ::_exit(0);
    }
    const std::string result = body();
    WriteAll(fds[1], "=");
    WriteAll(fds[1], result);
    ::_exit(0);  // no destructors, no test report: the parent owns those
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got.empty()) return {false, "the child ended without an answer (status " + std::to_string(status) + ")"};
  if (got[0] == '!') return {false, got.substr(1)};
  return {true, got.substr(1)};
}

struct Case {
  const char* name;
  bool readable;  // the node opens; nothing on it answers
  bool english;
};

class DeviceNodePermissionTest : public SimModelFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(DeviceNodePermissionTest, failedSearchBox) {
  const Case& c = GetParam();
  sim::Options silentLine;
  silentLine.adapterPresent = false;
  const std::string node = StartSim(silentLine).SlavePath();
  ASSERT_EQ(::chmod(node.c_str(), c.readable ? 0666 : 0000), 0) << std::strerror(errno);

  const Outcome outcome = WithoutRoot([&] {
    if (c.english) Click(ControlId::EnglishFlagSmall);
    host.answers = {true, false};  // OK to plug in, then Cancel
    Click(ControlId::MainButton);
    return host.boxes.size() == 2 ? host.boxes[1].text : "unexpected boxes: " + std::to_string(host.boxes.size());
  });
  if (!outcome.ran) GTEST_SKIP() << outcome.detail;

  std::string expected = txt::kAdapterNotFound.text(c.english);
  if (!c.readable) {
    expected.append("\r\r").append(txt::kNoPermissionPrefix(c.english)).append(node);
    expected.append(txt::kNoPermissionSuffix(c.english));
  }
  EXPECT_EQ(outcome.detail, expected);
}

INSTANTIATE_TEST_SUITE_P(, DeviceNodePermissionTest,
                         ::testing::Values(Case{"deniedPolish", false, false}, Case{"deniedEnglish", false, true},
                                           Case{"opensButSilentPolish", true, false},
                                           Case{"opensButSilentEnglish", true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv::test
