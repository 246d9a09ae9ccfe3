// Wave files on a real sound server: a private one, with a null sink.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/strings.h"
#include "platform/window/file_dialog.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "resources/commands.h"
#include "shell/file_dialogs.h"
#include "shell/shell.h"
#include "tests/shell/support/sound_server.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

using Clock = std::chrono::steady_clock;

namespace {

class SoundTest : public ViewerTest {
protected:
    static void SetUpTestSuite() { serverUp = StartSoundServer(); }
    static void TearDownTestSuite() { StopSoundServer(); }
    void SetUp() override
    {
        if (!serverUp) GTEST_SKIP() << "no PulseAudio server";
        ViewerTest::SetUp();
        Settings.delayTime = 10;
        Settings.cpuSharingEnabled = 0;
    }
    void TearDown() override
    {
        StopSinkRecording();
        ViewerTest::TearDown();
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = ScratchPath(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    ErrorCode Open(const std::string& path)
    {
        EXPECT_EQ(SetCurrentPath(path), kOk);
        return LoadByExtension();
    }
    static double SecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    static bool serverUp;
};

bool SoundTest::serverUp = false;

TEST_F(SoundTest, AWavePlaysToItsEndAndLeavesThePicture)
{
    ASSERT_EQ(Open(MakeTestGif("shown.gif", 12, 8)), kOk);
    std::string tone = File("tone.wav", ToneWave(2.0));
    Clock::time_point start = Clock::now();
    EXPECT_EQ(Open(tone), kOk);
    EXPECT_GE(SecondsSince(start), 1.95);
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_EQ(CurrentImage.formatId, kFormatWave);
    EXPECT_EQ(CurrentImage.subFormat, kSubWave);
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    Pump();
    EXPECT_EQ(SeenAt(View.originX + 3, View.originY + 3), TestGifColour(3, 3));

    // Save As then opens on the wave type and "WAV 3.1".
    FileDialogHeadless = FileDialogHeadlessRecord{};
    Command(kCmdSave);
    ASSERT_EQ(FileDialogHeadless.seen.size(), 1u);
    const DialogItem* types = FindDialogItem(FileDialogHeadless.seen[0], kFileTypeList);
    const DialogItem* subFormats = FindDialogItem(FileDialogHeadless.seen[0], kSubFormatList);
    ASSERT_TRUE(types && subFormats);
    EXPECT_EQ(types->selection, kFormatWave - 1);
    EXPECT_EQ(subFormats->listItems.at(static_cast<size_t>(subFormats->selection)), "WAV 3.1");
}

// The tone as the sink's monitor heard it, from a point of the recording on.
struct Heard {
    size_t loud = 0;            // samples at least a quarter of the tone's height
    size_t span = 0;            // from the first loud sample to the last
    size_t quietAfter = 0;      // samples after the last loud one
};

Heard Listen(const std::vector<int16_t>& samples, size_t from)
{
    Heard heard;
    size_t first = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 1024) {
            ++heard.quietAfter;
            continue;
        }
        if (heard.loud++ == 0) first = i;
        heard.span = i - first + 1;
        heard.quietAfter = 0;
    }
    return heard;
}

// Waits, at most a generous while, for the recording to pass a condition.
bool RecordingReaches(const std::function<bool(const std::vector<int16_t>&)>& condition)
{
    Clock::time_point start = Clock::now();
    while (!condition(RecordedSamples())) {
        if (Clock::now() - start > std::chrono::seconds(30)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(SoundTest, AToneTakesItsLengthAndReachesTheSinkWhole)
{
    for (double seconds : {0.1, 1.5}) {
        ASSERT_TRUE(StartSinkRecording());
        ASSERT_TRUE(RecordingReaches([](const std::vector<int16_t>& s) { return s.size() >= 800; }));
        size_t from = RecordedSamples().size();
        size_t length = static_cast<size_t>(seconds * 8000);
        std::string tone = File("tone.wav", ToneWave(seconds));
        Clock::time_point start = Clock::now();
        EXPECT_EQ(Open(tone), kOk);
        EXPECT_GE(SecondsSince(start), seconds);
        // Done once the recording holds the tone's length and a quiet half second after whatever came.
        EXPECT_TRUE(RecordingReaches([&](const std::vector<int16_t>& s) {
            return s.size() >= from + length + 4000 && Listen(s, from).quietAfter >= 4000;
        }));
        StopSinkRecording();
        Heard heard = Listen(RecordedSamples(), from);
        // The server's resampling softens the square wave's edges and trims a
        // few milliseconds at its ends (on a busy machine up to 30 ms of a
        // 0.1 s tone); a player that stops early loses far more.
        EXPECT_GE(heard.span, length - 400) << seconds << " s";
        EXPECT_GE(heard.loud, std::min(length * 3 / 4, length - 400)) << seconds << " s";
        EXPECT_LE(heard.loud, length) << seconds << " s";
    }
}

TEST_F(SoundTest, WhatIsNotAWaveGoesOnToThePictureReaders)
{
    std::string picture = MakeTestGif("p.gif", 4, 4);
    ASSERT_EQ(SetCurrentPath(picture), kOk);
    EXPECT_EQ(PlayWaveFile(), kBadSoundFile);
    EXPECT_EQ(OpenByProbing(), kOk);
    EXPECT_EQ(CurrentImage.formatId, kFormatGif);
    EXPECT_TRUE(Headless.boxes.empty());

    // Cut short, a wave plays what it has; empty, it is no wave at all.
    EXPECT_EQ(Open(File("cut.wav", ToneWave(0.2, 30.0))), kOk);
    ASSERT_EQ(SetCurrentPath(File("empty.wav", {})), kOk);
    EXPECT_EQ(PlayWaveFile(), kBadSoundFile);

    // A wave the decoder cannot read is the sound service's failure, in its words.
    std::vector<uint8_t> damaged = ToneWave(0.1);
    std::fill(damaged.begin() + 12, damaged.begin() + 36, 0xEE);
    ASSERT_EQ(SetCurrentPath(File("damaged", damaged)), kOk);
    EXPECT_EQ(OpenByProbing(), kSoundFailed);
    std::string box = LastBox();
    EXPECT_NE(box.find("\n\nFile - damaged\n\nFormat - WAV"), std::string::npos) << box;
    EXPECT_GT(box.find('\n'), 0u) << box;
    EXPECT_EQ(CurrentImage.fileTitle, "");
}

TEST_F(SoundTest, WithoutASoundServerAWaveGives25AndTheLibrarysText)
{
    setenv("PULSE_SERVER", ("unix:" + ScratchPath("no-server")).c_str(), 1);
    ErrorCode code = Open(File("tone.wav", ToneWave(0.5)));
    unsetenv("PULSE_SERVER");
    EXPECT_EQ(code, kSoundFailed);
    EXPECT_EQ(LastBox(), "Connection refused\n\nFile - tone.wav\n\nFormat - WAV");
    EXPECT_EQ(CurrentImage.fileTitle, "");
    EXPECT_EQ(SlideShow.listTitle, "");
}

TEST_F(SoundTest, AWaveInAListPlaysBeforeItsDelayStarts)
{
    MakeTestGif("a.gif", 6, 6);
    File("tone.wav", ToneWave(0.5));
    std::string list = File("L.VLS", {'a', '.', 'g', 'i', 'f', ' ', '2', ' ', 't', 'o', 'n', 'e', '.', 'w', 'a', 'v'});
    ASSERT_EQ(Open(list), kOk);
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    Clock::time_point start = Clock::now();
    SendMessageTo(Shell.mainWindow, WM_TIMER, kSlideTimerId, 0);
    EXPECT_GE(SecondsSince(start), 0.45);
    EXPECT_EQ(CurrentImage.path, ScratchPath("tone.wav"));
    EXPECT_EQ(CurrentImage.formatId, kFormatWave);
    EXPECT_TRUE(CurrentImage.deviceBitmap);   // the picture stays while the sound plays
    EXPECT_EQ(TimerPeriod(Shell.mainWindow, kSlideTimerId), 2005u);
    StopShow();
}


// The sink inputs the private server plays now, one line each.
std::string SinkInputs()
{
    std::string lines;
    FILE* pipe = popen("pactl list short sink-inputs 2>/dev/null", "r");
    if (pipe == nullptr) return "pactl did not run";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) lines += buffer;
    pclose(pipe);
    return lines;
}

// A ten-minute wave keeps the window live: whatever stops it is handled at
// once, the sound stops with it (the server keeps no stream) and the wave
// changes nothing.
TEST_F(SoundTest, ALongWaveStopsAtOnceOnEscapeClearTabExitOrClosing)
{
    struct Stop {
        const char* what;
        uint16_t message;
        uint16_t wParam;
        bool closes;
    } stops[] = {{"Escape", WM_KEYDOWN, VK_ESCAPE, false},
                 {"Clear (F4)", WM_COMMAND, kCmdClear, false},
                 {"Tab", WM_KEYDOWN, VK_TAB, false},
                 {"Exit", WM_COMMAND, kCmdExit, true},
                 {"closing", WM_CLOSE, 0, true}};
    std::string tone = File("long.wav", ToneWave(600.0));
    for (const Stop& stop : stops) {
        if (!WindowExists(Shell.mainWindow)) {
            StopViewerHeadless();
            ASSERT_TRUE(StartViewerHeadless());
        }
        // Waiting in the queue, the stop is taken once the first part has reached the server.
        PostMessageTo(Shell.mainWindow, stop.message, stop.wParam, 0);
        Clock::time_point start = Clock::now();
        EXPECT_EQ(Open(tone), kOk) << stop.what;
        EXPECT_LT(SecondsSince(start), 60.0) << stop.what;
        EXPECT_EQ(SinkInputs(), "") << stop.what;
        EXPECT_NE(CurrentImage.formatId, kFormatWave) << stop.what;
        EXPECT_TRUE(Headless.boxes.empty()) << stop.what;
        EXPECT_EQ(WindowExists(Shell.mainWindow), !stop.closes) << stop.what;
    }
}

} // namespace
