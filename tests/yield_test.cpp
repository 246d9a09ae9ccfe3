// The yield between rows: one message per finished row while "CPU Sharing
// Enabled" is on, with the load's files parked and its commands grayed.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// Five rows of one pixel, in sub-blocks of 2 bytes, so that reading goes on
// from the file after every yield.
const std::vector<uint8_t> kPixels{10, 11, 12, 13, 14};

std::vector<uint8_t> FiveRowGif()
{
    return OneImageGif(1, 5, kPixels, 0, 2);
}

// What the dispatched messages saw.
struct Seen {
    int dispatches = 0;
    int busy = 0;
    int inputOpen = 0;
    int listOpen = 0;
};
Seen seen;

void Observe()
{
    ++seen.dispatches;
    seen.busy += yieldBusy;
    seen.inputOpen += FileIsOpen(InputFile);
    seen.listOpen += FileIsOpen(SlideShow.listFile);
}

// Writes the file and makes it current, with CPU sharing as asked.
std::string Prepare(bool sharing)
{
    std::string path = ScratchPath("rows.gif");
    WriteFileBytes(path, FiveRowGif());
    ResetCore();
    Settings.cpuSharingEnabled = sharing;
    CurrentImage.path = path;
    CurrentImage.fileTitle = "rows.gif";
    seen = Seen{};
    return path;
}

TEST(Yield, NothingIsTakenWhileSharingIsOff)
{
    Prepare(false);
    Recorded.pendingMessages = 10;
    Recorded.onDispatch = Observe;
    cancelLoad = 1;   // left over from an earlier load, it must not stop this one
    ASSERT_EQ(ReadGif(), kOk);
    EXPECT_EQ(Recorded.pendingMessages, 10);
    EXPECT_EQ(seen.dispatches, 0);
    EXPECT_EQ(PictureIndices(), kPixels);
}

TEST(Yield, OneMessagePerRowWithFilesParkedAndCommandsGrayed)
{
    std::string listPath = ScratchPath("show.vls");
    WriteFileBytes(listPath, {'a', '.', 'g', 'i', 'f', '\n', 'b'});
    Prepare(true);
    SlideShow.active = 1;
    ASSERT_TRUE(FileOpenRead(SlideShow.listFile, listPath));
    ASSERT_EQ(FileReadByte(SlideShow.listFile), 'a');
    ASSERT_EQ(FileReadByte(SlideShow.listFile), '.');
    Recorded.pendingMessages = 100;
    Recorded.onDispatch = Observe;

    ASSERT_EQ(ReadGif(), kOk);
    EXPECT_EQ(PictureIndices(), kPixels);   // every reopen went on where it stopped
    EXPECT_EQ(seen.dispatches, 5);
    EXPECT_EQ(seen.busy, 5);
    EXPECT_EQ(seen.inputOpen, 0);
    EXPECT_EQ(seen.listOpen, 0);
    EXPECT_EQ(yieldBusy, 0);
    EXPECT_EQ(FileReadByte(SlideShow.listFile), 'g');
    FileClose(SlideShow.listFile);
    SlideShow.active = 0;

    // The first row: progress, the yield, then that row is repainted.
    const std::vector<std::string> firstRow = {
        "repaintStatusField 3",
        "gray 200", "gray 102", "gray 109", "gray 104", "gray 105", "gray 103", "gray 113", "gray 114",
        "dispatch",
        "enable 200", "enable 102", "enable 109", "enable 104", "enable 105", "enable 103", "enable 113", "enable 114",
        "invalidateRect 0 0 1 1", "updateWindow",
    };
    auto start = std::find(Recorded.calls.begin(), Recorded.calls.end(), firstRow[0]);
    ASSERT_LE(firstRow.size(), static_cast<size_t>(Recorded.calls.end() - start));
    EXPECT_EQ(std::vector<std::string>(start, start + static_cast<std::ptrdiff_t>(firstRow.size())), firstRow);
}

TEST(Yield, ClearDuringTheYieldEndsTheLoadSilently)
{
    Prepare(true);
    Recorded.pendingMessages = 100;
    // What the Clear command does.
    Recorded.onDispatch = [] {
        Observe();
        cancelLoad = 1;
        ClearImage();
    };
    EXPECT_EQ(LoadByExtension(), kOk);
    EXPECT_EQ(seen.dispatches, 1);
    EXPECT_TRUE(Recorded.boxes.empty());
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(CurrentImage.bits.empty());
    EXPECT_EQ(CurrentImage.complete, 0);
    EXPECT_FALSE(FileIsOpen(InputFile));
    EXPECT_EQ(std::count(Recorded.calls.begin(), Recorded.calls.end(), "enable 201"), 0);
}

TEST(Yield, FileGoneDuringTheYieldEndsTheLoadWithItsReadError)
{
    Prepare(true);
    Recorded.pendingMessages = 100;
    Recorded.onDispatch = [] { std::remove(CurrentImage.path.c_str()); };
    EXPECT_EQ(ReadGif(), kUnexpectedEof);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_FALSE(FileIsOpen(InputFile));
}

} // namespace
