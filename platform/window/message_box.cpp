/*
 * Boxes and beeps are passed to the host table; RunModalLoop pumps the queue for the toolkit's
 * modal dialogs.
 */
#include "platform/window/message_box.h"

#include "platform/window/host.h"

namespace {

bool IsInput(uint16_t message)
{
    return (message >= WM_KEYDOWN && message <= WM_SYSKEYUP) ||
           (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) ||
           message == WM_COMMAND || message == WM_DROPFILES || message == WM_CLOSE;
}

constexpr int32_t kModalWaitMs = 20;

} // namespace

int32_t ShowMessageBox(WindowId owner, const std::string& text, const std::string& caption, uint16_t flags)
{
    return Host.messageBox(owner, text, caption, flags);
}

void Beep(uint16_t type)
{
    Host.beep(type);
}

void RunModalLoop(bool (*finished)(void* context), void* context)
{
    while (!finished(context)) {
        Message message;
        if (!PeekNextMessage(message)) {
            // The loop waits at most 20 ms, so finished is checked again even when no event comes.
            Host.waitForEvents(kModalWaitMs);
            continue;
        }
        // Input has already been taken off the queue and is dropped here, not kept for later.
        if (!IsInput(message.message)) DispatchMessageTo(message);
    }
}
