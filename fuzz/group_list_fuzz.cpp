// libFuzzer target: the group-list reader. The bytes are the list; the show
// is stepped until it ends (or for a bounded number of steps, since a looping
// list may play for ever). A small picture sits beside the list so that
// entries can show something; the search path is the fuzzer's own folder and
// no sound server is reachable, so no input leaves that folder's world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/image.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "groups/slide_show.h"

namespace {

// A 1 x 1 GIF 87a with a two-colour table.
const uint8_t kPicture[] = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                            ',', 0,   0,   0,   0,   1,   0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'};
constexpr int kMostSteps = 64;

bool PlaceWorld()
{
    RegisterGroupFormats();
    const std::string& dir = FuzzDirectory();
    return setenv("PATH", dir.c_str(), 1) == 0 && setenv("PULSE_SERVER", "unix:/nonexistent", 1) == 0 &&
           WriteBytes(dir + "/a.gif", kPicture, sizeof kPicture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzing();
    static const bool placed = PlaceWorld();
    if (!placed || size == 0) return 0;
    ResetForInput();
    Settings.continuousLooping = data[0] & 1;
    const std::string list = FuzzDirectory() + "/list.vls";
    if (!WriteBytes(list, data + 1, size - 1)) return 0;
    CurrentImage.path = list;
    CurrentImage.fileTitle = "list.vls";
    // Only what the steps do to the core matters here, not their codes.
    (void)StepSlideShow();
    for (int step = 1; step < kMostSteps && SlideShow.active; ++step) (void)StepSlideShow();
    if (SlideShow.active) EndSlideShow();
    return 0;
}
