// The line reader over file descriptor 0, fed through a pipe in place of
// standard input.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "shell/platform.h"

namespace {

void Write(int fd, const std::string &text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
}

TEST(Platform, LinesComeWholeOrInPiecesAndAPartialLineIsNeverAvailable) {
  int saved = dup(0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(dup2(p[0], 0), 0);
  close(p[0]);
  char buf[256];

  EXPECT_EQ(InputAvailable(), 0);
  // Half a line must not count: a search polling here would block on the rest.
  Write(p[1], "go");
  EXPECT_EQ(InputAvailable(), 0);
  Write(p[1], "\nnew\n");
  EXPECT_NE(InputAvailable(), 0);
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "go\n");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "new\n");

  // 300 characters arrive as 255 and then the rest with its line feed.
  Write(p[1], std::string(300, 'x') + "\n");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 255);
  EXPECT_EQ(std::string(buf), std::string(255, 'x'));
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 46);

  // The end of input is "available" so the reader gets to see it; a last
  // line without its line feed still comes first.
  Write(p[1], "quit");
  close(p[1]);
  EXPECT_NE(InputAvailable(), 0);
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "quit");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 0);
  EXPECT_NE(InputAvailable(), 0);

  dup2(saved, 0);
  close(saved);
}

}  // namespace
