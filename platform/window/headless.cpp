#include "platform/window/headless.h"

#include "platform/window/message_box.h"

HeadlessRecord Headless;
DialogHeadlessRecord DialogHeadless;
FileDialogHeadlessRecord FileDialogHeadless;

namespace {

// Headless runs keep the model's geometry their own: no widget can resize it.
void NoTopWidget(WindowId) {}

int32_t AnswerBox(WindowId, const std::string& text, const std::string& caption, uint16_t flags)
{
    Headless.boxes.push_back(ShownBox{text, caption, flags});
    if (Headless.onBox) Headless.onBox();
    if (!Headless.answers.empty()) {
        int32_t answer = Headless.answers.front();
        Headless.answers.pop_front();
        return answer;
    }
    return (flags & 0x000F) == MB_YESNO ? IDYES : IDOK;
}

void RecordBeep(uint16_t type)
{
    Headless.beeps.push_back(type);
}

bool PlayFileDialogScript(FileDialogState& dialog)
{
    FileDialogHeadless.seen.push_back(dialog);
    if (FileDialogHeadless.scripts.empty()) return false;
    FileDialogScript script = FileDialogHeadless.scripts.front();
    FileDialogHeadless.scripts.pop_front();
    if (script.error != 0) {
        SetFileDialogError(script.error);
        return false;
    }
    if (!script.typedName.empty()) {
        SetDialogItemText(dialog.id, kFileNameField, script.typedName);
        FileDialogHeadless.seen.push_back(dialog);
    }
    if (script.pressHelp) UserPressesHelp(dialog.id);
    for (auto [item, index] : script.choices) {
        UserChoosesListItem(dialog.id, item, index);
        FileDialogHeadless.seen.push_back(dialog);
    }
    return script.ok && UserPressesOk(dialog.id);
}

} // namespace

void ShowDialogHeadless(DialogState& dialog)
{
    WindowId handle = dialog.handle;
    DialogHeadless.shown.push_back(dialog.caption);
    // The user acts once what already waited has been through the modal loop.
    RunModalLoop([](void*) { return QueuedMessageCount() == 0; }, nullptr);
    if (DialogHeadless.onShow) DialogHeadless.onShow(handle);
    DialogState* d = FindDialog(handle);
    if (d != nullptr && !d->ended) UserPressesKey(handle, VK_ESCAPE);
    d = FindDialog(handle);
    if (d != nullptr && !d->ended) EndDialogWith(handle, IDCANCEL);
}

HostOps WithHeadlessUser(HostOps host)
{
    host.windowCreated = NoTopWidget;
    host.messageBox = AnswerBox;
    host.beep = RecordBeep;
    host.showDialog = ShowDialogHeadless;
    host.showFileDialog = PlayFileDialogScript;
    // No widgets to keep in step, the old chooser's size (the scripts stand
    // for the old dialog), and pages only recorded: as with no toolkit.
    host.syncDialog = kNullHost.syncDialog;
    host.fileDialogSize = kNullHost.fileDialogSize;
    host.openManual = kNullHost.openManual;
    return host;
}

void StartHeadless()
{
    Headless = HeadlessRecord{};
    Headless.on = true;
    Host = WithHeadlessUser(Host);
}
