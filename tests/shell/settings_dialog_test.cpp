// The settings dialog opened from the menu, played by key, character and
// click as a user would, and what it leaves in the settings and the window.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/dialog.h"
#include "platform/window/headless.h"
#include "platform/window/help.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"
#include "shell/dialogs.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

// Every test starts from delay 10, status bar on and debug off, so the expected numbers below
// follow from these values.
class SettingsDialogTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // Resets onShow and the shown list, so nothing recorded by an earlier test leaks into this
        // one.
        DialogHeadless = DialogHeadlessRecord{};
        Settings.delayTime = 10;
        Settings.statusBarVisible = 1;
        Settings.debugEnabled = 0;
        // The snapshot is taken after the three assignments, so copying it back into Settings
        // restores exactly this starting state.
        before = Settings;
    }
    void TearDown() override
    {
        // Cleared again so that an onShow lambda capturing the finished test's locals by reference
        // is not kept past the test.
        DialogHeadless = DialogHeadlessRecord{};
        ViewerTest::TearDown();
    }
    // Opens the dialog from the menu and plays the user in it.
    void Open(std::function<void(WindowId)> user)
    {
        // The callback must be stored before the command, because the command shows the dialog and
        // the headless layer calls onShow at that point. Every test's user function ends the
        // dialog itself, by a key, a click or a close.
        DialogHeadless.onShow = std::move(user);
        Command(kCmdSettings);
    }
    // Focus is reported as the control id in text, or "none", so that a whole tab sequence can be
    // compared as one vector of strings.
    static std::string Focused(WindowId dialog)
    {
        WindowId focus = FocusedControl(dialog);
        return focus == kNoWindow ? "none" : std::to_string(ControlId(focus));
    }
    static std::string Field(WindowId dialog) { return ControlText(ControlOf(dialog, kDelayField)); }
    static int Spin(WindowId dialog) { return SpinPosition(ControlOf(dialog, kDelaySpin)); }
    // Returns the selected part of the delay field; with all of "10" selected, start 0 and end 2
    // give "10".
    static std::string Selected(WindowId dialog)
    {
        const ControlState* c = FindControl(ControlOf(dialog, kDelayField));
        return c->text.substr(static_cast<size_t>(c->selectionStart),
                              static_cast<size_t>(c->selectionEnd - c->selectionStart));
    }
    // Snapshot of Settings taken at the end of SetUp; loops copy it back before each case.
    SettingsRecord before{};
};

TEST_F(SettingsDialogTest, OpensWithTheSettingsAndTabFollowsTheTemplate)
{
    std::vector<std::string> order;
    Open([&](WindowId dialog) {
        DialogState* d = FindDialog(dialog);
        EXPECT_EQ(d->caption, "Velmorin - Settings");
        EXPECT_EQ(d->rect.left % 8, 0);
        EXPECT_EQ(Field(dialog), "10");
        EXPECT_EQ(Spin(dialog), 10);
        // The range is compared as a single packed value: 99 in the high 16 bits and 0 in the low
        // 16 bits.
        EXPECT_EQ(SpinRange(ControlOf(dialog, kDelaySpin)), 99 << 16);
        EXPECT_TRUE(ControlChecked(ControlOf(dialog, kStatusBarBox)));
        EXPECT_FALSE(ControlChecked(ControlOf(dialog, kDebugBox)));
        order.push_back(Focused(dialog));
        // The first stop plus 13 Tabs records 14 entries, and the 13th Tab lands on "6" again, so
        // the ring has 13 stops.
        for (int i = 0; i < 13; ++i) {
            UserPressesKey(dialog, VK_TAB);
            order.push_back(Focused(dialog));
            if (ControlId(FocusedControl(dialog)) == kDelayField) {
                // Whenever Tab reaches the delay field, its whole text is selected, so typing
                // replaces it.
                EXPECT_EQ(Selected(dialog), "10");
            }
        }
        // The third argument makes this Shift+Tab, which steps back from "6" to "108", the last
        // stop in the ring.
        UserPressesKey(dialog, VK_TAB, true);
        order.push_back(Focused(dialog));
        UserPressesKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(DialogHeadless.shown, std::vector<std::string>{"Velmorin - Settings"});
    EXPECT_EQ(order, (std::vector<std::string>{"6", "7", "112", "113", "115", "114", "106", "105", "103", "109",
                                                "104", "107", "108", "6", "108"}));
}

TEST_F(SettingsDialogTest, TheDelayFieldTakesTwoDigitsAndMovesTheSpinControl)
{
    Open([&](WindowId dialog) {
        // Eight Tabs from the first stop reach index 8 of the order recorded above, which is 103,
        // the delay field.
        for (int i = 0; i < 8; ++i) UserPressesKey(dialog, VK_TAB);
        ASSERT_EQ(Focused(dialog), "103");
        UserTypes(dialog, "a");                     // refused with a beep, the selection stays
        EXPECT_EQ(Field(dialog), "10");
        EXPECT_EQ(Headless.beeps, std::vector<uint16_t>{kBeepDefault});
        // "7" replaces "10" rather than being appended, because the field's text was selected when
        // Tab reached it.
        UserTypes(dialog, "7");
        EXPECT_EQ(Field(dialog), "7");
        EXPECT_EQ(Spin(dialog), 7);
        UserTypes(dialog, "53");                    // the third digit is past the limit
        EXPECT_EQ(Field(dialog), "75");
        EXPECT_EQ(Spin(dialog), 75);
        // The first backspace leaves "7" and moves the spin control to 7; the second empties the
        // field, so the spin control keeps 7.
        UserTypes(dialog, "\b\b");                  // an empty field leaves the spin control alone
        EXPECT_EQ(Field(dialog), "");
        EXPECT_EQ(Spin(dialog), 7);
        UserTypes(dialog, "4x!2");                  // pasted text: only the digits get in
        EXPECT_EQ(Field(dialog), "42");
        UserSpins(dialog, kDelaySpin, +1);          // the arrows rewrite the field and select it
        EXPECT_EQ(Field(dialog), "43");
        EXPECT_EQ(Selected(dialog), "43");
        EXPECT_EQ(Focused(dialog), "103");
        // "0" replaces the "43" that the spin arrow left selected.
        UserTypes(dialog, "0");
        UserSpins(dialog, kDelaySpin, -1);          // already at the bottom of the range
        EXPECT_EQ(Field(dialog), "0");
        // From 0, one step up gives 1, which Enter then stores as the delay.
        UserSpins(dialog, kDelaySpin, +1);
        UserPressesKey(dialog, VK_RETURN);          // Enter presses "Change"
    });
    EXPECT_EQ(Settings.delayTime, 1);
    EXPECT_EQ(Headless.beeps.size(), 4u);
}

// The JPEG quality: digits only, 1 to 100. A number outside is replaced by
// the nearer end and selected, as the delay's is; an emptied field changes
// nothing, so "Change" takes the last number it held.
TEST_F(SettingsDialogTest, TheQualityFieldTakesOneToAHundred)
{
    Settings.jpegQuality = 75;
    Open([&](WindowId dialog) {
        WindowId field = ControlOf(dialog, kQualityField);
        EXPECT_EQ(ControlText(field), "75");
        // Four Tabs from the first stop reach index 4 of the recorded order, 115.
        for (int i = 0; i < 4; ++i) UserPressesKey(dialog, VK_TAB);
        ASSERT_EQ(Focused(dialog), "115");
        UserTypes(dialog, "q");                     // refused with a beep
        EXPECT_EQ(ControlText(field), "75");
        EXPECT_EQ(Headless.beeps, std::vector<uint16_t>{kBeepDefault});
        // "0" replaces the selected "75"; being below 1, it is replaced by 1 and selected.
        UserTypes(dialog, "0");                     // below the range: the lowest, selected
        EXPECT_EQ(ControlText(field), "1");
        // Each digit replaces the selected "1": first "1", then "15", then "150", which is over
        // 100 and becomes "100".
        UserTypes(dialog, "150");                   // above it: the highest
        EXPECT_EQ(ControlText(field), "100");
        UserTypes(dialog, "42");
        EXPECT_EQ(ControlText(field), "42");
        UserTypes(dialog, "\b\b");                  // "4", then empty
        EXPECT_EQ(ControlText(field), "");
        UserClicks(dialog, kSettingsChange);
    });
    EXPECT_EQ(Settings.jpegQuality, 4);
}

TEST_F(SettingsDialogTest, OnlyChangeTakesTheBoxesAndPlacesTheStatusBarAgain)
{
    // Each case pairs a way of ending the dialog with whether the edits below should reach
    // Settings.
    struct Case {
        const char* what;
        void (*end)(WindowId);
        bool changed;
    };
    const Case cases[] = {
        {"No Change", [](WindowId d) { UserClicks(d, kSettingsNoChange); }, false},
        {"Escape", [](WindowId d) { UserPressesKey(d, VK_ESCAPE); }, false},
        {"Close", [](WindowId d) { UserClosesDialog(d); }, false},
        {"Change", [](WindowId d) { UserClicks(d, kSettingsChange); }, true},
    };
    for (const Case& c : cases) {
        // Restoring the snapshot and placing the status bar again makes each case start with the
        // bar shown, whatever the previous case left.
        Settings = before;
        PlaceStatusBar();
        Open([&](WindowId dialog) {
            UserClicks(dialog, kStatusBarBox);
            UserClicks(dialog, kDebugBox);
            // Two steps up from the delay of 10 give the 12 expected after Change.
            UserSpins(dialog, kDelaySpin, +2);
            // Sets the text directly, with no keys, so no filtering or range check takes part.
            SetControlText(ControlOf(dialog, kQualityField), "60");
            c.end(dialog);
        });
        EXPECT_EQ(Settings.statusBarVisible, c.changed ? 0 : 1) << c.what;
        EXPECT_EQ(Settings.debugEnabled, c.changed ? 1 : 0) << c.what;
        EXPECT_EQ(Settings.delayTime, c.changed ? 12 : 10) << c.what;
        // The unchanged quality is 90, a value the fixture never sets.
        EXPECT_EQ(Settings.jpegQuality, c.changed ? 60 : 90) << c.what;
        // Change takes the unchecked status-bar box: the bar is hidden and its window has zero
        // height. The other endings leave it at barHeight.
        EXPECT_EQ(StatusBarLayout.shown, c.changed ? 0 : 1) << c.what;
        EXPECT_EQ(WindowRect(Shell.statusBar).bottom - WindowRect(Shell.statusBar).top,
                  c.changed ? 0 : StatusBarLayout.barHeight) << c.what;
    }
}

// The check box a user sees by its label.
uint16_t BoxLabelled(WindowId dialog, const std::string& label)
{
    // Trailing blanks are trimmed before comparing, and only check boxes match, so a button or
    // field with the same text is never chosen.
    for (const ControlState& c : FindDialog(dialog)->controls) {
        std::string text = c.text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (c.source.kind == ControlKind::kCheckBox && text == label) return c.source.id;
    }
    // On no match the test records a failure and returns kNoControlId instead of aborting, so the
    // other boxes are still checked.
    ADD_FAILURE() << "no box labelled " << label;
    return kNoControlId;
}

TEST_F(SettingsDialogTest, EachBoxClickedAloneFlipsItsOwnSettingAndNoOther)
{
    struct Box {
        const char* label;
        // A member pointer lets one table both set a box's starting value and read its result.
        uint16_t SettingsRecord::*setting;
    };
    const Box boxes[] = {
        {"Frame Image", &SettingsRecord::frameImage},
        {"Center Vertically", &SettingsRecord::centerVertically},
        {"Center Horizontally", &SettingsRecord::centerHorizontally},
        {"Continuous", &SettingsRecord::continuousLooping},
        {"Debug Messages", &SettingsRecord::debugEnabled},
        {"Status Bar", &SettingsRecord::statusBarVisible},
        {"Share CPU", &SettingsRecord::cpuSharingEnabled},
        {"Invert Color", &SettingsRecord::invertCroppedArea},
        {"Background Color", &SettingsRecord::backgroundCroppedArea},
    };
    // Every box is clicked from both states: the settings alternate, then the other way round.
    for (bool firstOn : {false, true}) {
        // With firstOn false the nine settings start 0,1,0,1,...; the second pass inverts them, so
        // each box is clicked once from each state.
        SettingsRecord start = before;
        bool on = firstOn;
        for (const Box& b : boxes) {
            start.*b.setting = on ? 1 : 0;
            on = !on;
        }
        for (const Box& clicked : boxes) {
            Settings = start;
            // Placing the bar again matches the restored statusBarVisible before the dialog opens.
            PlaceStatusBar();
            Open([&](WindowId dialog) {
                UserClicks(dialog, BoxLabelled(dialog, clicked.label));
                UserClicks(dialog, kSettingsChange);
            });
            for (const Box& b : boxes) {
                // Entries are told apart by address, so only the clicked entry expects 1 minus its
                // start value.
                int expected = &b == &clicked ? 1 - start.*b.setting : start.*b.setting;
                EXPECT_EQ(Settings.*b.setting, expected) << "clicked " << clicked.label << ", checked " << b.label;
            }
            // No box click changes the delay, which stays at the snapshot's value.
            EXPECT_EQ(Settings.delayTime, start.delayTime) << clicked.label;
        }
    }
}

TEST_F(SettingsDialogTest, ADisabledControlTakesNeitherFocusNorClicks)
{
    Open([&](WindowId dialog) {
        EnableControl(ControlOf(dialog, kSettingsNoChange), false);
        // The click on the disabled No Change does not end the dialog, so the later Change click
        // still reaches it.
        UserClicks(dialog, kSettingsNoChange);
        UserPressesKey(dialog, VK_TAB);
        // Tab from the first stop lands on 112, the third stop in the recorded order, not the
        // second.
        EXPECT_EQ(Focused(dialog), "112");
        UserClicks(dialog, kSettingsChange);
    });
    // Change applies only unedited values here, so the delay stays 10.
    EXPECT_EQ(Settings.delayTime, 10);
}

TEST_F(SettingsDialogTest, WhileItIsUpOtherMessagesAreDispatchedAndInputDropped)
{
    ASSERT_EQ(SetCurrentPath(MakeTestGif("shown.gif", 30, 20)), 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    HelpRecord = HelpRecordType{};
    // All three are queued before anything is pumped, so F4 and the help message are still waiting
    // when the command opens the dialog.
    PostMessageTo(Shell.mainWindow, WM_COMMAND, kCmdSettings, 0);
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_F4, 0);
    PostMessageTo(Shell.mainWindow, Shell.helpMessage, 0, 0);
    bool helpDone = false, pictureKept = false;
    // The callback runs while the dialog is up, so it shows what happened to the queued messages
    // during that time: the help request was carried out, and the picture survived the dropped F4.
    DialogHeadless.onShow = [&](WindowId) {
        helpDone = HelpRecord.requests == std::vector<std::string>{"3 win31wh.hlp"};
        pictureKept = CurrentImage.deviceBitmap;
    };
    Pump();
    EXPECT_TRUE(helpDone);
    EXPECT_TRUE(pictureKept);
    // The picture is still there after the dialog and the whole queue are done.
    EXPECT_TRUE(CurrentImage.deviceBitmap);
}

TEST_F(SettingsDialogTest, TheCommandIsIgnoredDuringALoad)
{
    ASSERT_EQ(SetCurrentPath(MakeTestGif("load.gif", 30, 20)), 0);
    // With CPU sharing on, the load yields, and the posted command is handled during that yield,
    // while the load is still running.
    Settings.cpuSharingEnabled = 1;
    PostMessageTo(Shell.mainWindow, WM_COMMAND, kCmdSettings, 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    // No dialog was shown, and the load still ran to its end.
    EXPECT_TRUE(DialogHeadless.shown.empty());
    EXPECT_TRUE(CurrentImage.complete);
}

} // namespace
