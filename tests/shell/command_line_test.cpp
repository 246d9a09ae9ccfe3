// The viewer's command line: --help and --version answer without a window,
// anything else that looks like an option is refused, the rest are files.
#include <gtest/gtest.h>

#include "resources/version.h"
#include "shell/command_line.h"
#include "tests/support/test_support.h"

namespace {

TEST(CommandLine, OptionsAndFiles)
{
    struct Case {
        std::vector<const char*> args;
        StartAction action;
        std::vector<std::string> files;
    };
    // Cases are the arguments after the program name, the expected action and the expected files.
    // --version still collects the files given before it. "--" ends options, so later dashes are
    // files. A lone "-" is a file. Any other dash word, long or short, is a usage error.
    const Case cases[] = {
        {{}, StartAction::kRun, {}},
        {{"a.gif"}, StartAction::kRun, {"a.gif"}},
        {{"a.gif", "b.pcx", "c.bmp"}, StartAction::kRun, {"a.gif", "b.pcx", "c.bmp"}},
        {{"--help"}, StartAction::kHelp, {}},
        {{"a.gif", "--version"}, StartAction::kVersion, {"a.gif"}},
        {{"--", "--help", "-"}, StartAction::kRun, {"--help", "-"}},
        {{"-"}, StartAction::kRun, {"-"}},
        {{"--bogus", "a.gif"}, StartAction::kUsageError, {}},
        {{"-h"}, StartAction::kUsageError, {}},
    };
    for (const Case& c : cases) {
        // The program name goes first, as main would receive it, so the parser sees the cases from
        // argv[1] on.
        std::vector<const char*> argv{"velmorin"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        for (const char* arg : c.args) shown += std::string(arg) + " ";
        EXPECT_EQ(line.action, c.action) << shown;
        // On a usage error the files are not compared; a non-empty problem message is required
        // instead.
        if (c.action != StartAction::kUsageError) EXPECT_EQ(line.files, c.files) << shown;
        else EXPECT_FALSE(line.problem.empty()) << shown;
    }
}

TEST(CommandLine, TheProgramAnswersHelpAndVersionWithoutAWindow)
{
    // env -u removes the display variables, so a success here shows --help and --version need no
    // display.
    std::string viewer = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + VELMORIN_VIEWER;
    std::string output;
    EXPECT_EQ(RunCommand(viewer + " --help", &output), 0);
    EXPECT_EQ(output, kViewerUsage);
    EXPECT_EQ(RunCommand(viewer + " --version", &output), 0);
    EXPECT_EQ(output, std::string("velmorin ") + kVersionText + "\n");
    // Redirecting 2>&1 before >/dev/null sends standard error to the captured output and discards
    // standard output. A usage error exits with status 2.
    EXPECT_EQ(RunCommand("{ " + viewer + " --bogus 2>&1 >/dev/null; }", &output), 2);
    EXPECT_EQ(output.rfind("velmorin: unknown option --bogus\nusage: velmorin", 0), 0u) << output;
    // An answer that cannot be written is a failure, said on standard error.
    for (const char* option : {"--help", "--version"}) {
        // Every write to /dev/full fails with "No space left on device", so the answer cannot be
        // written and the program must exit with status 1.
        EXPECT_EQ(RunCommand("{ " + viewer + " " + option + " >/dev/full; }", &output), 1) << option;
        EXPECT_EQ(output, "velmorin: cannot write to standard output: No space left on device\n");
    }
}

} // namespace
