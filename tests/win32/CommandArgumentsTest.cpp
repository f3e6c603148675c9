#include "platform/win32/CommandArguments.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* Name;
  const char* CommandLine;
  const char* Arguments;
};

class ArgumentsAfterProgramPath : public testing::TestWithParam<Case> {};

TEST_P(ArgumentsAfterProgramPath, DropsThePathAndTheBlanksAfterIt) {
  EXPECT_EQ(Win32::ArgumentsAfterProgramPath(GetParam().CommandLine),
            GetParam().Arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsAfterProgramPath,
    testing::Values(
        // How Windows starts a screen saver.
        Case{"PlainPath", "C:\\WINDOWS\\GORVIX~1.SCR /s", "/s"},
        Case{"QuotedPathWithBlanks",
             "\"C:\\Program Files\\Gorvix\\gorvix104.scr\" /p 1234",
             "/p 1234"},
        Case{"NothingBetweenQuoteAndArguments",
             "\"C:\\Program Files\\gorvix104.scr\"/c:5678", "/c:5678"},
        // Blanks inside the arguments and after them stay.
        Case{"BlanksAndTabsBefore", "gorvix104.scr \t  /S extra  ",
             "/S extra  "},
        // Nothing after the path, quoted or not.
        Case{"PathAlone", "gorvix104.scr", ""},
        Case{"PathAndBlanks", "gorvix104.scr   ", ""},
        Case{"QuotedPathAlone", "\"C:\\a b\\gorvix104.scr\"", ""},
        // A quote that is never closed takes the rest as the path.
        Case{"UnclosedQuote", "\"C:\\a b\\gorvix104.scr /s", ""},
        Case{"Empty", "", ""}),
    [](const testing::TestParamInfo<Case>& Tested) {
      return Tested.param.Name;
    });

}  // namespace
