// With the toolkit's own fonts, what the windows show fits the room they
// have: every status field in the default window, every check box's words in
// its group box, the About box's icon whole.
#include <gtest/gtest.h>

#include "core/display.h"
#include "platform/window/dialog.h"
#include "platform/window/headless.h"
#include "resources/commands.h"
#include "shell/dialogs.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

class FitTest : public ViewerTest {
protected:
    void TearDown() override
    {
        DialogHeadless = DialogHeadlessRecord{};
        ViewerTest::TearDown();
    }
};

// The default window is 640 pixels wide inside, on a screen of 800 x 600 too.
TEST_F(FitTest, TheDefaultWindowShowsEveryStatusField)
{
    const StatusBarLayoutRecord& l = StatusBarLayout;
    int32_t right = l.fieldGap;
    for (int k = 0; k < kStatusBoxCount; ++k) right += l.fieldWidth[k] + l.fieldGap;
    EXPECT_LE(right, ClientRect(Shell.mainWindow).right) << "gap " << l.fieldGap << ", the mode field "
                                                         << l.fieldWidth[kStatusBoxCount - 1];
    // The mode field holds its longest word.
    EXPECT_GE(l.fieldWidth[kStatusBoxCount - 1], TextWidth(l.font, "PAUSE") + 2 * l.borderX);
    // The size field holds a crop's size with the zoom beside it.
    // The size field holds a file's size with the zoom beside it (4 GiB, at 800 %).
    EXPECT_LE(TextWidth(l.font, "4194303K  800 %"), l.fieldWidth[1] - l.borderX);
}

// A check box is the toolkit's mark (13 pixels and a gap of 6 in its own
// style) and then its words.
TEST_F(FitTest, EveryCheckBoxFitsItsGroupBox)
{
    DialogHeadless.onShow = [](WindowId dialog) {
        const DialogState* d = FindDialog(dialog);
        std::vector<const ControlState*> groups;
        for (const ControlState& c : d->controls)
            if (c.source.kind == ControlKind::kGroupBox) groups.push_back(&c);
        int checked = 0;
        for (const ControlState& c : d->controls) {
            if (c.source.kind != ControlKind::kCheckBox) continue;
            for (const ControlState* g : groups) {
                if (c.rect.left < g->rect.left || c.rect.left >= g->rect.right || c.rect.top < g->rect.top ||
                    c.rect.top >= g->rect.bottom)
                    continue;
                ++checked;
                EXPECT_LE(c.rect.left + 19 + TextWidth(d->font, c.text), g->rect.right) << c.text;
            }
        }
        EXPECT_EQ(checked, 9);
        UserPressesKey(dialog, VK_ESCAPE);
    };
    Command(kCmdSettings);
}

TEST_F(FitTest, TheAboutBoxShowsItsIconWhole)
{
    DialogHeadless.onShow = [](WindowId dialog) {
        const DialogState* d = FindDialog(dialog);
        for (const ControlState& c : d->controls) {
            if (c.source.kind != ControlKind::kIcon) continue;
            EXPECT_GE(c.rect.right - c.rect.left, 32);
            EXPECT_GE(c.rect.bottom - c.rect.top, 32);
            EXPECT_LE(c.rect.bottom, d->clientHeight);
        }
        UserPressesKey(dialog, VK_ESCAPE);
    };
    Command(kCmdAbout);
}

} // namespace
