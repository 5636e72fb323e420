// The line reader of the platform layer, fed through a pipe in place of
// standard input (an anonymous pipe on Windows, as WinBoard gives one).
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/stdin_pipe.h"

namespace {

TEST(Platform, LinesComeWholeOrInPiecesAndAPartialLineIsNeverAvailable) {
  StdinPipe input;
  ASSERT_TRUE(input.Ok());
  char buf[256];

  EXPECT_EQ(InputAvailable(), 0);
  // Half a line must not count: a search polling here would block on the rest.
  ASSERT_TRUE(input.Write("go"));
  EXPECT_EQ(InputAvailable(), 0);
  ASSERT_TRUE(input.Write("\nnew\n"));
  EXPECT_NE(InputAvailable(), 0);
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "go\n");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "new\n");

  // 300 characters arrive as 255 and then the rest with its line feed.
  ASSERT_TRUE(input.Write(std::string(300, 'x') + "\n"));
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 255);
  EXPECT_EQ(std::string(buf), std::string(255, 'x'));
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 46);

  // The end of input is "available" so the reader gets to see it; a last
  // line without its line feed still comes first.
  ASSERT_TRUE(input.Write("quit"));
  input.Close();
  EXPECT_NE(InputAvailable(), 0);
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "quit");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 0);
  EXPECT_NE(InputAvailable(), 0);
}

}  // namespace
