// The line reader of the platform layer, fed through a pipe in place of
// standard input (an anonymous pipe on Windows, as WinBoard gives one).
#include <gtest/gtest.h>

#include <string>

#include "platform/linebuffer.h"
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

  // A NUL byte is a stray character, never the end of the line: the line ends
  // at its line feed and its text has no NUL to cut it short.
  const std::string nul(1, '\0');
  ASSERT_TRUE(input.Write("is" + nul + "ready" + nul + "\nisready\n"));
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "is\x1aready\x1a\n");
  EXPECT_EQ(ReadInputLine(buf, sizeof buf), 8);
  EXPECT_STREQ(buf, "isready\n");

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

// How a Windows read of standard input is taken. Wine never gives a pipe's
// zero-byte write, and gives a zero-byte read at the end of a Unix pipe, so
// the decision is tested here, on every platform.
TEST(Platform, AWindowsReadEndsTheInputOnlyWhenTheOtherEndHasFinished) {
  constexpr unsigned long ERROR_ACCESS_DENIED_NUMBER = 5, ERROR_OPERATION_ABORTED_NUMBER = 995;
  struct Case {
    bool ok;
    unsigned long bytes, error;
    InputKind kind;
    ReadOutcome outcome;
  } cases[] = {
      // Bytes are bytes, whatever brought them.
      {true, 12, 0, INPUT_PIPE, READ_GOT_BYTES},
      {true, 1, 0, INPUT_STREAM, READ_GOT_BYTES},
      {true, 4096, 0, INPUT_CONSOLE, READ_GOT_BYTES},
      // Zero bytes: the other end wrote zero bytes (pipe), an empty console
      // read, or the end of a file or of a pipe that behaves like one.
      {true, 0, 0, INPUT_PIPE, READ_GOT_NOTHING},
      {true, 0, 0, INPUT_CONSOLE, READ_GOT_NOTHING},
      {true, 0, 0, INPUT_STREAM, READ_AT_END},
      // The writer has gone, or the file has ended: the end of input.
      {false, 0, WIN_ERROR_BROKEN_PIPE, INPUT_PIPE, READ_AT_END},
      {false, 0, WIN_ERROR_BROKEN_PIPE, INPUT_STREAM, READ_AT_END},
      {false, 0, WIN_ERROR_NO_DATA, INPUT_PIPE, READ_AT_END},
      {false, 0, WIN_ERROR_HANDLE_EOF, INPUT_STREAM, READ_AT_END},
      // Any other error: the input has failed.
      {false, 0, ERROR_ACCESS_DENIED_NUMBER, INPUT_PIPE, READ_FAILED},
      {false, 0, ERROR_OPERATION_ABORTED_NUMBER, INPUT_CONSOLE, READ_FAILED},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(JudgeRead(c.ok, c.bytes, c.error, c.kind), c.outcome)
        << "ok " << c.ok << ", bytes " << c.bytes << ", error " << c.error << ", kind " << c.kind;
  }
}

}  // namespace
